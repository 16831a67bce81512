#include "app/models/RegularInvestmentPlanDO.h"
#include "app/services/ledger/FundLedgerViews.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "marketdata/infrastructure/WorkerPool.h"

#include <condition_variable>
#include <mutex>

namespace larkspur::services {
namespace {

using namespace testing;
using models::testing::uuid;
namespace md = lkx::marketdata::model;
using Venue = models::FundPricingVenue;

constexpr std::int64_t kDay = kLedgerToday - 30;

md::ListedFundTypeResolution listed(md::ListedFundType type)
{
    return md::ListedFundTypeResolution::Resolved{.type = type};
}

// Cycles of fund 50 in account 1: ids, stored venue texts and the purchase each holds.
struct CycleSpec {
    std::int64_t n;
    std::string venueRaw;
    std::optional<std::int64_t> openingDate = kDay;
    std::optional<std::string> buyNavSource{}; // a purchase on kDay - n with this NAV source
    bool closed = false;
};

void arrange(FundLedgerScenario& f, const std::vector<CycleSpec>& cycles)
{
    f.context().upsert(models::testing::fund(50, 1));
    std::vector<models::FundTransaction> facts;
    for (const auto& spec : cycles) {
        auto c = FundLedgerScenario::cycleRow(spec.n, 50);
        c.pricingVenueRaw = spec.venueRaw;
        c.openingDate = spec.openingDate;
        if (spec.closed) {
            c.closeReasonRaw = "CLEARED";
            c.closedAt = kLedgerNowMs - spec.n * 86'400'000;
        }
        f.context().upsert(c);
        if (spec.buyNavSource)
            facts.push_back(FundLedgerScenario::buy(100 + spec.n, spec.n, 10, kDay - spec.n, *spec.buyNavSource));
    }
    f.store(facts);
}

std::vector<std::string> venuesOf(FundLedgerScenario& f, const std::vector<std::int64_t>& cycles)
{
    std::vector<std::string> out;
    for (auto n : cycles)
        out.push_back(f.adapter().cycle(uuid(n))->pricingVenueRaw);
    return out;
}

TEST(FundLedgerVenues, ConvergenceFollowsTheListingTypeAndTheFacts)
{
    struct Case {
        const char* name;
        md::ListedFundType type;
        std::vector<CycleSpec> cycles;
        bool converged;
        std::vector<std::string> venues;
        std::vector<RebuildCall> tasks;
    };
    const std::vector<Case> cases{
        {"ordinary fund already over the counter",
         md::ListedFundType::OTHER,
         {{5, "OTC"}, {6, "OTC"}},
         false,
         {"OTC", "OTC"},
         {}},
        {"ETF",
         md::ListedFundType::PURE_ETF,
         {{5, "OTC", kDay - 3}, {6, "UNKNOWN", kDay - 9}},
         true,
         {"EXCHANGE", "EXCHANGE"},
         {{uuid(1), "000001", kDay - 9, kLedgerToday}}},
        {"LOF with an official-NAV purchase",
         md::ListedFundType::LOF,
         {{5, "EXCHANGE", kDay, "OFFICIAL_NAV"}, {6, "UNKNOWN", kDay, "USER_CONFIRMED"}},
         true,
         {"OTC", "UNKNOWN"},
         {{uuid(1), "000001", kDay, kLedgerToday}}},
        {"ordinary fund with listed cycles",
         md::ListedFundType::OTHER,
         {{5, "EXCHANGE"}, {6, "EXCHANGE"}, {7, "otc", std::nullopt, "USER_CONFIRMED"}},
         true,
         {"EXCHANGE", "EXCHANGE", "OTC"},
         {{uuid(1), "000001", kDay - 7, kLedgerToday}}},
        {"no start day", md::ListedFundType::OTHER, {{5, "UNKNOWN", std::nullopt}}, false, {"UNKNOWN"}, {}},
        {"money fund", md::ListedFundType::MONEY_WEALTH, {{5, "UNKNOWN"}}, false, {"UNKNOWN"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FundLedgerScenario f;
        arrange(f, c.cycles);
        std::vector<std::string> asked;
        f.hooks.venueTypeResolver = [&](const std::string& code) {
            asked.push_back(code);
            return std::optional(listed(c.type));
        };
        EXPECT_EQ(f.service().convergeVenueIfNeeded(uuid(50)), c.converged);
        EXPECT_EQ(asked, std::vector<std::string>{"000001"});
        f.reopen();
        std::vector<std::int64_t> ids;
        for (const auto& spec : c.cycles)
            ids.push_back(spec.n);
        EXPECT_EQ(venuesOf(f, ids), c.venues);
        EXPECT_EQ(f.persisted, c.tasks);
        EXPECT_EQ(f.notices.dataChanges, c.converged ? 1 : 0);
        EXPECT_EQ(f.rebuildRuns.size(), c.converged ? 1U : 0U);
        // A second run finds nothing left to do.
        EXPECT_FALSE(f.service().convergeVenueIfNeeded(uuid(50)));
    }
}

TEST(FundLedgerVenues, ConvergenceLogsContradictionsAndFailedTasks)
{
    FundLedgerScenario f;
    arrange(f, {{5, "EXCHANGE"}, {6, "EXCHANGE"}, {7, "UNKNOWN"}});
    f.hooks.venueTypeResolver = [](const std::string&) { return std::optional(listed(md::ListedFundType::OTHER)); };
    f.hooks.venueRebuildTaskPersister = [](const std::string&, const std::string&, std::int64_t, std::int64_t) {
        throw std::runtime_error("disk full");
    };
    EXPECT_FALSE(f.service().convergeVenueIfNeeded(uuid(50)));
    const std::vector<std::string> expected{
        "📸 渠道收敛：1 个普通基金存在场内渠道周期 2 个，保持不写定待人工核对",
        "❌ 渠道收敛重建任务落盘失败: disk full"};
    EXPECT_EQ(f.errors, expected);
    f.reopen();
    EXPECT_EQ(venuesOf(f, {7}), std::vector<std::string>{"UNKNOWN"}) << "no venue without its rebuild task";
    EXPECT_TRUE(f.rebuildRuns.empty());
}

TEST(FundLedgerVenues, ManyFundsResolveTheirListingTypesAtOnce)
{
    lkx::marketdata::infrastructure::WorkerPool pool(4);
    std::mutex mutex;
    std::condition_variable allIn;
    int inside = 0;
    // Every call waits until four are in flight at the same time: only a parallel run finishes.
    const decltype(FundLedgerHooks::venueTypeResolver) resolver = [&](const std::string& code) {
        std::unique_lock lock(mutex);
        ++inside;
        allIn.notify_all();
        allIn.wait(lock, [&] { return inside >= 4; });
        if (code == "000004")
            throw std::runtime_error("offline");
        return std::optional(listed(md::ListedFundType::PURE_ETF));
    };
    const auto answers =
        FundLedgerService::resolveVenueTypes({"000001", "000002", "000003", "000004", "000001"}, resolver, {}, pool);
    ASSERT_EQ(answers.size(), 4U);
    EXPECT_EQ(answers.at("000001"), listed(md::ListedFundType::PURE_ETF));
    EXPECT_EQ(answers.at("000004"), std::nullopt) << "a failed listing is no answer";

    FundLedgerScenario f;
    arrange(f, {{5, "UNKNOWN"}});
    EXPECT_EQ(f.service().fundCodesOf({uuid(50), uuid(404), uuid(50)}), std::vector<std::string>{"000001"});
    EXPECT_TRUE(f.service().convergeVenueIfNeeded(uuid(50), answers));
    EXPECT_EQ(venuesOf(f, {5}), std::vector<std::string>{"EXCHANGE"});
}

TEST(FundLedgerVenues, ConfirmingLetsTheFactsWinInOneCommit)
{
    FundLedgerScenario f;
    arrange(f, {{5, "UNKNOWN", kDay, "OFFICIAL_NAV"}, {6, "UNKNOWN", kDay - 4}, {7, "OTC"}});
    std::vector<std::string> venuesWhenTaskStored;
    f.hooks.venueRebuildTaskPersister = [&](const std::string& w, const std::string& c, std::int64_t from,
                                            std::int64_t through) {
        venuesWhenTaskStored = venuesOf(f, {5, 6});
        f.persisted.push_back({w, c, from, through});
    };
    f.service().confirmVenueCycles(uuid(50), {FundLedgerRules::upperId(uuid(5)), uuid(6), uuid(404)}, Venue::EXCHANGE);
    f.reopen();
    EXPECT_EQ(venuesOf(f, {5, 6, 7}), (std::vector<std::string>{"OTC", "EXCHANGE", "OTC"}));
    EXPECT_TRUE(f.adapter().cycle(uuid(5))->syncDirty);
    EXPECT_FALSE(f.adapter().cycle(uuid(7))->syncDirty);
    // The earliest start of the chosen cycles: cycle 6 opened on kDay - 4.
    EXPECT_EQ(f.persisted, (std::vector<RebuildCall>{{uuid(1), "000001", kDay - 4, kLedgerToday}}));
    EXPECT_EQ(venuesWhenTaskStored, (std::vector<std::string>{"UNKNOWN", "UNKNOWN"})) << "the task comes first";
    EXPECT_EQ(f.rebuildRuns, std::vector<std::string>{uuid(1)});
    EXPECT_EQ(f.notices.dataChanges, 1);

    // Writing the venue a cycle already has writes nothing, yet the rebuild still runs.
    f.service().confirmVenueCycles(uuid(50), {uuid(7)}, Venue::OTC);
    EXPECT_FALSE(f.adapter().cycle(uuid(7))->syncDirty);
    EXPECT_EQ(f.notices.dataChanges, 2);
}

TEST(FundLedgerVenues, ChangesAreRefusedByEvidenceAndRunningPlans)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> cycles;
        Venue venue;
        const char* planStatus; // of a plan on account 1, fund code "000001"; nullptr: none
        std::string failure;
    };
    const std::vector<Case> cases{
        {"evidence agrees", {5, 6}, Venue::OTC, nullptr, ""},
        {"evidence disagrees",
         {5, 6},
         Venue::EXCHANGE,
         nullptr,
         "FUND_PRICING_VENUE_LOCKED_BY_EVIDENCE：周期已被官方净值事实锁定为场外（OTC），不能改为其他渠道：" +
             FundLedgerRules::upperId(uuid(5))},
        {"an active plan",
         {6},
         Venue::OTC,
         "ACTIVE",
         "FUND_PRICING_VENUE_LOCKED_BY_RI_PLAN：该基金存在进行中的定投计划，渠道不能变更；请先终止定投计划：" +
             FundLedgerRules::upperId(uuid(6))},
        {"a paused plan", {6}, Venue::OTC, "PAUSED", "FUND_PRICING_VENUE_LOCKED_BY_RI_PLAN："},
        {"an ended plan", {6}, Venue::OTC, "ENDED", ""},
        {"a plan never locks a closed cycle", {7}, Venue::OTC, "ACTIVE", ""},
        {"no cycle of the fund", {404}, Venue::OTC, nullptr, "未选择任何周期"},
        {"a cycle without a start day",
         {8},
         Venue::OTC,
         nullptr,
         "无法确定该持仓的收益重算起点：缺少建仓日期或交易记录。请先在持仓详情补全建仓日期，再设置购买渠道"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FundLedgerScenario f;
        arrange(f, {{5, "UNKNOWN", kDay, "OFFICIAL_NAV"},
                    {6, "EXCHANGE"},
                    {7, "EXCHANGE", kDay - 200, std::nullopt, true},
                    {8, "UNKNOWN", std::nullopt}});
        if (c.planStatus) {
            models::RegularInvestmentPlanDO plan{.id = uuid(900), .walletId = uuid(1), .fundCode = "000001"};
            plan.statusRaw = c.planStatus;
            plan.healthStatusRaw = "HEALTHY";
            f.context().upsert(plan);
            f.context().save();
        }
        std::vector<std::string> ids;
        for (auto n : c.cycles)
            ids.push_back(uuid(n));
        const auto before = venuesOf(f, {5, 6, 7, 8});
        const auto message = ledgerFailure([&] { f.service().changeVenueCycles(uuid(50), ids, c.venue); });
        f.reopen();
        if (c.failure.empty()) {
            EXPECT_EQ(message, "(no failure)");
            for (auto n : c.cycles)
                EXPECT_EQ(venuesOf(f, {n}), std::vector<std::string>{std::string(lkx::common::enumName(c.venue))});
            continue;
        }
        EXPECT_EQ(message.substr(0, c.failure.size()), c.failure);
        EXPECT_EQ(venuesOf(f, {5, 6, 7, 8}), before);
        EXPECT_EQ(f.notices.dataChanges, 0);
    }
    FundLedgerScenario f;
    EXPECT_EQ(ledgerFailure([&] { f.service().planVenueChange(uuid(404), {uuid(5)}); }),
              "基金持仓不存在：" + FundLedgerRules::upperId(uuid(404)));
}

TEST(FundLedgerVenues, SummaryRowsAndUnknownLists)
{
    FundLedgerScenario f;
    arrange(f, {{5, "EXCHANGE", kDay - 300, std::nullopt, true},
                {6, "otc", kDay - 100, "OFFICIAL_NAV"},
                {7, "UNKNOWN", kDay - 500, std::nullopt, true}});
    // Cycle 5 ended on day kDay - 250 by its sale, cycle 7 on kDay - 400.
    f.store({FundLedgerScenario::sell(81, 5, 100, kDay - 250), FundLedgerScenario::sell(82, 7, 100, kDay - 400)});
    auto other = FundLedgerScenario::cycleRow(9, 90);
    other.fundCode = "000090";
    other.pricingVenueRaw = "";
    auto deleted = FundLedgerScenario::cycleRow(10, 91);
    deleted.fundCode = "000091";
    deleted.pricingVenueRaw = "UNKNOWN";
    deleted.deletedAt = 1;
    f.context().upsert(other);
    f.context().upsert(deleted);
    f.context().save();

    const auto summary = f.service().fundVenueSummary(FundLedgerRules::upperId(uuid(50)));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->walletId, uuid(1));
    EXPECT_EQ(summary->fundCode, "000001");
    EXPECT_FALSE(summary->hasListedCapability);
    ASSERT_EQ(summary->rows.size(), 3U);
    EXPECT_EQ(summary->rows[0].cycleId, uuid(6));
    EXPECT_TRUE(summary->rows[0].isActive);
    EXPECT_EQ(summary->rows[0].venue, Venue::UNKNOWN) << "lower-case text names no venue";
    EXPECT_TRUE(summary->rows[0].lockedByEvidence);
    EXPECT_EQ(summary->rows[1].cycleId, uuid(7));
    EXPECT_EQ(summary->rows[2].cycleId, uuid(5));
    EXPECT_FALSE(summary->rows[2].lockedByEvidence);
    EXPECT_EQ(f.service().fundVenueSummary(uuid(404)), std::nullopt);

    EXPECT_EQ(f.service().unknownVenueFundCodes(uuid(1)), (std::vector<std::string>{"000001", "000090"}));
    EXPECT_EQ(f.service().fundIdsWithUnknownVenue(), (std::vector<std::string>{uuid(50), uuid(90)}));
}

} // namespace
} // namespace larkspur::services
