#include "core/holdings/SnapshotBasisFingerprint.h"

#include "core/common/DoubleText.h"
#include "core/common/Sha256.h"
#include "core/common/Text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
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

// Pointers to the elements, stably sorted by id in UTF-16 order. The ids sit beside the pointers
// so that the sort does not reach into every record for each comparison.
template <class T> std::vector<const T*> sortedById(const std::vector<T>& items)
{
    std::vector<std::pair<std::string_view, const T*>> keyed;
    keyed.reserve(items.size());
    for (const auto& item : items)
        keyed.emplace_back(item.id, &item);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return common::utf16Less(a.first, b.first); });
    std::vector<const T*> out;
    out.reserve(keyed.size());
    for (const auto& [id, item] : keyed)
        out.push_back(item);
    return out;
}

// One line of unit-separated fields after its prefix.
class FieldLine {
  public:
    FieldLine(std::string& out, std::string_view prefix, const SnapshotBasisFingerprint& owner)
        : out_(out), owner_(owner)
    {
        out_ += prefix;
    }

    FieldLine& text(std::string_view value)
    {
        separate();
        out_ += value;
        return *this;
    }
    FieldLine& optionalText(const std::optional<std::string>& value) { return value ? text(*value) : text("-"); }
    FieldLine& number(std::int64_t value) { return text(common::formatInt(value)); }
    FieldLine& number(const std::optional<std::int64_t>& value) { return value ? number(*value) : text("-"); }
    FieldLine& decimal(double value) { return text(owner_.canonicalDouble(value)); }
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

    std::string& out_;
    const SnapshotBasisFingerprint& owner_;
    bool first_ = true;
};

// Where the canonical text goes: kept whole, or hashed a chunk at a time so that a long ledger
// never needs its whole text in memory at once.
struct TextSink {
    static constexpr std::size_t kChunk = 1 << 16;

    std::string out;
    common::Sha256::Stream* stream = nullptr;

    void lineDone()
    {
        if (stream && out.size() >= kChunk) {
            stream->update(out);
            out.clear();
        }
    }
};

void writeCanonicalText(TextSink& sink, const SnapshotBasisFingerprint& owner,
                        const std::vector<FundPositionCycle>& cycles, const std::vector<FundTransaction>& transactions,
                        std::optional<double> cashBalance, std::optional<std::int64_t> cashUpdatedAtMs,
                        std::int32_t calculatorVersion, const std::vector<StockBasisInput>& stocks,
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
    if (!std::isfinite(value))
        throw std::logic_error(std::string(kNonFiniteMessage));
    if (value == 0.0)
        return "0.0";
    return common::formatDouble(value);
}

std::string SnapshotBasisFingerprint::compute(
    const std::vector<FundPositionCycle>& cycles, const std::vector<FundTransaction>& transactions,
    std::optional<double> cashBalance, std::optional<std::int64_t> cashUpdatedAtMs, std::int32_t calculatorVersion,
    const std::vector<StockBasisInput>& stocks, const std::vector<StockPositionCycle>& stockLedgerCycles,
    const std::vector<StockTransaction>& stockLedgerFacts) const
{
    common::Sha256::Stream stream;
    TextSink sink;
    sink.stream = &stream;
    sink.out.reserve(TextSink::kChunk + 4096);
    writeCanonicalText(sink, *this, cycles, transactions, cashBalance, cashUpdatedAtMs, calculatorVersion, stocks,
                       stockLedgerCycles, stockLedgerFacts);
    stream.update(sink.out);
    return stream.hexDigest();
}

std::string SnapshotBasisFingerprint::canonicalText(
    const std::vector<FundPositionCycle>& cycles, const std::vector<FundTransaction>& transactions,
    std::optional<double> cashBalance, std::optional<std::int64_t> cashUpdatedAtMs, std::int32_t calculatorVersion,
    const std::vector<StockBasisInput>& stocks, const std::vector<StockPositionCycle>& stockLedgerCycles,
    const std::vector<StockTransaction>& stockLedgerFacts) const
{
    TextSink sink;
    writeCanonicalText(sink, *this, cycles, transactions, cashBalance, cashUpdatedAtMs, calculatorVersion, stocks,
                       stockLedgerCycles, stockLedgerFacts);
    return std::move(sink.out);
}

namespace {

void writeCanonicalText(TextSink& sink, const SnapshotBasisFingerprint& owner,
                        const std::vector<FundPositionCycle>& cycles, const std::vector<FundTransaction>& transactions,
                        std::optional<double> cashBalance, std::optional<std::int64_t> cashUpdatedAtMs,
                        std::int32_t calculatorVersion, const std::vector<StockBasisInput>& stocks,
                        const std::vector<StockPositionCycle>& stockLedgerCycles,
                        const std::vector<StockTransaction>& stockLedgerFacts)
{
    std::string& out = sink.out;
    out += "calculatorVersion=";
    out += common::formatInt(calculatorVersion);
    out += "\ncash=";
    out += cashBalance ? common::formatDouble(*cashBalance) : "null";
    out += '@';
    out += cashUpdatedAtMs ? common::formatInt(*cashUpdatedAtMs) : "null";

    for (const auto* cycle : sortedById(cycles)) {
        out += "\ncycle:";
        common::appendValueText(out, *cycle);
        out += ' ';
        sink.lineDone();
    }
    for (const auto* tx : sortedById(transactions)) {
        out += "\ntx:";
        common::appendValueText(out, *tx);
        out += ' ';
        sink.lineDone();
    }
    for (const auto* stock : sortedById(stocks)) {
        out += '\n';
        FieldLine(out, "stock:", owner)
            .text(stock->id)
            .text(stock->normalizedSecid)
            .decimal(stock->shares)
            .decimal(stock->costPrice)
            .number(stock->createdAtMs)
            .number(stock->openingDateEpochDay)
            .number(stock->approximationStartEpochDay)
            .number(stock->deletedAtMs);
        sink.lineDone();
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
        out += '\n';
        FieldLine(out, "stockCycle:", owner)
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
        sink.lineDone();
        const auto facts = factsByCycle.find(cycle->id);
        if (facts == factsByCycle.end())
            continue;
        for (const auto* fact : facts->second) {
            out += '\n';
            FieldLine(out, "stockFact:", owner)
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
            sink.lineDone();
        }
    }
}

} // namespace

} // namespace lkx::holdings
