#include "core/holdings/SnapshotBasisFingerprint.h"

#include "core/common/DoubleText.h"
#include "core/common/Record.h"
#include "core/common/Sha256.h"
#include "core/common/Text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace lkx::holdings {

namespace {

using ledger::FundPositionCycle;
using ledger::FundTransaction;
using ledger::stock::StockPositionCycle;
using ledger::stock::StockTransaction;

constexpr char kUnitSeparator = '\x1F';
constexpr std::string_view kNonFiniteMessage = "Stock fingerprint 输入含非有限 Double（shares/costPrice）";

// The double text with negative zero as "0.0"; fails on NaN and the infinities.
char* writeCanonicalDouble(char* first, double value)
{
    if (!std::isfinite(value))
        throw std::logic_error(std::string(kNonFiniteMessage));
    if (value == 0.0) {
        std::memcpy(first, "0.0", 3);
        return first + 3;
    }
    return common::writeDouble(first, value);
}

// The first eight bytes of an id, big-endian, zero-padded: where two heads differ at a byte that is
// ASCII (or padding) in both, the ids agree before it and that byte decides in every order, so most
// comparisons of a long sort never reach the ids' own text.
std::uint64_t idHead(std::string_view id)
{
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
        head = (head << 8) | (i < id.size() ? static_cast<unsigned char>(id[i]) : 0U);
    return head;
}

struct IdKey {
    std::uint64_t head;
    std::string_view id;
};

bool idKeyLess(const IdKey& a, const IdKey& b)
{
    if (a.head != b.head) {
        const int shift = 56 - std::countl_zero(a.head ^ b.head) / 8 * 8;
        const auto x = (a.head >> shift) & 0xFF;
        const auto y = (b.head >> shift) & 0xFF;
        if (x < 0x80 && y < 0x80)
            return x < y;
    }
    return common::utf16Less(a.id, b.id);
}

// Pointers to the elements, stably sorted by id in UTF-16 order.
template <class T> std::vector<const T*> sortedById(const std::vector<T>& items)
{
    std::vector<std::pair<IdKey, const T*>> keyed;
    keyed.reserve(items.size());
    for (const auto& item : items)
        keyed.emplace_back(IdKey{idHead(item.id), item.id}, &item);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return idKeyLess(a.first, b.first); });
    std::vector<const T*> out;
    out.reserve(keyed.size());
    for (const auto& [key, item] : keyed)
        out.push_back(item);
    return out;
}

// The canonical text is written into one fixed block; each full block goes to the hash (or to the
// whole text), so a long ledger never needs its whole text in memory and most writes are one copy.
class TextSink {
  public:
    explicit TextSink(std::function<void(std::string_view)> consume)
        : block_(kBlock), pos_(block_.data()), end_(block_.data() + kBlock), consume_(std::move(consume))
    {
    }

    // Inlined at every call so that the copies of fixed-size field names become plain moves.
    [[gnu::always_inline]] void append(const char* text, std::size_t size)
    {
        if (size <= static_cast<std::size_t>(end_ - pos_)) [[likely]] {
            std::memcpy(pos_, text, size);
            pos_ += size;
        } else {
            appendAfterFlush(text, size);
        }
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    [[gnu::always_inline]] void push_back(char c)
    {
        if (pos_ == end_) [[unlikely]]
            flush();
        *pos_++ = c;
    }

    void flush()
    {
        if (pos_ != block_.data())
            consume_(std::string_view(block_.data(), static_cast<std::size_t>(pos_ - block_.data())));
        pos_ = block_.data();
    }

  private:
    static constexpr std::size_t kBlock = 1 << 16;

    [[gnu::noinline]] void appendAfterFlush(const char* text, std::size_t size)
    {
        flush();
        if (size >= kBlock) {
            consume_(std::string_view(text, size));
            return;
        }
        std::memcpy(pos_, text, size);
        pos_ += size;
    }

    std::vector<char> block_;
    char* pos_;
    char* end_;
    std::function<void(std::string_view)> consume_;
};

// Records are written in id order, not in memory order, and waiting on memory costs more than
// writing their text: each record, and then the texts it points to, is fetched a few records ahead.
constexpr std::size_t kRecordsAhead = 16;
constexpr std::size_t kTextsAhead = 8;

template <class R> void prefetchRecord(const R& record)
{
    const auto* bytes = reinterpret_cast<const char*>(&record);
    for (std::size_t offset = 0; offset < sizeof(R); offset += 64)
        __builtin_prefetch(bytes + offset);
}

template <class T> void prefetchText(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        __builtin_prefetch(value.data());
    } else if constexpr (common::IsOptional<T>::value) {
        if (value)
            prefetchText(*value);
    } else if constexpr (common::IsVector<T>::value) {
        if (!value.empty())
            __builtin_prefetch(value.data());
    }
}

