#include "core/ledger/FifoAllocator.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "core/ledger/FeeCalculator.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerEventOrder.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/LedgerValidator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace lkx::ledger {

namespace {

using common::formatDouble;
using common::formatInt;

// A batch as the allocator works on it; its strings stay where the caller keeps them, so that
// walking a long cycle copies none of them.
struct BatchRef {
    const std::string* sourceId = nullptr;
    const std::string* id = nullptr;
    FifoSourceType sourceType{};
    double shares = 0.0;
    std::optional<std::int64_t> confirmationDate{};
    std::int64_t createdAt = 0;

    static BatchRef of(const FifoSourceBatch& b)
    {
        return {&b.sourceId, &b.id, b.sourceType, b.shares, b.confirmationDate, b.createdAt};
    }
    FifoSourceBatch toBatch() const { return {*sourceId, sourceType, shares, confirmationDate, createdAt, *id}; }
};

std::string_view drawKey(const BatchRef& b)
{
    return common::isAsciiBlank(*b.id) ? std::string_view(*b.sourceId) : std::string_view(*b.id);
}

// Undated batches first, then by confirmation day, creation instant and id.
bool drawsBefore(const BatchRef& a, const BatchRef& b)
{
    if (a.confirmationDate != b.confirmationDate) {
        if (!a.confirmationDate)
            return true;
        if (!b.confirmationDate)
            return false;
        return *a.confirmationDate < *b.confirmationDate;
    }
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return drawKey(a) < drawKey(b);
}

// Counted inclusively: a batch confirmed on the sell's own day has held 1 day; never negative.
std::optional<std::int64_t> holdingDays(std::optional<std::int64_t> batchDate, std::optional<std::int64_t> sellDate)
{
    if (!batchDate || !sellDate)
        return std::nullopt;
    std::int64_t diff = 0;
    if (__builtin_sub_overflow(*sellDate, *batchDate, &diff))
        return *sellDate > *batchDate ? std::numeric_limits<std::int64_t>::max() : 0;
    if (diff < 0)
        return 0;
    if (diff == std::numeric_limits<std::int64_t>::max())
        return diff;
    return diff + 1;
}

LedgerError sellExceeds(double sellShares, double available)
{
    return LedgerError::oversold("sellShares=" + formatDouble(sellShares) +
                                 " exceeds available=" + formatDouble(available));
}

LedgerError sourceExceeds(const std::string& sourceId, double consumed, double shares)
{
    return LedgerError::oversold("FIFO source " + sourceId + " consumed=" + formatDouble(consumed) +
                                 " exceeds shares=" + formatDouble(shares));
}

// Slices of one sell over candidates already in drawing order (with more than the epsilon each),
// the rounding residue put on the last slice.
std::vector<FifoAllocation> drawSlices(const std::vector<const BatchRef*>& candidates, double sellShares, double nav,
                                       std::optional<std::int64_t> sellDate,
                                       const std::vector<RedemptionFeeRule>& feeRules)
{
    std::vector<FifoAllocation> slices;
    double remaining = sellShares;
    for (const BatchRef* batch : candidates) {
        if (!(remaining > kShareEpsilon))
            break;
        const double take = std::min(batch->shares, remaining);
        const auto days = holdingDays(batch->confirmationDate, sellDate);
        std::optional<RedemptionFeeRule> band;
        if (days)
            band = FeeCalculator::resolveRedemptionRule(feeRules, *days);
        FifoAllocation slice;
        slice.sourceType = batch->sourceType;
        slice.sourceId = *batch->sourceId;
        slice.shares = LedgerRounding::shares(take);
        slice.confirmationDate = batch->confirmationDate;
        slice.holdingDays = days;
        if (band) {
            slice.feeRule = FifoAllocator::feeRuleText(*band);
            slice.fee = LedgerRounding::money(FeeCalculator::redemptionFee(*band, take, nav));
        }
        slices.push_back(std::move(slice));
        remaining -= take;
    }
    if (!slices.empty()) {
        double sum = 0.0;
        for (const auto& s : slices)
            sum += s.shares;
        if (std::fabs(sum - sellShares) > kShareEpsilon)
            slices.back().shares = LedgerRounding::shares(slices.back().shares + sellShares - sum);
    }
    return slices;
}

// Puts a total fee on the slices in drawing order: each slice keeps its band fee while the total
// still covers it, and the last slice takes what is left, so the slices always add up to the
// total (none below 0).
void spreadTotalFee(std::vector<FifoAllocation>& slices, double total)
{
    if (slices.empty())
        return;
    double left = total;
    double others = 0.0;
    for (std::size_t i = 0; i + 1 < slices.size(); ++i) {
        double fee = slices[i].fee;
        if (!(fee <= left))
            fee = std::max(left, 0.0);
        slices[i].fee = fee;
        others += fee;
        left = LedgerRounding::money(left - fee);
    }
    const double last = LedgerRounding::money(total - others);
    slices.back().fee = last < 0.0 ? 0.0 : last;
}

// The allocation of a sell from its slices: gross, fee estimate and the fee taken.
SellAllocationResult settle(std::vector<FifoAllocation> slices, double sellShares, double nav,
                            const std::vector<RedemptionFeeRule>& feeRules, std::optional<double> userConfirmedFee,
                            bool acceptSystemEstimate)
{
    SellAllocationResult result;
    result.allocations = std::move(slices);
    result.totalGrossRedemption = LedgerRounding::money(sellShares * nav);

    result.canReliablyEstimateFee =
        !feeRules.empty() && std::all_of(result.allocations.begin(), result.allocations.end(),
                                         [](const FifoAllocation& a) { return a.holdingDays && a.feeRule; });
    if (result.canReliablyEstimateFee) {
        double sum = 0.0;
        for (const auto& a : result.allocations)
            sum += a.fee;
        result.suggestedTotalFee = LedgerRounding::money(sum);
    }

    if (userConfirmedFee) {
        const double total = LedgerRounding::money(*userConfirmedFee);
        spreadTotalFee(result.allocations, total);
        result.totalFee = total;
        result.feeSource = FeeSource::USER_CONFIRMED;
    } else if (result.suggestedTotalFee && acceptSystemEstimate) {
        spreadTotalFee(result.allocations, *result.suggestedTotalFee);
        result.totalFee = result.suggestedTotalFee;
        result.feeSource = FeeSource::SYSTEM_ACCEPTED;
    }
    return result;
}

// The batch list that availableBatches walks the cycle's sells over. It keeps every batch in its
// list position with a live flag and one drawing order sorted once, so each sell costs the size
// of what it touches instead of a pass over (and a sort of) the whole list. Results equal those
// of rebuilding the list with remainingBatches after every sell.
class BatchBook {
  public:
    explicit BatchBook(std::vector<BatchRef> batches)
        : batches_(std::move(batches)), live_(batches_.size(), 1), nextSame_(batches_.size(), kNone)
    {
        // Ids repeat only in damaged data; the batches of one id are chained in list order.
        std::size_t capacity = 16;
        while (capacity < 2 * batches_.size())
            capacity *= 2;
        slots_.assign(capacity, kNone);
        std::vector<std::size_t> tail(batches_.size(), kNone);
        for (std::size_t i = 0; i < batches_.size(); ++i) {
            std::size_t& slot = slotOf(*batches_[i].sourceId);
            if (slot == kNone) {
                slot = i;
            } else {
                const std::size_t first = slot;
                nextSame_[tail[first] == kNone ? first : tail[first]] = i;
                tail[first] = i;
            }
        }
        order_.resize(batches_.size());
        for (std::size_t i = 0; i < order_.size(); ++i)
            order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return drawsBefore(batches_[a], batches_[b]); });
        recount();
    }

    // Applies a sell's stored slices.
    void consume(const std::vector<FifoAllocation>& slices)
    {
        // Per-source sums in slice order, as remainingBatches adds them up.
        std::vector<std::pair<std::string_view, double>> sums;
        std::unordered_map<std::string_view, std::size_t> sumIndex;
        const bool indexed = slices.size() > 16;
        for (const auto& slice : slices) {
            std::size_t at = find(sums, sumIndex, indexed, slice.sourceId);
            if (at == kNone) {
                at = sums.size();
                sums.emplace_back(slice.sourceId, 0.0);
                if (indexed)
                    sumIndex.emplace(slice.sourceId, at);
            }
            sums[at].second += slice.shares;
        }

        if (!normalized_) {
            // The first sell turns the list into remainingBatches' form: every batch checked and
            // rounded, the emptied ones dropped.
            std::vector<char> matched(sums.size(), 0);
            std::vector<double> next(batches_.size());
            for (std::size_t i = 0; i < batches_.size(); ++i) {
                double consumed = 0.0;
                const std::size_t k = find(sums, sumIndex, indexed, *batches_[i].sourceId);
                if (k != kNone) {
                    consumed = sums[k].second;
                    matched[k] = 1;
                }
                if (consumed > batches_[i].shares + kShareEpsilon)
                    throw sourceExceeds(*batches_[i].sourceId, consumed, batches_[i].shares);
                next[i] = LedgerRounding::shares(std::max(batches_[i].shares - consumed, 0.0));
            }
            for (std::size_t k = 0; k < sums.size(); ++k)
                if (!matched[k] && sums[k].second > kShareEpsilon)
                    throw sourceExceeds(std::string(sums[k].first), sums[k].second, 0.0);
            for (std::size_t i = 0; i < batches_.size(); ++i) {
                batches_[i].shares = next[i];
                live_[i] = next[i] > kShareEpsilon;
            }
            normalized_ = true;
            recount();
            return;
        }

        std::vector<std::pair<std::size_t, double>> touched;
        std::vector<std::size_t> missing;
        for (std::size_t k = 0; k < sums.size(); ++k) {
            bool found = false;
            for (std::size_t i = slotOf(sums[k].first); i != kNone; i = nextSame_[i]) {
                if (live_[i]) {
                    touched.emplace_back(i, sums[k].second);
                    found = true;
                }
            }
            if (!found)
                missing.push_back(k);
        }
        std::sort(touched.begin(), touched.end());
        for (const auto& [i, consumed] : touched)
            if (consumed > batches_[i].shares + kShareEpsilon)
                throw sourceExceeds(*batches_[i].sourceId, consumed, batches_[i].shares);
        // A used-up batch holds nothing: a slice that still takes from it (or from a batch that
        // never existed) spends shares twice.
        for (std::size_t k : missing)
            if (sums[k].second > kShareEpsilon)
                throw sourceExceeds(std::string(sums[k].first), sums[k].second, 0.0);
        for (const auto& [i, consumed] : touched) {
            const double before = batches_[i].shares;
            const double after = LedgerRounding::shares(std::max(before - consumed, 0.0));
            batches_[i].shares = after;
            running_ += after - before;
            if (!(after > kShareEpsilon)) {
                live_[i] = 0;
                runningAbs_ -= std::fabs(before);
            } else {
                runningAbs_ += std::fabs(after) - std::fabs(before);
            }
        }
    }

    // FIFO slices of a sell that carries none; only their shares matter here.
    std::vector<FifoAllocation> draw(double sellShares, double nav, std::optional<std::int64_t> sellDate) const
    {
        static const std::vector<RedemptionFeeRule> noRules;
        return draw(sellShares, nav, sellDate, noRules);
    }

    // The slices allocate would draw from the live batches. `reach`, when given, gets the last
    // batch drawn on, and whether the batches ran out before the sell was covered.
    std::vector<FifoAllocation> draw(double sellShares, double nav, std::optional<std::int64_t> sellDate,
                                     const std::vector<RedemptionFeeRule>& feeRules,
                                     std::pair<std::size_t, bool>* reach = nullptr) const
    {
        // The running total drifts from a fresh left-to-right sum by far less than the margin;
        // near the limit the exact sum decides, so the verdict and its message match allocate's.
        const double margin = 1e-6 * std::max(1.0, runningAbs_);
        if (!(sellShares <= running_ - margin)) {
            const double available = exactAvailable();
            if (sellShares > available + kShareEpsilon)
                throw sellExceeds(sellShares, available);
        }
        while (cursor_ < order_.size() && !isCandidate(order_[cursor_]))
            ++cursor_;
        std::vector<const BatchRef*> drawn;
        double remaining = sellShares;
        for (std::size_t j = cursor_; j < order_.size(); ++j) {
            if (!(remaining > kShareEpsilon))
                break;
            const std::size_t i = order_[j];
            if (!isCandidate(i))
                continue;
            drawn.push_back(&batches_[i]);
            remaining -= std::min(batches_[i].shares, remaining);
            if (reach)
                reach->first = i;
        }
        if (reach)
            reach->second = remaining > kShareEpsilon;
        return drawSlices(drawn, sellShares, nav, sellDate, feeRules);
    }

    // Appends a batch behind the others, as if it had been in the list from the start: rounded
    // and dropped when empty once a sell has been applied. False for a batch whose id is taken.
    bool add(BatchRef batch)
    {
        if (2 * (batches_.size() + 1) > slots_.size())
            rehash(2 * slots_.size());
        std::size_t& slot = slotOf(*batch.sourceId);
        if (slot != kNone)
            return false;
        const std::size_t i = batches_.size();
        slot = i;
        if (normalized_)
            batch.shares = LedgerRounding::shares(std::max(batch.shares - 0.0, 0.0));
        const bool live = !normalized_ || batch.shares > kShareEpsilon;
        batches_.push_back(batch);
        live_.push_back(live);
        nextSame_.push_back(kNone);
        // Stable: a batch that ties with others draws after them, as it comes later in the list.
        const auto at = std::upper_bound(order_.begin(), order_.end(), i, [&](std::size_t a, std::size_t b) {
            return drawsBefore(batches_[a], batches_[b]);
        });
        const auto pos = static_cast<std::size_t>(at - order_.begin());
        order_.insert(at, i);
        if (pos <= cursor_)
            cursor_ = pos;
        if (live) {
            running_ += batch.shares;
            runningAbs_ += std::fabs(batch.shares);
        }
        return true;
    }

    const BatchRef& batch(std::size_t i) const { return batches_[i]; }
    bool normalized() const { return normalized_; }

    // Whether a batch of this source id is in the book, used up or not.
    bool has(std::string_view sourceId) const
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(sourceId)&mask;; at = (at + 1) & mask) {
            if (slots_[at] == kNone)
                return false;
            if (*batches_[slots_[at]].sourceId == sourceId)
                return true;
        }
    }

    std::vector<FifoSourceBatch> live() const
    {
        std::vector<FifoSourceBatch> out;
        for (std::size_t i = 0; i < batches_.size(); ++i)
            if (live_[i])
                out.push_back(batches_[i].toBatch());
        return out;
    }

    std::vector<FifoSourceBatch> result() &&
    {
        std::vector<FifoSourceBatch> out;
        out.reserve(batches_.size());
        for (std::size_t i = 0; i < batches_.size(); ++i)
            if (live_[i])
                out.push_back(batches_[i].toBatch());
        return out;
    }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Small sells are looked up by a scan, large ones through the index.
    static std::size_t find(const std::vector<std::pair<std::string_view, double>>& sums,
                            const std::unordered_map<std::string_view, std::size_t>& index, bool indexed,
                            std::string_view sourceId)
    {
        if (indexed) {
            auto it = index.find(sourceId);
            return it == index.end() ? kNone : it->second;
        }
        for (std::size_t k = 0; k < sums.size(); ++k)
            if (sums[k].first == sourceId)
                return k;
        return kNone;
    }

    // The slot holding the first batch of `sourceId`, or the empty slot where it would go.
    std::size_t& slotOf(std::string_view sourceId)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(sourceId)&mask;; at = (at + 1) & mask) {
            std::size_t& slot = slots_[at];
            if (slot == kNone || *batches_[slot].sourceId == sourceId)
                return slot;
        }
    }

    void rehash(std::size_t capacity)
    {
        slots_.assign(capacity, kNone);
        for (std::size_t i = 0; i < batches_.size(); ++i) {
            std::size_t& slot = slotOf(*batches_[i].sourceId);
            if (slot == kNone)
                slot = i;
        }
    }

    bool isCandidate(std::size_t i) const { return live_[i] && batches_[i].shares > kShareEpsilon; }

    double exactAvailable() const
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < batches_.size(); ++i)
            if (live_[i])
                sum += batches_[i].shares;
        return sum;
    }

    void recount()
    {
        running_ = exactAvailable();
        runningAbs_ = 0.0;
        for (std::size_t i = 0; i < batches_.size(); ++i)
            if (live_[i])
                runningAbs_ += std::fabs(batches_[i].shares);
    }

    std::vector<BatchRef> batches_;
    std::vector<char> live_;
    std::vector<std::size_t> nextSame_;
    // Open addressing over the first batch of each source id: no allocation per batch.
    std::vector<std::size_t> slots_;
    std::vector<std::size_t> order_;
    mutable std::size_t cursor_ = 0;
    bool normalized_ = false;
    double running_ = 0.0;
    double runningAbs_ = 0.0;
};

} // namespace

