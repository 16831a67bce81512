#include "StoreTestSupport.h"
#include "app/models/HoldingType.h"

#include <gtest/gtest.h>

using namespace larkspur::models;
using namespace larkspur::models::testing;

TEST(FundPositionCycleRow, PricingVenueReadsExactNamesAndWritesEntryNames)
{
    struct Case {
        std::string raw;
        FundPricingVenue venue;
    } cases[] = {{"UNKNOWN", FundPricingVenue::UNKNOWN},
                 {"OTC", FundPricingVenue::OTC},
                 {"EXCHANGE", FundPricingVenue::EXCHANGE},
                 {"exchange", FundPricingVenue::UNKNOWN},
                 {"", FundPricingVenue::UNKNOWN}};
    for (const auto& c : cases) {
        FundPositionCycle cycle{.pricingVenueRaw = c.raw};
        EXPECT_EQ(cycle.pricingVenue(), c.venue) << c.raw;
    }
    FundPositionCycle cycle;
    EXPECT_EQ(cycle.pricingVenueRaw, "UNKNOWN");
    cycle.setPricingVenue(FundPricingVenue::EXCHANGE);
    EXPECT_EQ(cycle.pricingVenueRaw, "EXCHANGE");
}

TEST(FundPositionCycleRow, OnlyLiveUndatedBaselineCyclesGetAnAnchorAndOnlyOnce)
{
    // 1,700,000,000,000 ms is 2023-11-15 06:13 in Beijing: China market day 19676.
    const auto base = FundPositionCycle{.openingTypeRaw = "EXISTING_HOLDING", .openedAt = 1'700'000'000'000};
    struct Case {
        const char* name;
        FundPositionCycle cycle;
        std::optional<std::int64_t> anchor;
    };
    auto with = [&](auto change) {
        auto c = base;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"existing", base, 19311},
        {"migrated", with([](auto& c) { c.openingTypeRaw = "MIGRATED"; }), 19311},
        {"opened at 0 takes the fallback", with([](auto& c) { c.openedAt = 0; }), 20000 - 365},
        {"opened before 1970 takes the fallback", with([](auto& c) { c.openedAt = -5; }), 20000 - 365},
        {"dated", with([](auto& c) { c.openingDate = 19000; }), std::nullopt},
        {"deleted", with([](auto& c) { c.deletedAt = 1; }), std::nullopt},
        {"first buy", with([](auto& c) { c.openingTypeRaw = "NONE"; }), std::nullopt},
        {"calibrated", with([](auto& c) { c.openingTypeRaw = "CALIBRATED"; }), std::nullopt},
        {"lower case", with([](auto& c) { c.openingTypeRaw = "migrated"; }), std::nullopt},
        {"anchored", with([](auto& c) { c.approximationStartEpochDay = 5; }), 5},
    };
    for (const auto& c : cases) {
        auto cycle = c.cycle;
        cycle.ensureApproximationAnchor(20000);
        EXPECT_EQ(cycle.approximationStartEpochDay, c.anchor) << c.name;
        cycle.ensureApproximationAnchor(30000);
        EXPECT_EQ(cycle.approximationStartEpochDay, c.anchor) << c.name << " (second call)";
    }
    EXPECT_EQ(FundPositionCycle::approximationAnchorEpochDay(0), std::nullopt);
    // 86,400,000 ms is 1970-01-02 08:00 in Beijing.
    EXPECT_EQ(FundPositionCycle::approximationAnchorEpochDay(86'400'000), 1 - 365);
}

TEST(FifoAllocationCoding, AbsentValuesLeaveTheirKeysOut)
{
    const FifoAllocationCodable bare{.sourceType = "BUY", .sourceId = "a", .shares = 1.5, .fee = 0};
    const std::string text = FifoAllocationCoding::encode({bare});
    EXPECT_EQ(text, R"([{"sourceType":"BUY","sourceId":"a","shares":1.5,"fee":0.0}])");
    EXPECT_EQ(FifoAllocationCoding::decode(text), std::vector{bare});

    const auto full = allocation("OPENING");
    EXPECT_EQ(FifoAllocationCoding::decode(FifoAllocationCoding::encode({full, bare})), (std::vector{full, bare}));
    EXPECT_EQ(FifoAllocationCoding::encode({}), "[]");
}