template <class R> void prefetchTexts(const R& record)
{
    lkx::common::applyFields([&](const auto&... f) { (prefetchText(record.*(f.member)), ...); }, R::fields());
}

// Writes "\n<prefix><text form> " for every record, in id order.
template <class R> void writeRecordLines(TextSink& out, std::string_view prefix, const std::vector<R>& records)
{
    const std::vector<const R*> sorted = sortedById(records);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i + kRecordsAhead < sorted.size())
            prefetchRecord(*sorted[i + kRecordsAhead]);
        if (i + kTextsAhead < sorted.size())
            prefetchTexts(*sorted[i + kTextsAhead]);
        out.append(prefix);
        common::appendValueText(out, *sorted[i]);
        out.push_back(' ');
    }
}

// One line of unit-separated fields after its prefix.
class FieldLine {
  public:
    FieldLine(TextSink& out, std::string_view prefix) : out_(out) { out_.append(prefix); }

    FieldLine& text(std::string_view value)
    {
        separate();
        out_.append(value);
        return *this;
    }
    FieldLine& optionalText(const std::optional<std::string>& value) { return value ? text(*value) : text("-"); }
    FieldLine& number(std::int64_t value)
    {
        char buf[24];
        return text(std::string_view(buf, std::to_chars(buf, buf + sizeof buf, value).ptr));
    }
    FieldLine& number(const std::optional<std::int64_t>& value) { return value ? number(*value) : text("-"); }
    FieldLine& decimal(double value)
    {
        char buf[common::kDoubleTextCapacity];
        return text(std::string_view(buf, writeCanonicalDouble(buf, value)));
    }
    FieldLine& decimal(const std::optional<double>& value) { return value ? decimal(*value) : text("-"); }
    template <common::NamedEnum E> FieldLine& entry(E value) { return text(common::enumName(value)); }
    template <common::NamedEnum E> FieldLine& entry(const std::optional<E>& value)
    {
        return value ? entry(*value) : text("-");
    }

  private:
    void separate()
    {
        if (!first_)
            out_.push_back(kUnitSeparator);
        first_ = false;
    }

    TextSink& out_;
    bool first_ = true;
};

void writeCanonicalText(TextSink& out, const std::vector<FundPositionCycle>& cycles,
                        const std::vector<FundTransaction>& transactions, std::optional<double> cashBalance,
                        std::optional<std::int64_t> cashUpdatedAtMs, std::int32_t calculatorVersion,
                        const std::vector<StockBasisInput>& stocks,
                        const std::vector<StockPositionCycle>& stockLedgerCycles,
                        const std::vector<StockTransaction>& stockLedgerFacts);

} // namespace

const SnapshotBasisFingerprint& SnapshotBasisFingerprint::shared()
{
    static const SnapshotBasisFingerprint instance;
    return instance;
}

std::string SnapshotBasisFingerprint::canonicalDouble(double value) const
{
    char buf[common::kDoubleTextCapacity];
    return std::string(buf, writeCanonicalDouble(buf, value));
}

std::string SnapshotBasisFingerprint::compute(
    const std::vector<FundPositionCycle>& cycles, const std::vector<FundTransaction>& transactions,
    std::optional<double> cashBalance, std::optional<std::int64_t> cashUpdatedAtMs, std::int32_t calculatorVersion,
    const std::vector<StockBasisInput>& stocks, const std::vector<StockPositionCycle>& stockLedgerCycles,
    const std::vector<StockTransaction>& stockLedgerFacts) const
{
    common::Sha256::Stream stream;
    TextSink sink([&stream](std::string_view block) { stream.update(block); });
    writeCanonicalText(sink, cycles, transactions, cashBalance, cashUpdatedAtMs, calculatorVersion, stocks,
                       stockLedgerCycles, stockLedgerFacts);
    sink.flush();
    return stream.hexDigest();
}

std::string SnapshotBasisFingerprint::canonicalText(
    const std::vector<FundPositionCycle>& cycles, const std::vector<FundTransaction>& transactions,
    std::optional<double> cashBalance, std::optional<std::int64_t> cashUpdatedAtMs, std::int32_t calculatorVersion,
    const std::vector<StockBasisInput>& stocks, const std::vector<StockPositionCycle>& stockLedgerCycles,
    const std::vector<StockTransaction>& stockLedgerFacts) const
{
    std::string text;
    TextSink sink([&text](std::string_view block) { text += block; });
    writeCanonicalText(sink, cycles, transactions, cashBalance, cashUpdatedAtMs, calculatorVersion, stocks,
                       stockLedgerCycles, stockLedgerFacts);
    sink.flush();
    return text;
}

