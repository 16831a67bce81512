#pragma once

#include "core/common/Record.h"
#include "core/holdings/DailyCycleProjection.h"
#include "core/ledger/CycleFinancialIntervalResolver.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/stock/ExecutionPriceNormalizer.h"
#include "core/ledger/stock/StockCycleIntervalResolver.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"
#include "core/performance/FundLifetimeReturnCalculator.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lkx::performance {

// How a day of a daily-profit report is priced: the fund's official NAV or the exchange close.
LKX_ENUM(DailyProfitPricingKind, NAV, CLOSE)
// Every entry, listed by entry name.
inline constexpr std::array<DailyProfitPricingKind, 2> kDailyProfitPricingKindsByName{DailyProfitPricingKind::CLOSE,
                                                                                      DailyProfitPricingKind::NAV};

// The day-by-day profit of one fund held in one account, over a window of days: an
// over-the-counter fund priced by its NAV (forNavFund), or an exchange-listed fund held in the fund
// ledger, the stock ledger or both, priced by its close (forListedFund). Every position cycle
// contributes its own days; a day on which any cycle's profit cannot be known is unknown as a
// whole and carries the reasons. Stateless; never fails for bad data.
class FundDailyProfitReport {
  public:
    using DailyCycleProjection = holdings::DailyCycleProjection;
    using ExecutionPriceNormalizer = ledger::stock::ExecutionPriceNormalizer;

    // Why a day's profit is unknown. A listed-fund report also carries the legacy adapter's own
    // codes ("LEGACY_..."), so the reasons of a row are an open set of texts.
    struct UnknownReasons {
        static constexpr std::string_view MISSING_PRIOR_ANCHOR = "MISSING_PRIOR_ANCHOR";
        static constexpr std::string_view VENUE_UNKNOWN = "VENUE_UNKNOWN";
        static constexpr std::string_view NORMALIZATION_MISSING = "NORMALIZATION_MISSING";
        static constexpr std::string_view CYCLE_INTERVAL_UNRESOLVED = "CYCLE_INTERVAL_UNRESOLVED";
        static constexpr std::string_view LEDGER_FACT_INVALID = "LEDGER_FACT_INVALID";
    };

    struct Row {
        std::int64_t epochDay = 0;
        DailyProfitPricingKind pricingKind = DailyProfitPricingKind::NAV;
        // The NAV or the close of the day, by the row's pricing kind.
        std::optional<double> pricingValue{};
        std::optional<double> dailyChangeRate{};
        // Absent when no cycle has a projection on the day.
        std::optional<double> effectiveShares{};
        // Absent when the day is unknown.
        std::optional<double> todayProfit{};
        double dividendAdjustment = 0.0;
        bool dividendAdjustmentCarried = false;
        std::vector<std::string> relatedTransactionIds{};
        std::vector<std::string> relatedCycleIds{};
        // A set: sorted, each reason once. Empty for a known day.
        std::vector<std::string> unknownReasons{};

        bool hasRelatedFacts() const { return !relatedTransactionIds.empty(); }

        static constexpr std::string_view kTypeName = "Row";
        static constexpr auto fields()
        {
            using common::field;
            using R = Row;
            return lkx::common::FieldList{field("epochDay", &R::epochDay),
                                          field("pricingKind", &R::pricingKind),
                                          field("pricingValue", &R::pricingValue),
                                          field("dailyChangeRate", &R::dailyChangeRate),
                                          field("effectiveShares", &R::effectiveShares),
                                          field("todayProfit", &R::todayProfit),
                                          field("dividendAdjustment", &R::dividendAdjustment),
                                          field("dividendAdjustmentCarried", &R::dividendAdjustmentCarried),
                                          field("relatedTransactionIds", &R::relatedTransactionIds),
                                          field("relatedCycleIds", &R::relatedCycleIds),
                                          field("unknownReasons", &R::unknownReasons)};
        }
        LKX_RECORD(Row)
    };

    struct Summary {
        double knownProfit = 0.0;
        std::int32_t knownDayCount = 0;
        std::int32_t unknownDayCount = 0;
        bool isProfitComplete = true;

        static constexpr std::string_view kTypeName = "Summary";
        static constexpr auto fields()
        {
            using common::field;
            using R = Summary;
            return lkx::common::FieldList{
                field("knownProfit", &R::knownProfit), field("knownDayCount", &R::knownDayCount),
                field("unknownDayCount", &R::unknownDayCount), field("isProfitComplete", &R::isProfitComplete)};
        }
        LKX_RECORD(Summary)
    };