TEST(FifoAllocationCoding, DecodingNeedsTheFourRequiredKeysOfTheRightType)
{
    struct Case {
        const char* text;
        bool decodes;
    } cases[] = {
        {R"([{"sourceType":"BUY","sourceId":"a","shares":1,"fee":0,"feeRule":null}])", true},
        {R"([{"sourceType":"BUY","sourceId":"a","shares":1,"fee":0,"extra":[1,2]}])", true},
        {R"([{"sourceType":"BUY","sourceId":"a","shares":1}])", false},
        {R"([{"sourceType":"BUY","sourceId":"a","shares":"1","fee":0}])", false},
        {R"([{"sourceType":"BUY","shares":1,"fee":0}])", false},
        {R"([{"sourceType":"BUY","sourceId":"a","shares":1,"fee":0,"holdingDays":"3"}])", false},
        {R"([{"sourceType":"BUY","sourceId":"a","shares":1,"fee":0},{"fee":0}])", false},
        {R"({"sourceType":"BUY"})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        if (c.decodes)
            EXPECT_NO_THROW(FifoAllocationCoding::decode(c.text)) << c.text;
        else
            EXPECT_ANY_THROW(FifoAllocationCoding::decode(c.text)) << c.text;
    }
    const auto decoded =
        FifoAllocationCoding::decode(R"([{"sourceType":"BUY","sourceId":"a","shares":1,"fee":0,"feeRule":null}])");
    EXPECT_FALSE(decoded[0].feeRule);
    EXPECT_FALSE(decoded[0].holdingDays);
}

TEST(FifoAllocationCodable, AnAbsentHoldingDaysDiffersFromZero)
{
    auto a = allocation("BUY");
    auto b = a;
    a.holdingDays.reset();
    b.holdingDays = 0;
    EXPECT_NE(a, b);
}

TEST(AlertTypeTexts, EachTypeHasItsTitleUnitAndStartingThreshold)
{
    struct Case {
        const char* raw;
        const char* title;
        const char* unit;
        double threshold;
    } cases[] = {
        {"profit", "盈利提醒", "金额（元）", 500},
        {"loss", "亏损提醒", "金额（元）", 500},
        {"gainRate", "涨幅提醒", "百分比（%）", 3},
        {"lossRate", "跌幅提醒", "百分比（%）", 3},
        {"nav", "净值提醒", "净值/价格", 1},
        {"Profit", "提醒", "", 0},
        {"", "提醒", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlertTypeTexts::displayName(c.raw), c.title) << c.raw;
        EXPECT_EQ(AlertTypeTexts::unitHint(c.raw), c.unit) << c.raw;
        EXPECT_EQ(AlertTypeTexts::defaultThreshold(c.raw), c.threshold) << c.raw;
    }
    EXPECT_FALSE(lkx::common::enumFromName<AlertType>("Profit"));
    EXPECT_EQ(lkx::common::enumValues<AlertType>().size(), 5u);
}

TEST(HoldingType, RawStringsNamesAndColours)
{
    EXPECT_EQ(lkx::common::enumFromName<HoldingType>("fund"), HoldingType::fund);
    EXPECT_EQ(lkx::common::enumFromName<HoldingType>("index"), HoldingType::index);
    EXPECT_FALSE(lkx::common::enumFromName<HoldingType>("Fund"));
    EXPECT_EQ(HoldingTypeTexts::displayName(HoldingType::stock), "股票");
    EXPECT_EQ(HoldingTypeTexts::colorHex(HoldingType::fund), "#007AFF");
    EXPECT_EQ(HoldingTypeTexts::colorHex(HoldingType::stock), "#34C759");
    EXPECT_EQ(HoldingTypeTexts::colorHex(HoldingType::index), "#FF9500");
}

TEST(BackfillFailureIssues, JsonFormAndReading)
{
    HistoricalBackfillState state;
    state.setLastFailureIssues({});
    EXPECT_FALSE(state.lastFailureIssuesJSON) << "an empty list is an empty field, not []";

    const BackfillFailureIssue whole{.failureCode = "MIXED_ACCOUNT_UNSUPPORTED"};
    const BackfillFailureIssue fundIssue{.failureCode = "NAV_RANGE_INCOMPLETE",
                                         .target = BackfillFailureTarget{.assetType = "fund", .assetKey = "000001"}};
    state.setLastFailureIssues({whole, fundIssue});
    EXPECT_EQ(*state.lastFailureIssuesJSON,
              R"([{"failureCode":"MIXED_ACCOUNT_UNSUPPORTED"},)"
              R"({"failureCode":"NAV_RANGE_INCOMPLETE","target":{"assetType":"fund","assetKey":"000001"}}])");
    EXPECT_EQ(state.lastFailureIssues(), (std::vector{whole, fundIssue}));

    struct Case {
        const char* json;
        std::vector<BackfillFailureIssue> issues;
    } cases[] = {
        {"[]", {}},
        {R"([{"failureCode":"X","target":null}])", {{.failureCode = "X"}}},
        {R"([{"target":{"assetType":"stock","assetKey":"1.600000"},"failureCode":"X","other":1}])",
         {{.failureCode = "X", .target = BackfillFailureTarget{.assetType = "stock", .assetKey = "1.600000"}}}},
        {R"([{"failureCode":"X"},{"target":null}])", {}},
        {R"([{"failureCode":"X","target":{"assetType":"fund"}}])", {}},
        {R"({"failureCode":"X"})", {}},
        {"not json", {}},
    };
    for (const auto& c : cases) {
        state.lastFailureIssuesJSON = c.json;
        EXPECT_EQ(state.lastFailureIssues(), c.issues) << c.json;
    }
}

TEST(HistoricalBackfillStateRow, StockPriceCheckedThroughOnlyGrows)
{
    HistoricalBackfillState state;
    state.raiseStockPriceCheckedThrough(130);
    EXPECT_EQ(state.stockPriceCheckedThroughEpochDay, 130);
    state.stockPriceCheckedThroughEpochDay = 120;
    state.raiseStockPriceCheckedThrough(100);
    EXPECT_EQ(state.stockPriceCheckedThroughEpochDay, 120);
}

TEST(NaturalKeys, PlanIdInLowerCaseThenTheNumber)
{
    const std::string upper = "ABCDEF00-0000-4000-8000-00000000000A";
    EXPECT_EQ(RegularInvestmentScheduleRevisionDO::makeNaturalKey(upper, 12),
              "abcdef00-0000-4000-8000-00000000000a|12");
    EXPECT_EQ(RegularInvestmentPeriodDO::makeNaturalKey(uuid(3), 7), uuid(3) + "|7");
    EXPECT_EQ(revision(1, 3, 2).naturalKey, uuid(3) + "|2");
    EXPECT_EQ(LedgerRebuildTaskDO::makeDedupKey(upper, -1, 5, "ledger-rebuild"),
              "abcdef00-0000-4000-8000-00000000000a|-1|5|ledger-rebuild");
}

TEST(SnapshotKey, ScopeUpperCaseIdAndTheMarketDay)
{
    // Epoch day 20161 is 2025-03-14.
    EXPECT_EQ(PortfolioSnapshot::makeUniqueKey("all", std::nullopt, 20161), "all||2025-03-14");
    EXPECT_EQ(PortfolioSnapshot::makeUniqueKey("account", std::string("abcdef00-0000-4000-8000-00000000000a"), 20161),
              "account|ABCDEF00-0000-4000-8000-00000000000A|2025-03-14");
    EXPECT_EQ(PortfolioSnapshot::makeUniqueKey("all", std::nullopt, 0), "all||1970-01-01");
}

TEST(SnapshotRowCopy, KeepsTheFiguresOfTheMomentItWasTaken)
{
    auto model = snapshot(1, 1, 20161);
    const SnapshotRow row = SnapshotRow::from(model);
    model.totalAssets = 1;
    EXPECT_EQ(row.totalAssets, 10'000.5);
    EXPECT_EQ(row.uniqueKey, model.uniqueKey);
    EXPECT_EQ(row.qualityFlags, model.qualityFlags);
    EXPECT_FALSE(row.lifetimeComplete);
}
