#include "core/common/Text.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/LegacyListedFundAdapter.h"
#include "core/ledger/stock/StockLedgerProjector.h"
#include "core/ledger/stock/StockPositionMetrics.h"
#include "core/performance/FundDailyProfitReport.h"
#include "core/performance/OrdinaryFailure.h"
#include "core/quotes/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace lkx::performance {

namespace {

using ledger::FundPositionCycle;
using ledger::FundTransaction;
using ledger::HoldingPricingVenue;
using ledger::stock::CycleInterval;
using ledger::stock::LegacyListedFundAdapter;
using ledger::stock::StockCycleIntervalResolver;
using ledger::stock::StockPositionCycle;
using ledger::stock::StockTransaction;
using Report = FundDailyProfitReport::Report;
using Contribution = FundDailyProfitReport::Contribution;
using ProjectedContribution = FundDailyProfitReport::ProjectedContribution;
using UnknownDaysContribution = FundDailyProfitReport::UnknownDaysContribution;
using UnknownReasons = FundDailyProfitReport::UnknownReasons;
using LifetimeOutcome = FundDailyProfitReport::LifetimeOutcome;

std::string afterFirstPoint(std::string_view id)
{
    const auto point = id.find('.');
    return point == std::string_view::npos ? std::string() : std::string(id.substr(point + 1));
}

std::vector<std::int64_t> sortedUnique(std::vector<std::int64_t> days)
{
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

struct AdapterTail {
    std::string key{};
    std::int64_t affectedFromEpochDay = 0;
    std::string reasonCode{};
};

// One listed-fund report in the making: the instrument's records of both ledgers and what the
// cycles have contributed so far.
class ListedReportBuilder {
  public:
    explicit ListedReportBuilder(const FundDailyProfitReport::ListedFundInput& input) : in_(input) {}

    Report build();

  private:
    void selectRecords();
    void contributeFundCycles();
    void contributeClosePricedCycles();
    Contribution stockBlock(const StockPositionCycle& cycle, const CycleInterval& interval) const;
    LifetimeOutcome listedLifetime() const;
    std::map<std::int64_t, double> closeChangeRates() const;
    std::optional<double> normalize(std::int64_t day, double rawPrice) const
    {
        if (!in_.normalizeExecutionPrice)
            return std::nullopt;
        return in_.normalizeExecutionPrice(day, rawPrice);
    }
    UnknownDaysContribution wholeWindowUnknown(const std::string& key, bool active, std::string_view reason) const
    {
        return {.cycleId = key, .active = active, .days = windowDays_, .reasonCode = std::string(reason)};
    }

    const FundDailyProfitReport::ListedFundInput& in_;
    std::string instrument_{};
    std::string code_{};
    std::vector<std::int64_t> windowDays_{};
    std::vector<FundPositionCycle> fundCycles_{};
    std::vector<FundTransaction> fundTransactions_{};
    std::vector<StockPositionCycle> stockCycles_{};
    std::vector<StockTransaction> stockFacts_{};
    std::vector<StockPositionCycle> closeCycles_{};
    std::vector<StockTransaction> closeFacts_{};
    std::set<std::string> adaptedKeys_{};
    std::vector<AdapterTail> tails_{};
    std::vector<Contribution> contributions_{};
    bool structureUnknown_ = false;
};

void ListedReportBuilder::selectRecords()
{
    const auto normalized = FundDailyProfitReport::normalizeListedInstrumentId(in_.normalizedInstrumentId);
    instrument_ = normalized ? *normalized : common::trimUnicodeWhiteSpace(in_.normalizedInstrumentId);
    code_ = afterFirstPoint(instrument_);

    std::vector<std::int64_t> days;
    for (std::int64_t d : in_.navDays)
        if (in_.windowFromEpochDay <= d && d <= in_.windowToEpochDay)
            days.push_back(d);
    for (std::int64_t d : in_.closeDays)
        if (in_.windowFromEpochDay <= d && d <= in_.windowToEpochDay)
            days.push_back(d);
    windowDays_ = sortedUnique(std::move(days));

    const auto hasCode = [&](const std::string& fundCode) {
        const auto n = FundDailyProfitReport::normalizeListedInstrumentId(fundCode);
        return n && afterFirstPoint(*n) == code_;
    };
    std::set<std::string> fundCycleIds;
    for (const auto& c : in_.fundCycles)
        if (c.walletId == in_.walletId && hasCode(c.fundCode)) {
            fundCycles_.push_back(c);
            fundCycleIds.insert(c.id);
        }
    for (const auto& t : in_.fundTransactions)
        if (t.walletId == in_.walletId && hasCode(t.fundCode) && fundCycleIds.contains(t.positionCycleId))
            fundTransactions_.push_back(t);

    const auto isInstrument = [&](const std::string& secid) {
        return FundDailyProfitReport::normalizeListedInstrumentId(secid) == instrument_;
    };
    std::set<std::string> stockCycleIds;
    for (const auto& c : in_.stockCycles)
        if (c.walletId == in_.walletId && isInstrument(c.secid)) {
            stockCycles_.push_back(c);
            stockCycleIds.insert(c.id);
        }
    for (const auto& f : in_.stockTransactions)
        if (f.walletId == in_.walletId && isInstrument(f.secid) && stockCycleIds.contains(f.positionCycleId))
            stockFacts_.push_back(f);
}

void ListedReportBuilder::contributeFundCycles()
{
    const auto intervals =
        FundDailyProfitReport::resolveFundIntervals(in_.walletId, code_, fundCycles_, fundTransactions_);
    for (const auto& cycle : fundCycles_) {
        if (cycle.isDeleted())
            continue;
        const std::string key = "fund:" + cycle.id;
        const bool active = cycle.isActive();
        const auto found = intervals.find(cycle.id);
        if (found == intervals.end()) {
            contributions_.emplace_back(wholeWindowUnknown(key, active, UnknownReasons::CYCLE_INTERVAL_UNRESOLVED));
            structureUnknown_ = true;
            continue;
        }
        const auto& interval = found->second;
        const bool approximate = interval.startKind == ledger::CycleIntervalStartKind::APPROXIMATION_ANCHOR;
        const std::optional<std::int64_t> anchor =
            approximate ? std::optional<std::int64_t>(interval.startEpochDay) : std::nullopt;
        switch (cycle.pricingVenue) {
        case HoldingPricingVenue::OTC: {
            const auto outcome = FundDailyProfitReport::navProjection(cycle, interval, in_.windowFromEpochDay,
                                                                      in_.windowToEpochDay, fundTransactions_,
                                                                      in_.navDays, in_.navByDay, in_.leadingAnchorNav);
            auto folded = FundDailyProfitReport::fold(
                outcome,
                [&](const std::vector<holdings::DailyCycleProjection>& projections) -> Contribution {
                    return FundDailyProfitReport::anchorAware({.cycleId = cycle.id,
                                                               .active = active,
                                                               .projections = projections,
                                                               .pricingKind = DailyProfitPricingKind::NAV},
                                                              interval);
                },
                [&](const std::string& reason) -> Contribution {
                    return UnknownDaysContribution{.cycleId = cycle.id,
                                                   .active = active,
                                                   .days = FundDailyProfitReport::intervalDays(interval, in_.navDays,
                                                                                               in_.windowFromEpochDay,
                                                                                               in_.windowToEpochDay),
                                                   .reasonCode = reason};
                });
            std::visit([&](auto& c) { c.cycleId = key; }, folded);
            contributions_.push_back(std::move(folded));
            break;
        }
        case HoldingPricingVenue::UNKNOWN:
            contributions_.emplace_back(
                UnknownDaysContribution{.cycleId = key,
                                        .active = active,
                                        .days = FundDailyProfitReport::intervalDays(
                                            interval, windowDays_, in_.windowFromEpochDay, in_.windowToEpochDay),
                                        .reasonCode = std::string(UnknownReasons::VENUE_UNKNOWN),
                                        .approximate = approximate,
                                        .anchorEpochDay = anchor});
            structureUnknown_ = true;
            break;
        case HoldingPricingVenue::EXCHANGE: {
            std::vector<FundTransaction> own;
            for (const auto& t : fundTransactions_)
                if (t.positionCycleId == cycle.id)
                    own.push_back(t);
            const auto adaptation = LegacyListedFundAdapter::adapt(cycle, own, in_.closeDays, instrument_);
            const auto take = [&](const StockPositionCycle& stockCycle, const std::vector<StockTransaction>& facts) {
                auto copy = stockCycle;
                copy.id = key;
                closeCycles_.push_back(std::move(copy));
                adaptedKeys_.insert(key);
                for (auto fact : facts) {
                    fact.positionCycleId = key;
                    closeFacts_.push_back(std::move(fact));
                }
            };
            if (const auto* compatible = std::get_if<LegacyListedFundAdapter::Compatible>(&adaptation)) {
                take(compatible->stockCycle, compatible->stockTransactions);
            } else {
                const auto& unknown = std::get<LegacyListedFundAdapter::Unknown>(adaptation);
                if (unknown.provableCycle)
                    take(*unknown.provableCycle, unknown.provableTransactions);
                tails_.push_back({key, unknown.affectedFromEpochDay, unknown.reasonCode});
                structureUnknown_ = true;
            }
            break;
        }
        }
    }
}

void ListedReportBuilder::contributeClosePricedCycles()
{
    // The adapted records come first, then the stock ledger's own under their prefixed keys.
    for (auto cycle : stockCycles_) {
        cycle.id = "stock:" + cycle.id;
        cycle.secid = instrument_;
        closeCycles_.push_back(std::move(cycle));
    }
    for (auto fact : stockFacts_) {
        fact.secid = instrument_;
        fact.positionCycleId = "stock:" + fact.positionCycleId;
        closeFacts_.push_back(std::move(fact));
    }

    std::map<std::string, CycleInterval> intervals;
    std::set<std::string> failed;
    for (const auto& outcome : StockCycleIntervalResolver::resolveWallet(in_.walletId, closeCycles_, closeFacts_)) {
        if (const auto* resolved = std::get_if<StockCycleIntervalResolver::Resolved>(&outcome)) {
            if (resolved->interval.secid == instrument_)
                intervals.insert_or_assign(resolved->interval.cycleId, resolved->interval);
        } else {
            for (const auto& id : std::get<StockCycleIntervalResolver::Failed>(outcome).cycleIds)
                failed.insert(id);
        }
    }

    for (const auto& cycle : closeCycles_) {
        const auto found = intervals.find(cycle.id);
        if (found != intervals.end()) {
            contributions_.push_back(stockBlock(cycle, found->second));
        } else if (failed.contains(cycle.id) || adaptedKeys_.contains(cycle.id)) {
            contributions_.emplace_back(
                wholeWindowUnknown(cycle.id, cycle.isActive(), UnknownReasons::CYCLE_INTERVAL_UNRESOLVED));
            structureUnknown_ = true;
        }
    }

    for (const auto& tail : tails_) {
        UnknownDaysContribution unknown{.cycleId = tail.key, .active = false, .reasonCode = tail.reasonCode};
        for (std::int64_t d : windowDays_)
            if (d >= tail.affectedFromEpochDay)
                unknown.days.push_back(d);
        contributions_.emplace_back(std::move(unknown));
    }
}

Contribution ListedReportBuilder::stockBlock(const StockPositionCycle& cycle, const CycleInterval& interval) const
{
    const auto facts = FundDailyProfitReport::factsOf(closeFacts_, cycle.id);
    const bool approximate = interval.startKind == ledger::stock::StartKind::APPROXIMATION_ANCHOR;
    const std::optional<std::int64_t> anchor =
        approximate ? std::optional<std::int64_t>(interval.startEpochDay) : std::nullopt;
    const bool active = cycle.isActive();

    std::int64_t from = std::max(interval.startEpochDay, in_.windowFromEpochDay);
    const std::int64_t to = std::min(in_.windowToEpochDay, interval.endEpochDay.value_or(in_.windowToEpochDay));
    ProjectedContribution projected{.cycleId = cycle.id,
                                    .active = active,
                                    .pricingKind = DailyProfitPricingKind::CLOSE,
                                    .approximate = approximate,
                                    .anchorEpochDay = anchor};
    if (from > to)
        return projected;
    if (approximate && interval.startEpochDay >= in_.windowFromEpochDay && !in_.closeDays.empty())
        from = std::max(from, *std::min_element(in_.closeDays.begin(), in_.closeDays.end()));

    std::vector<std::int64_t> days;
    for (std::int64_t d : in_.closeDays)
        if (from <= d && d <= to)
            days.push_back(d);
    days = sortedUnique(std::move(days));
    std::map<std::int64_t, double> closes;
    for (std::int64_t d : days)
        if (const auto it = in_.closeByDay.find(d); it != in_.closeByDay.end())
            closes.emplace(d, it->second);

    // The close of the latest close day before the first day; of equal days the first met.
    std::optional<std::int64_t> priorDay;
    std::optional<double> priorClose;
    for (std::int64_t d : in_.closeDays) {
        if (d >= from || (priorDay && d <= *priorDay))
            continue;
        if (const auto it = in_.closeByDay.find(d); it != in_.closeByDay.end()) {
            priorDay = d;
            priorClose = it->second;
        }
    }
    if (!priorDay)
        priorClose = in_.leadingAnchorClose;

    const auto unknown = [&](std::string_view reason) -> Contribution {
        return UnknownDaysContribution{
            .cycleId = cycle.id,
            .active = active,
            .days = FundDailyProfitReport::intervalDays(interval, days, in_.windowFromEpochDay, in_.windowToEpochDay),
            .reasonCode = std::string(reason)};
    };
    const bool needsNormalizer = std::any_of(facts.begin(), facts.end(), [](const StockTransaction& f) {
        return !f.isDeleted() && f.priceBasis == ledger::stock::StockPriceBasis::RAW_EXECUTION && f.price.has_value();
    });
    if (needsNormalizer && !in_.normalizeExecutionPrice)
        return unknown(UnknownReasons::NORMALIZATION_MISSING);

    const bool fresh = from == interval.startEpochDay && !approximate;
    auto projections = runOrdinary([&] {
        return ledger::stock::StockLedgerProjector::project(
            cycle, facts, closes, [this](std::int64_t day, double raw) { return normalize(day, raw); }, priorClose,
            fresh, cycle.id);
    });
    if (!projections)
        return unknown(UnknownReasons::LEDGER_FACT_INVALID);
    projected.projections = std::move(*projections);
    return projected;
}

// The over-the-counter part on the cash basis (its cash dividends added), the close-priced cycles
// on the forward-adjusted basis of the closes, where a cash dividend is already inside the price
// change: it is not added again.
LifetimeOutcome ListedReportBuilder::listedLifetime() const
{
    const LifetimeOutcome unknown{.profit = std::nullopt, .complete = false};
    if (structureUnknown_)
        return unknown;

    double total = 0.0;
    std::vector<FundPositionCycle> otc;
    for (const auto& c : fundCycles_)
        if (!c.isDeleted() && c.pricingVenue == HoldingPricingVenue::OTC)
            otc.push_back(c);
    if (!otc.empty()) {
        std::optional<std::int64_t> lastNavDay;
        std::optional<double> lastNav;
        if (!in_.navDays.empty()) {
            lastNavDay = *std::max_element(in_.navDays.begin(), in_.navDays.end());
            if (const auto it = in_.navByDay.find(*lastNavDay); it != in_.navByDay.end())
                lastNav = it->second;
        }
        const auto summary = FundLifetimeReturnCalculator::shared().forNavFund(in_.walletId, otc.front().fundCode, otc,
                                                                               fundTransactions_, lastNav, lastNavDay);
        if (!summary.lifetimeComplete || !summary.lifetimeTotalProfit)
            return unknown;
        total = *summary.lifetimeTotalProfit;
    }

    std::optional<double> latestClose;
    if (!in_.closeDays.empty())
        if (const auto it = in_.closeByDay.find(*std::max_element(in_.closeDays.begin(), in_.closeDays.end()));
            it != in_.closeByDay.end())
            latestClose = it->second;

    for (const auto& cycle : closeCycles_) {
        if (cycle.isDeleted())
            continue;
        const auto facts = FundDailyProfitReport::factsOf(closeFacts_, cycle.id);
        const auto terminal = ledger::stock::StockPositionMetrics::financialTerminal(
            cycle, facts, [this](std::int64_t day, double raw) { return normalize(day, raw); });
        if (!terminal)
            return unknown;
        total += terminal->realizedSpread;
        if (terminal->remainingShares > ledger::kShareEpsilon) {
            if (!cycle.isActive())
                return unknown;
            if (!latestClose || !std::isfinite(*latestClose) || *latestClose <= 0.0)
                return unknown;
            total += *latestClose * terminal->remainingShares - terminal->remainingCostAmount;
        }
    }
    return {.profit = ledger::LedgerRounding::money(total), .complete = true};
}

std::map<std::int64_t, double> ListedReportBuilder::closeChangeRates() const
{
    std::map<std::int64_t, double> rates;
    std::optional<double> previous;
    if (in_.leadingAnchorClose && *in_.leadingAnchorClose > 0.0)
        previous = in_.leadingAnchorClose;
    for (std::int64_t d : sortedUnique(in_.closeDays)) {
        const auto it = in_.closeByDay.find(d);
        if (it == in_.closeByDay.end())
            continue;
        if (previous && *previous > 0.0)
            rates.emplace(d, (it->second / *previous - 1.0) * 100.0);
        previous = it->second;
    }
    return rates;
}

Report ListedReportBuilder::build()
{
    selectRecords();
    contributeFundCycles();
    contributeClosePricedCycles();
    const bool closePriced = std::any_of(contributions_.begin(), contributions_.end(), [](const Contribution& c) {
        const auto* p = std::get_if<ProjectedContribution>(&c);
        return p && p->pricingKind == DailyProfitPricingKind::CLOSE;
    });
    const auto lifetime = listedLifetime();
    return FundDailyProfitReport::assemble(
        in_.walletId, instrument_, in_.windowFromEpochDay, in_.windowToEpochDay, contributions_, fundTransactions_,
        stockFacts_, in_.navByDay, in_.dailyReturnByDay, in_.closeByDay, closeChangeRates(),
        closePriced ? DailyProfitPricingKind::CLOSE : DailyProfitPricingKind::NAV,
        &FundDailyProfitReport::fundTransactionId, &FundDailyProfitReport::stockTransactionId, lifetime.profit,
        lifetime.complete, std::nullopt);
}

} // namespace

std::optional<std::string> FundDailyProfitReport::normalizeListedInstrumentId(std::string_view rawId)
{
    const std::string trimmed = common::trimUnicodeWhiteSpace(rawId);
    std::string code;
    bool prefixed = false;
    if (quotes::isDecimalDigits(trimmed, 6)) {
        code = trimmed;
    } else if (quotes::characterCount(trimmed) == 8 && (trimmed[0] == '0' || trimmed[0] == '1') && trimmed[1] == '.' &&
               quotes::isDecimalDigits(std::string_view(trimmed).substr(2), 6)) {
        code = trimmed.substr(2);
        prefixed = true;
    } else {
        return std::nullopt;
    }

    const auto startsWithAny = [&](std::initializer_list<std::string_view> prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&](std::string_view p) { return std::string_view(code).starts_with(p); });
    };
    char market = 0;
    if (code.starts_with("519"))
        return std::nullopt;
    if (startsWithAny({"50", "51", "52", "56", "58"}))
        market = '1';
    else if (startsWithAny({"15", "16", "18"}))
        market = '0';
    else
        return std::nullopt;
    if (prefixed && trimmed[0] != market)
        return std::nullopt;
    return std::string(1, market) + "." + code;
}

FundDailyProfitReport::Report FundDailyProfitReport::forListedFund(const ListedFundInput& input) const
{
    return ListedReportBuilder(input).build();
}

} // namespace lkx::performance