    // How far the report rests on openings set by approximation.
    struct Approximation {
        std::int32_t approximateCycleCount = 0;
        std::optional<std::int64_t> singleAnchorEpochDay{};
        // An approximate cycle is still open, so the user can still complete its opening.
        bool canCompleteOpening = false;

        static constexpr std::string_view kTypeName = "Approximation";
        static constexpr auto fields()
        {
            using common::field;
            using R = Approximation;
            return lkx::common::FieldList{field("approximateCycleCount", &R::approximateCycleCount),
                                          field("singleAnchorEpochDay", &R::singleAnchorEpochDay),
                                          field("canCompleteOpening", &R::canCompleteOpening)};
        }
        LKX_RECORD(Approximation)
    };

    struct Report {
        std::string scopeWalletId{};
        std::string instrumentId{};
        DailyProfitPricingKind pricingKind = DailyProfitPricingKind::NAV;
        std::int64_t windowFromEpochDay = 0;
        std::int64_t windowToEpochDay = 0;
        // Newest day first.
        std::vector<Row> rows{};
        Summary summary{};
        std::optional<double> lifetimeProfit{};
        bool lifetimeComplete = false;
        Approximation approximation{};
        // Over-the-counter funds only.
        std::optional<FundLifetimeReturnSummary> lifetimeSummary{};

        static constexpr std::string_view kTypeName = "Report";
        static constexpr auto fields()
        {
            using common::field;
            using R = Report;
            return lkx::common::FieldList{field("scopeWalletId", &R::scopeWalletId),
                                          field("instrumentId", &R::instrumentId),
                                          field("pricingKind", &R::pricingKind),
                                          field("windowFromEpochDay", &R::windowFromEpochDay),
                                          field("windowToEpochDay", &R::windowToEpochDay),
                                          field("rows", &R::rows),
                                          field("summary", &R::summary),
                                          field("lifetimeProfit", &R::lifetimeProfit),
                                          field("lifetimeComplete", &R::lifetimeComplete),
                                          field("approximation", &R::approximation),
                                          field("lifetimeSummary", &R::lifetimeSummary)};
        }
        LKX_RECORD(Report)
    };

    struct NavFundInput {
        std::string walletId{};
        std::string fundCode{};
        std::int64_t windowFromEpochDay = 0;
        std::int64_t windowToEpochDay = 0;
        std::vector<ledger::FundPositionCycle> cycles{};
        std::vector<ledger::FundTransaction> transactions{};
        // Any order, repeats allowed.
        std::vector<std::int64_t> navDays{};
        std::map<std::int64_t, double> navByDay{};
        std::map<std::int64_t, double> dailyReturnByDay{};
        // The NAV before the first NAV day.
        std::optional<double> leadingAnchorNav{};
        // The NAV the holding is valued at for the lifetime figures; else the last NAV day's.
        std::optional<double> latestNav{};

        static constexpr std::string_view kTypeName = "NavFundInput";
        static constexpr auto fields()
        {
            using common::field;
            using R = NavFundInput;
            return lkx::common::FieldList{field("walletId", &R::walletId),
                                          field("fundCode", &R::fundCode),
                                          field("windowFromEpochDay", &R::windowFromEpochDay),
                                          field("windowToEpochDay", &R::windowToEpochDay),
                                          field("cycles", &R::cycles),
                                          field("transactions", &R::transactions),
                                          field("navDays", &R::navDays),
                                          field("navByDay", &R::navByDay),
                                          field("dailyReturnByDay", &R::dailyReturnByDay),
                                          field("leadingAnchorNav", &R::leadingAnchorNav),
                                          field("latestNav", &R::latestNav)};
        }
        LKX_RECORD(NavFundInput)
    };