std::string FifoAllocator::feeRuleText(const RedemptionFeeRule& rule)
{
    // Built by appending: GCC 12 at -O3 reports a false -Wrestrict on literal + std::string.
    std::string text = "≥";
    text += formatInt(rule.minHoldingDays);
    text += "d ";
    if (rule.maxHoldingDays) {
        text += '<';
        text += formatInt(*rule.maxHoldingDays);
        text += 'd';
    }
    text += ' ';
    if (rule.percent && rule.fixedFee) {
        text += formatDouble(*rule.percent);
        text += "% 或 ";
        text += formatDouble(*rule.fixedFee);
        text += "元（取大）";
    } else if (rule.percent) {
        text += formatDouble(*rule.percent);
        text += '%';
    } else if (rule.fixedFee) {
        text += "固定 ";
        text += formatDouble(*rule.fixedFee);
        text += "元";
    } else {
        text += '-';
    }
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

namespace {

// A figure the allocator is handed must be a finite, non-negative number of a real size: a NaN
// or negative share count would otherwise draw nothing and pass for a valid empty allocation.
void requireAmount(double value, std::string_view name)
{
    if (!std::isfinite(value))
        throw LedgerError::invalidInput(std::string(name) + " must be a finite number",
                                        InvalidInputReason::of(InvalidInputRule::NOT_FINITE, name));
    if (value < 0.0)
        throw LedgerError::invalidInput(std::string(name) + " must be >= 0",
                                        InvalidInputReason::of(InvalidInputRule::MUST_NOT_BE_NEGATIVE, name));
    if (value > LedgerValidator::kMaxAmount)
        throw LedgerError::invalidInput(std::string(name) + " is out of range",
                                        InvalidInputReason::of(InvalidInputRule::OUT_OF_RANGE, name));
}

void requireSoundInput(const FifoAllocationInput& input)
{
    requireAmount(input.sellShares, "sellShares");
    requireAmount(input.nav, "nav");
    for (const auto& b : input.batches)
        requireAmount(b.shares, "batchShares");
    if (input.userConfirmedFee)
        requireAmount(*input.userConfirmedFee, "fee");
}

} // namespace

SellAllocationResult FifoAllocator::allocate(const FifoAllocationInput& input)
{
    requireSoundInput(input);
    double available = 0.0;
    for (const auto& b : input.batches)
        available += b.shares;
    if (input.sellShares > available + kShareEpsilon)
        throw sellExceeds(input.sellShares, available);

    std::vector<BatchRef> refs;
    refs.reserve(input.batches.size());
    for (const auto& b : input.batches)
        if (b.shares > kShareEpsilon)
            refs.push_back(BatchRef::of(b));
    std::stable_sort(refs.begin(), refs.end(), drawsBefore);
    std::vector<const BatchRef*> candidates;
    candidates.reserve(refs.size());
    for (const auto& r : refs)
        candidates.push_back(&r);

    return settle(drawSlices(candidates, input.sellShares, input.nav, input.sellConfirmationDate, input.feeRules),
                  input.sellShares, input.nav, input.feeRules, input.userConfirmedFee, input.acceptSystemEstimate);
}

std::vector<FifoSourceBatch> FifoAllocator::remainingBatches(const std::vector<FifoSourceBatch>& batches,
                                                             const std::vector<FifoAllocation>& consumedAllocations)
{
    std::vector<std::pair<std::string_view, double>> sums;
    std::unordered_map<std::string_view, std::size_t> index;
    for (const auto& a : consumedAllocations) {
        auto [it, inserted] = index.try_emplace(a.sourceId, sums.size());
        if (inserted)
            sums.emplace_back(a.sourceId, 0.0);
        sums[it->second].second += a.shares;
    }
    std::vector<char> matched(sums.size(), 0);
    std::vector<FifoSourceBatch> out;
    out.reserve(batches.size());
    for (const auto& b : batches) {
        double consumed = 0.0;
        if (auto it = index.find(b.sourceId); it != index.end()) {
            consumed = sums[it->second].second;
            matched[it->second] = 1;
        }
        if (consumed > b.shares + kShareEpsilon)
            throw sourceExceeds(b.sourceId, consumed, b.shares);
        FifoSourceBatch next = b;
        next.shares = LedgerRounding::shares(std::max(b.shares - consumed, 0.0));
        if (next.shares > kShareEpsilon)
            out.push_back(std::move(next));
    }
    for (std::size_t k = 0; k < sums.size(); ++k)
        if (!matched[k] && sums[k].second > kShareEpsilon)
            throw sourceExceeds(std::string(sums[k].first), sums[k].second, 0.0);
    return out;
}

std::vector<FifoSourceBatch> FifoAllocator::availableBatches(const FundPositionCycle& cycle,
                                                             const std::vector<FundTransaction>& transactions)
{
    std::vector<BatchRef> batches;
    batches.reserve(transactions.size() + 1);
    if (cycle.openingShares > kShareEpsilon)
        batches.push_back(
            {&cycle.id, &cycle.id, FifoSourceType::OPENING, cycle.openingShares, cycle.openingDate, cycle.openedAt});
    std::vector<const FundTransaction*> sells;
    for (const auto& tx : transactions) {
        if (tx.isDeleted())
            continue;
        if (tx.type == LedgerTransactionType::BUY && tx.shares)
            batches.push_back({&tx.id, &tx.id, FifoSourceType::BUY, *tx.shares, tx.confirmationDate, tx.createdAt});
        else if (tx.type == LedgerTransactionType::DIVIDEND_REINVEST && tx.addedShares)
            batches.push_back(
                {&tx.id, &tx.id, FifoSourceType::REINVEST, *tx.addedShares, tx.confirmationDate, tx.createdAt});
        else if (tx.type == LedgerTransactionType::SELL)
            sells.push_back(&tx);
    }
    std::stable_sort(sells.begin(), sells.end(), [](const FundTransaction* a, const FundTransaction* b) {
        return LedgerEventOrder::fifoSellOrderBefore(*a, *b);
    });

    BatchBook book(std::move(batches));
    for (const FundTransaction* sell : sells) {
        if (!sell->fifoAllocations.empty()) {
            book.consume(sell->fifoAllocations);
        } else if (sell->shares) {
            book.consume(book.draw(*sell->shares, sell->confirmedNav.value_or(1.0), sell->confirmationDate));
        }
    }
    return std::move(book).result();
}

struct FifoCycleWalk::State {
    explicit State(const FundPositionCycle& cycle) : book(openingOf(cycle)) {}

    std::vector<BatchRef> openingOf(const FundPositionCycle& cycle)
    {
        std::vector<BatchRef> batches;
        if (cycle.openingShares > kShareEpsilon) {
            usable(cycle.openingShares);
            ids.push_back(cycle.id);
            batches.push_back({&ids.back(), &ids.back(), FifoSourceType::OPENING, cycle.openingShares,
                               cycle.openingDate, cycle.openedAt});
        }
        return batches;
    }

    // Hostile figures are left to the per-prefix path and its checks.
    static void usable(double shares)
    {
        if (!std::isfinite(shares) || shares < 0.0)
            throw Declined{};
    }

    void addBatch(const FundTransaction& tx, FifoSourceType type, double shares)
    {
        usable(shares);
        if (sellApplied) {
            // The batch list of a prefix holds all its batches before any sell is applied: a
            // batch that comes later must lie beyond everything earlier sells drew or named.
            if (drawnOut || missingNamed.contains(tx.id))
                throw Declined{};
            const BatchRef probe{&tx.id, &tx.id, type, shares, tx.confirmationDate, tx.createdAt};
            if (furthestDrawn && drawsBefore(probe, book.batch(*furthestDrawn)))
                throw Declined{};
        }
        ids.push_back(tx.id);
        if (!book.add({&ids.back(), &ids.back(), type, shares, tx.confirmationDate, tx.createdAt}))
            throw Declined{};
    }

    void applySell(const FundTransaction& sell)
    {
        if (sell.fifoAllocations.empty() && !sell.shares)
            return; // passed over by the batch build
        // The batch build applies sells in its own order; the walk must meet them in it.
        if (lastSell && LedgerEventOrder::fifoSellOrderBefore(sell, *lastSell))
            throw Declined{};
        try {
            if (!sell.fifoAllocations.empty()) {
                for (const auto& slice : sell.fifoAllocations)
                    if (!book.has(slice.sourceId))
                        missingNamed.insert(slice.sourceId);
                book.consume(sell.fifoAllocations);
            } else {
                usable(*sell.shares);
                std::pair<std::size_t, bool> reach{kNoBatch, false};
                static const std::vector<RedemptionFeeRule> noRules;
                auto slices =
                    book.draw(*sell.shares, sell.confirmedNav.value_or(1.0), sell.confirmationDate, noRules, &reach);
                drawnOut = drawnOut || reach.second;
                if (reach.first != kNoBatch &&
                    (!furthestDrawn || drawsBefore(book.batch(*furthestDrawn), book.batch(reach.first))))
                    furthestDrawn = reach.first;
                book.consume(slices);
            }
        } catch (const LedgerError&) {
            // A later batch could still settle it in the per-prefix build.
            throw Declined{};
        }
        FundTransaction keys;
        keys.id = sell.id;
        keys.confirmationDate = sell.confirmationDate;
        keys.createdAt = sell.createdAt;
        lastSell = std::move(keys);
        sellApplied = true;
    }

    static constexpr std::size_t kNoBatch = static_cast<std::size_t>(-1);

    // Ids the batches point into; a deque keeps them in place as it grows.
    std::deque<std::string> ids;
    BatchBook book;
    bool sellApplied = false;
    bool drawnOut = false;
    std::optional<std::size_t> furthestDrawn;
    std::optional<FundTransaction> lastSell;
    std::unordered_set<std::string> missingNamed;
};

FifoCycleWalk::FifoCycleWalk(const FundPositionCycle& cycle) : state_(std::make_unique<State>(cycle)) {}

FifoCycleWalk::~FifoCycleWalk() = default;

void FifoCycleWalk::append(const FundTransaction& tx)
{
    if (tx.isDeleted())
        return;
    if (tx.type == LedgerTransactionType::BUY && tx.shares)
        state_->addBatch(tx, FifoSourceType::BUY, *tx.shares);
    else if (tx.type == LedgerTransactionType::DIVIDEND_REINVEST && tx.addedShares)
        state_->addBatch(tx, FifoSourceType::REINVEST, *tx.addedShares);
    else if (tx.type == LedgerTransactionType::SELL)
        state_->applySell(tx);
}

SellAllocationResult FifoCycleWalk::allocate(double sellShares, double nav,
                                             std::optional<std::int64_t> sellConfirmationDate,
                                             const std::vector<RedemptionFeeRule>& feeRules,
                                             std::optional<double> userConfirmedFee, bool acceptSystemEstimate) const
{
    State::usable(sellShares);
    if (!std::isfinite(nav) || (userConfirmedFee && !std::isfinite(*userConfirmedFee)))
        throw Declined{};
    return settle(state_->book.draw(sellShares, nav, sellConfirmationDate, feeRules), sellShares, nav, feeRules,
                  userConfirmedFee, acceptSystemEstimate);
}

std::vector<FifoSourceBatch> FifoCycleWalk::batches() const
{
    return state_->book.live();
}

} // namespace lkx::ledger
