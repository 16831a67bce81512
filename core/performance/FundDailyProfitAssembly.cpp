#include "core/performance/FundDailyProfitReport.h"

#include <algorithm>
#include <set>

namespace lkx::performance {

namespace {

using Report = FundDailyProfitReport::Report;
using Row = FundDailyProfitReport::Row;
using Contribution = FundDailyProfitReport::Contribution;
using ProjectedContribution = FundDailyProfitReport::ProjectedContribution;
using UnknownDaysContribution = FundDailyProfitReport::UnknownDaysContribution;
using holdings::DailyCycleProjection;

std::optional<double> valueOf(const std::map<std::int64_t, double>& byDay, std::int64_t day)
{
    const auto it = byDay.find(day);
    if (it == byDay.end())
        return std::nullopt;
    return it->second;
}

void appendOnce(std::vector<std::string>& list, const std::string& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// What the contributions hold on one day, in contribution order.
struct DayBucket {
    // (contribution index, its first projection of the day)
    std::vector<std::pair<std::size_t, const DailyCycleProjection*>> projected{};
    std::vector<std::size_t> unknown{};
    std::vector<std::string> factIds{};
};

} // namespace

const std::string& contributionCycleId(const Contribution& c)
{
    return std::visit([](const auto& v) -> const std::string& { return v.cycleId; }, c);
}

bool contributionActive(const Contribution& c)
{
    return std::visit([](const auto& v) { return v.active; }, c);
}

bool contributionApproximate(const Contribution& c)
{
    return std::visit([](const auto& v) { return v.approximate; }, c);
}

std::optional<std::int64_t> contributionAnchorEpochDay(const Contribution& c)
{
    return std::visit([](const auto& v) { return v.anchorEpochDay; }, c);
}

Report FundDailyProfitReport::assemble(
    const std::string& scopeWalletId, const std::string& instrumentId, std::int64_t windowFromEpochDay,
    std::int64_t windowToEpochDay, const std::vector<Contribution>& contributions,
    const std::vector<ledger::FundTransaction>& fundTransactions,
    const std::vector<ledger::stock::StockTransaction>& stockTransactions,
    const std::map<std::int64_t, double>& navByDay, const std::map<std::int64_t, double>& dailyReturnByDay,
    const std::map<std::int64_t, double>& closeByDay, const std::map<std::int64_t, double>& closeChangeRateByDay,
    DailyProfitPricingKind pricingKind, const FundFactId& fundFactIdOf, const StockFactId& stockFactIdOf,
    std::optional<double> lifetimeProfit, bool lifetimeComplete,
    const std::optional<FundLifetimeReturnSummary>& lifetimeSummary)
{
    // The day set, ascending, each day once.
    std::vector<std::int64_t> days;
    for (const auto& c : contributions) {
        if (const auto* p = std::get_if<ProjectedContribution>(&c))
            for (const auto& projection : p->projections)
                days.push_back(projection.epochDay);
        else
            for (std::int64_t d : std::get<UnknownDaysContribution>(c).days)
                days.push_back(d);
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

    // Every projection, unknown day and fact is placed in its day's bucket once, so the cost grows
    // with their number and not with days times cycles.
    std::vector<DayBucket> buckets(days.size());
    const auto bucketOf = [&](std::int64_t day) -> DayBucket* {
        const auto it = std::lower_bound(days.begin(), days.end(), day);
        if (it == days.end() || *it != day)
            return nullptr;
        return &buckets[static_cast<std::size_t>(it - days.begin())];
    };
    for (std::size_t i = 0; i < contributions.size(); ++i) {
        if (const auto* p = std::get_if<ProjectedContribution>(&contributions[i])) {
            for (const auto& projection : p->projections) {
                auto& entries = bucketOf(projection.epochDay)->projected;
                // A second projection of the same day in one contribution is ignored.
                if (entries.empty() || entries.back().first != i)
                    entries.emplace_back(i, &projection);
            }
        } else {
            for (std::int64_t d : std::get<UnknownDaysContribution>(contributions[i]).days) {
                auto& entries = bucketOf(d)->unknown;
                if (entries.empty() || entries.back() != i)
                    entries.push_back(i);
            }
        }
    }
    for (const auto& t : fundTransactions) {
        if (t.isDeleted())
            continue;
        if (t.navDate)
            if (auto* bucket = bucketOf(*t.navDate))
                bucket->factIds.push_back(fundFactIdOf(t));
        if (t.exDividendDate)
            if (auto* bucket = bucketOf(*t.exDividendDate))
                bucket->factIds.push_back(fundFactIdOf(t));
    }
    for (const auto& f : stockTransactions)
        if (!f.isDeleted())
            if (auto* bucket = bucketOf(f.tradeDate))
                bucket->factIds.push_back(stockFactIdOf(f));

    Report report;
    report.scopeWalletId = scopeWalletId;
    report.instrumentId = instrumentId;
    report.pricingKind = pricingKind;
    report.windowFromEpochDay = windowFromEpochDay;
    report.windowToEpochDay = windowToEpochDay;
    double knownProfit = 0.0;
    std::int32_t knownDays = 0;
    std::int32_t unknownDays = 0;

    for (std::size_t k = 0; k < days.size(); ++k) {
        const std::int64_t d = days[k];
        if (d < windowFromEpochDay || d > windowToEpochDay)
            continue;
        const DayBucket& bucket = buckets[k];
        Row row;
        row.epochDay = d;

        std::set<std::string> reasons;
        for (std::size_t i : bucket.unknown)
            reasons.insert(std::get<UnknownDaysContribution>(contributions[i]).reasonCode);
        bool closePriced = false;
        double shares = 0.0;
        double profit = 0.0;
        double dividend = 0.0;
        for (const auto& [i, projection] : bucket.projected) {
            if (!projection->todayProfit)
                reasons.insert(std::string(UnknownReasons::MISSING_PRIOR_ANCHOR));
            closePriced = closePriced || std::get<ProjectedContribution>(contributions[i]).pricingKind ==
                                             DailyProfitPricingKind::CLOSE;
            shares += projection->effectiveShares;
            dividend += projection->dividendAdjustment;
            row.dividendAdjustmentCarried = row.dividendAdjustmentCarried || projection->dividendAdjustmentCarried;
        }
        if (!bucket.projected.empty())
            row.effectiveShares = shares;
        if (reasons.empty()) {
            for (const auto& entry : bucket.projected)
                profit += *entry.second->todayProfit;
            row.todayProfit = profit;
            knownProfit += profit;
            ++knownDays;
        } else {
            ++unknownDays;
        }

        if (closePriced)
            row.pricingKind = DailyProfitPricingKind::CLOSE;
        else if (!bucket.projected.empty())
            row.pricingKind = DailyProfitPricingKind::NAV;
        else
            row.pricingKind = pricingKind;
        if (row.pricingKind == DailyProfitPricingKind::NAV) {
            row.pricingValue = valueOf(navByDay, d);
            row.dailyChangeRate = valueOf(dailyReturnByDay, d);
        } else {
            row.pricingValue = valueOf(closeByDay, d);
            row.dailyChangeRate = valueOf(closeChangeRateByDay, d);
        }

        for (const auto& entry : bucket.projected)
            appendOnce(row.relatedCycleIds, contributionCycleId(contributions[entry.first]));
        for (std::size_t i : bucket.unknown)
            appendOnce(row.relatedCycleIds, contributionCycleId(contributions[i]));
        row.dividendAdjustment = dividend;
        for (const auto& id : bucket.factIds)
            appendOnce(row.relatedTransactionIds, id);
        row.unknownReasons.assign(reasons.begin(), reasons.end());
        report.rows.push_back(std::move(row));
    }
    std::reverse(report.rows.begin(), report.rows.end());

    Approximation& approximation = report.approximation;
    std::set<std::int64_t> anchors;
    for (const auto& c : contributions) {
        if (!contributionApproximate(c))
            continue;
        ++approximation.approximateCycleCount;
        if (const auto anchor = contributionAnchorEpochDay(c))
            anchors.insert(*anchor);
        approximation.canCompleteOpening = approximation.canCompleteOpening || contributionActive(c);
    }
    if (anchors.size() == 1)
        approximation.singleAnchorEpochDay = *anchors.begin();

    report.summary = {.knownProfit = knownProfit,
                      .knownDayCount = knownDays,
                      .unknownDayCount = unknownDays,
                      .isProfitComplete = unknownDays == 0};
    report.lifetimeProfit = lifetimeProfit;
    report.lifetimeComplete = lifetimeComplete;
    report.lifetimeSummary = lifetimeSummary;
    return report;
}

} // namespace lkx::performance