    struct ListedFundInput {
        std::string walletId{};
        // Normally in secid form; normalised again before use.
        std::string normalizedInstrumentId{};
        std::int64_t windowFromEpochDay = 0;
        std::int64_t windowToEpochDay = 0;
        std::vector<ledger::FundPositionCycle> fundCycles{};
        std::vector<ledger::FundTransaction> fundTransactions{};
        std::vector<ledger::stock::StockPositionCycle> stockCycles{};
        std::vector<ledger::stock::StockTransaction> stockTransactions{};
        std::vector<std::int64_t> closeDays{};
        // On the forward-adjusted basis the normaliser restates raw execution prices onto.
        std::map<std::int64_t, double> closeByDay{};
        std::optional<double> leadingAnchorClose{};
        // Empty when the app has none for the instrument. A function has no value to compare or
        // print, so it is left out of the field list.
        ExecutionPriceNormalizer normalizeExecutionPrice{};
        std::vector<std::int64_t> navDays{};
        std::map<std::int64_t, double> navByDay{};
        std::map<std::int64_t, double> dailyReturnByDay{};
        std::optional<double> leadingAnchorNav{};

        static constexpr std::string_view kTypeName = "ListedFundInput";
        static constexpr auto fields()
        {
            using common::field;
            using R = ListedFundInput;
            return lkx::common::FieldList{field("walletId", &R::walletId),
                                          field("normalizedInstrumentId", &R::normalizedInstrumentId),
                                          field("windowFromEpochDay", &R::windowFromEpochDay),
                                          field("windowToEpochDay", &R::windowToEpochDay),
                                          field("fundCycles", &R::fundCycles),
                                          field("fundTransactions", &R::fundTransactions),
                                          field("stockCycles", &R::stockCycles),
                                          field("stockTransactions", &R::stockTransactions),
                                          field("closeDays", &R::closeDays),
                                          field("closeByDay", &R::closeByDay),
                                          field("leadingAnchorClose", &R::leadingAnchorClose),
                                          field("navDays", &R::navDays),
                                          field("navByDay", &R::navByDay),
                                          field("dailyReturnByDay", &R::dailyReturnByDay),
                                          field("leadingAnchorNav", &R::leadingAnchorNav)};
        }
        LKX_RECORD(ListedFundInput)
    };

    // What one position cycle contributes: its projected days, or the days on which it makes the
    // profit unknown with the reason. cycleId is the cycle's id in NAV reports and "fund:" or
    // "stock:" and the id in listed-fund reports.
    struct ProjectedContribution {
        std::string cycleId{};
        bool active = false;
        std::vector<DailyCycleProjection> projections{};
        DailyProfitPricingKind pricingKind = DailyProfitPricingKind::NAV;
        bool approximate = false;
        std::optional<std::int64_t> anchorEpochDay{};

        static constexpr std::string_view kTypeName = "Projected";
        static constexpr auto fields()
        {
            using common::field;
            using R = ProjectedContribution;
            return lkx::common::FieldList{
                field("cycleId", &R::cycleId),         field("active", &R::active),
                field("projections", &R::projections), field("pricingKind", &R::pricingKind),
                field("approximate", &R::approximate), field("anchorEpochDay", &R::anchorEpochDay)};
        }
        LKX_RECORD(ProjectedContribution)
    };

    struct UnknownDaysContribution {
        std::string cycleId{};
        bool active = false;
        std::vector<std::int64_t> days{};
        std::string reasonCode{};
        bool approximate = false;
        std::optional<std::int64_t> anchorEpochDay{};

        static constexpr std::string_view kTypeName = "UnknownDays";
        static constexpr auto fields()
        {
            using common::field;
            using R = UnknownDaysContribution;
            return lkx::common::FieldList{field("cycleId", &R::cycleId),
                                          field("active", &R::active),
                                          field("days", &R::days),
                                          field("reasonCode", &R::reasonCode),
                                          field("approximate", &R::approximate),
                                          field("anchorEpochDay", &R::anchorEpochDay)};
        }
        LKX_RECORD(UnknownDaysContribution)
    };

    using Contribution = std::variant<ProjectedContribution, UnknownDaysContribution>;

    struct ProjectedOutcome {
        std::vector<DailyCycleProjection> projections{};
    };
    struct FailedOutcome {
        std::string reasonCode{};
    };
    using ProjectionOutcome = std::variant<ProjectedOutcome, FailedOutcome>;

    struct LifetimeOutcome {
        std::optional<double> profit{};
        bool complete = false;

        static constexpr std::string_view kTypeName = "LifetimeOutcome";
        static constexpr auto fields()
        {
            using common::field;
            return lkx::common::FieldList{field("profit", &LifetimeOutcome::profit),
                                          field("complete", &LifetimeOutcome::complete)};
        }
        LKX_RECORD(LifetimeOutcome)
    };