namespace {

void writeCanonicalText(TextSink& out, const std::vector<FundPositionCycle>& cycles,
                        const std::vector<FundTransaction>& transactions, std::optional<double> cashBalance,
                        std::optional<std::int64_t> cashUpdatedAtMs, std::int32_t calculatorVersion,
                        const std::vector<StockBasisInput>& stocks,
                        const std::vector<StockPositionCycle>& stockLedgerCycles,
                        const std::vector<StockTransaction>& stockLedgerFacts)
{
    out.append("calculatorVersion=");
    common::appendValueText(out, calculatorVersion);
    out.append("\ncash=");
    common::appendValueText(out, cashBalance);
    out.push_back('@');
    common::appendValueText(out, cashUpdatedAtMs);

    writeRecordLines(out, "\ncycle:", cycles);
    writeRecordLines(out, "\ntx:", transactions);
    for (const auto* stock : sortedById(stocks)) {
        out.push_back('\n');
        FieldLine(out, "stock:")
            .text(stock->id)
            .text(stock->normalizedSecid)
            .decimal(stock->shares)
            .decimal(stock->costPrice)
            .number(stock->createdAtMs)
            .number(stock->openingDateEpochDay)
            .number(stock->approximationStartEpochDay)
            .number(stock->deletedAtMs);
    }

    if (stockLedgerCycles.empty() && stockLedgerFacts.empty())
        return;

    std::unordered_set<std::string_view> legacyIds;
    for (const auto& stock : stocks)
        legacyIds.insert(stock.id);
    std::unordered_set<std::string_view> cycleIds;
    for (const auto& cycle : stockLedgerCycles)
        cycleIds.insert(cycle.id);
    for (const auto& cycle : stockLedgerCycles)
        if (legacyIds.contains(cycle.id))
            throw std::logic_error("stock " + cycle.secid + " 同时出现在 legacy 与事实账本指纹段: " + cycle.id);
    std::unordered_map<std::string_view, std::vector<const StockTransaction*>> factsByCycle;
    for (const auto& fact : stockLedgerFacts) {
        if (!cycleIds.contains(fact.positionCycleId))
            throw std::logic_error("stock fact " + fact.id + " 归属不存在的账本周期: " + fact.positionCycleId);
        factsByCycle[fact.positionCycleId].push_back(&fact);
    }
    for (auto& [cycleId, facts] : factsByCycle) {
        std::stable_sort(facts.begin(), facts.end(), [](const StockTransaction* a, const StockTransaction* b) {
            if (a->tradeDate != b->tradeDate)
                return a->tradeDate < b->tradeDate;
            if (a->eventSequence != b->eventSequence)
                return a->eventSequence < b->eventSequence;
            return common::utf16Less(a->id, b->id);
        });
    }

    for (const auto* cycle : sortedById(stockLedgerCycles)) {
        out.push_back('\n');
        FieldLine(out, "stockCycle:")
            .text(cycle->id)
            .text(cycle->walletId)
            .text(cycle->secid)
            .optionalText(cycle->stockId)
            .entry(cycle->openingType)
            .decimal(cycle->openingShares)
            .decimal(cycle->openingCostPrice)
            .decimal(cycle->openingCostAmount)
            .number(cycle->openingDate)
            .number(cycle->approximationStartEpochDay)
            .number(cycle->openedAt)
            .number(cycle->closedAt)
            .entry(cycle->closeReason)
            .entry(cycle->historyCompleteness)
            .number(cycle->deletedAt);
        const auto facts = factsByCycle.find(cycle->id);
        if (facts == factsByCycle.end())
            continue;
        for (const auto* fact : facts->second) {
            out.push_back('\n');
            FieldLine(out, "stockFact:")
                .text(fact->positionCycleId)
                .number(fact->tradeDate)
                .number(fact->eventSequence)
                .entry(fact->type)
                .decimal(fact->quantity)
                .decimal(fact->price)
                .entry(fact->priceBasis)
                .decimal(fact->cashAmount)
                .decimal(fact->perShare)
                .number(fact->recordDate)
                .number(fact->paymentDate)
                .number(fact->deletedAt);
        }
    }
}

} // namespace

} // namespace lkx::holdings