    using FundFactId = std::function<std::string(const ledger::FundTransaction&)>;
    using StockFactId = std::function<std::string(const ledger::stock::StockTransaction&)>;

    static const FundDailyProfitReport& shared();

    Report forNavFund(const NavFundInput& input) const;
    Report forListedFund(const ListedFundInput& input) const;

    // ---- the steps both reports share ----------------------------------------------------

    // Merges the cycles' contributions into one row per day of the window, newest first, with
    // the window's summary and approximation note; the lifetime figures are carried as given.
    static Report
    assemble(const std::string& scopeWalletId, const std::string& instrumentId, std::int64_t windowFromEpochDay,
             std::int64_t windowToEpochDay, const std::vector<Contribution>& contributions,
             const std::vector<ledger::FundTransaction>& fundTransactions,
             const std::vector<ledger::stock::StockTransaction>& stockTransactions,
             const std::map<std::int64_t, double>& navByDay, const std::map<std::int64_t, double>& dailyReturnByDay,
             const std::map<std::int64_t, double>& closeByDay,
             const std::map<std::int64_t, double>& closeChangeRateByDay, DailyProfitPricingKind pricingKind,
             const FundFactId& fundFactIdOf, const StockFactId& stockFactIdOf, std::optional<double> lifetimeProfit,
             bool lifetimeComplete, const std::optional<FundLifetimeReturnSummary>& lifetimeSummary);

    // The resolved intervals of the fund's cycles by cycle id; cycles the resolver fails on have none.
    static std::map<std::string, ledger::CycleFinancialInterval>
    resolveFundIntervals(const std::string& walletId, const std::string& fundCode,
                         const std::vector<ledger::FundPositionCycle>& cycles,
                         const std::vector<ledger::FundTransaction>& transactions);

    // One cycle projected by NAV over its interval inside the window; a ledger that cannot be
    // replayed gives Failed with LEDGER_FACT_INVALID.
    static ProjectionOutcome
    navProjection(const ledger::FundPositionCycle& cycle, const ledger::CycleFinancialInterval& interval,
                  std::int64_t windowFrom, std::int64_t windowTo,
                  const std::vector<ledger::FundTransaction>& transactions, const std::vector<std::int64_t>& navDays,
                  const std::map<std::int64_t, double>& navByDay, std::optional<double> leadingAnchorNav);

    static Contribution fold(const ProjectionOutcome& outcome,
                             const std::function<Contribution(const std::vector<DailyCycleProjection>&)>& projected,
                             const std::function<Contribution(const std::string&)>& failed);

    // Marks the contribution of a cycle that starts at an approximation anchor.
    static ProjectedContribution anchorAware(ProjectedContribution contribution,
                                             const ledger::CycleFinancialInterval& interval);

    // The days of the list inside both the interval and the window, in list order, repeats kept.
    static std::vector<std::int64_t> intervalDays(const ledger::CycleFinancialInterval& interval,
                                                  const std::vector<std::int64_t>& days, std::int64_t windowFrom,
                                                  std::int64_t windowTo);
    static std::vector<std::int64_t> intervalDays(const ledger::stock::CycleInterval& interval,
                                                  const std::vector<std::int64_t>& days, std::int64_t windowFrom,
                                                  std::int64_t windowTo);

    // The facts of one cycle, deleted ones kept.
    static std::vector<ledger::stock::StockTransaction>
    factsOf(const std::vector<ledger::stock::StockTransaction>& facts, const std::string& cycleId);

    // The secid of a listed fund ("1.510300", "0.159915") from a bare or market-prefixed code;
    // absent for a code that is not one of a listed fund.
    static std::optional<std::string> normalizeListedInstrumentId(std::string_view rawId);

    static std::string fundTransactionId(const ledger::FundTransaction& transaction);
    static std::string stockTransactionId(const ledger::stock::StockTransaction& fact);
};

// The properties every contribution has, whichever its kind.
const std::string& contributionCycleId(const FundDailyProfitReport::Contribution& contribution);
bool contributionActive(const FundDailyProfitReport::Contribution& contribution);
bool contributionApproximate(const FundDailyProfitReport::Contribution& contribution);
std::optional<std::int64_t> contributionAnchorEpochDay(const FundDailyProfitReport::Contribution& contribution);

} // namespace lkx::performance
