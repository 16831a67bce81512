#include "marketdata/bridge/FundDetailPayloads.h"
#include "marketdata/bridge/FundPayloads.h"
#include "marketdata/bridge/HoldingImportPayloads.h"
#include "marketdata/bridge/MarketPayloads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lkx::marketdata::bridge {
namespace {

using model::Instant;
using model::LocalDate;

model::FundAssetProfile profile()
{
    return {.code = "000001",
            .typeLabel = "混合型-偏股",
            .typeCode = "002",
            .indexCode = std::nullopt,
            .stockPercent = 80.5,
            .bondPercent = 10.0,
            .cashPercent = 9.5,
            .netAsset = 12.3,
            .allocationQuarter = "2024-03-31",
            .fetchedAtEpochMs = 1'716'000'000'000,
            .source = model::FundAssetProfileSource::PINGZHONGDATA};
}

TEST(FundPayloads, QuoteDaysInstantsAndEnumsBecomeNumbersAndNames)
{
    model::FundQuote bare{.code = "000001", .isEstimated = true};
    const auto flat = toPayload(bare);
    EXPECT_FALSE(flat.navEpochDay);
    EXPECT_FALSE(flat.estimateTimeMillis);
    EXPECT_FALSE(flat.estimateSource);
    EXPECT_TRUE(flat.isEstimated);

    struct Case {
        LocalDate date;
        std::int64_t epochDay;
    } days[] = {
        {*LocalDate::of(1970, 1, 1), 0}, {*LocalDate::of(1969, 12, 31), -1}, {*LocalDate::of(2024, 5, 20), 19'863}};
    for (const auto& d : days) {
        model::FundQuote q{.code = "000001", .navDate = d.date};
        EXPECT_EQ(toPayload(q).navEpochDay, d.epochDay) << d.date;
    }

    model::FundQuote full{.code = "000001",
                          .estimateTime = Instant::ofEpochMilli(-1'500),
                          .estimateSource = model::FundEstimateSource::ASSOCIATED_INDEX};
    EXPECT_EQ(toPayload(full).estimateTimeMillis, -1'500);
    EXPECT_EQ(toPayload(full).estimateSource, "ASSOCIATED_INDEX");
}

TEST(FundPayloads, ResultPayloadCodeComesFromTheQuoteOrTheCaller)
{
    const model::FundQuoteFetchResult failed(std::nullopt, model::FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt,
                                             17, "HK_FUND_NAV_UNAVAILABLE");
    const auto flat = toPayload(failed);
    EXPECT_EQ(flat.code, "");
    EXPECT_FALSE(flat.quote);
    EXPECT_EQ(flat.state, "FAILED_NO_CACHE");
    EXPECT_EQ(flat.fetchedAtEpochMillis, 17);
    EXPECT_EQ(flat.lastAttemptErrorCode, "HK_FUND_NAV_UNAVAILABLE");
    EXPECT_EQ(toPayload(failed, " 000001").code, " 000001");

    const auto fresh = model::FundQuoteFetchResult::fresh({.code = "000001", .unitNAV = 1.5}, "EAST_MONEY", 5);
    EXPECT_EQ(toPayload(fresh).code, "000001");
    EXPECT_EQ(toPayload(fresh).state, "FRESH");
    EXPECT_EQ(toPayload(fresh).provider, "EAST_MONEY");
}

TEST(FundPayloads, AssetProfileOutcomesByVariant)
{
    using Outcome = model::FundAssetProfileOutcome;
    const auto profilePayload = toPayload(profile());
    EXPECT_EQ(profilePayload.source, "PINGZHONGDATA");
    EXPECT_EQ(profilePayload.stockPercent, 80.5);

    struct Case {
        Outcome outcome;
        FundAssetProfileOutcomePayload expected;
    } cases[] = {
        {Outcome::Fresh{profile()}, {.status = "fresh", .profile = profilePayload}},
        {Outcome::Stale{profile()}, {.status = "stale", .profile = profilePayload}},
        {Outcome::Missing{}, {.status = "missing"}},
        {Outcome::Error{"资产配置抓取失败，冷却中"}, {.status = "error", .errorMessage = "资产配置抓取失败，冷却中"}},
        {Outcome::Error{std::nullopt}, {.status = "error"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toPayload(c.outcome), c.expected) << c.outcome;
}

TEST(FundPayloads, CapabilityKeepsUnknownSourcesAbsent)
{
    const model::HkFundCapabilityResult result{.code = "968012",
                                               .isCandidate = true,
                                               .identity = model::HkFundIdentityState::CANDIDATE_UNVERIFIED,
                                               .currency = model::HkFundCurrency::HKD,
                                               .currencyCapability = model::HkFundCurrencyCapability::UNKNOWN,
                                               .foundDateEpochDay = -10,
                                               .cacheState = model::HkFundCapabilityCacheState::STALE,
                                               .currencySource = model::HkFundSource::DANJUAN};
    const auto flat = toPayload(result);
    EXPECT_EQ(flat.identity, "CANDIDATE_UNVERIFIED");
    EXPECT_EQ(flat.currency, "HKD");
    EXPECT_EQ(flat.currencyCapability, "UNKNOWN");
    EXPECT_EQ(flat.cacheState, "STALE");
    EXPECT_EQ(flat.foundDateEpochDay, -10);
    EXPECT_FALSE(flat.identitySource);
    EXPECT_EQ(flat.currencySource, "DANJUAN");
}

TEST(FundPayloads, SearchHitsLinkedEtfsAndObservations)
{
    EXPECT_EQ(toPayload(model::SearchResult::of(model::HoldingKind::INDEX, "000300", "沪深300")),
              (SearchResultPayload{.id = "index_000300", .kind = "INDEX", .code = "000300", .name = "沪深300"}));
    EXPECT_EQ(toPayload(model::LinkedEtf{.code = "510300"}), (LinkedEtfPayload{.code = "510300"}));
    const model::FundReferenceObservation observation{.code = "000001",
                                                      .basis = performance::ReferenceBasis::LINKED_ETF,
                                                      .referenceNAV = 1.2,
                                                      .referenceChangeRate = -0.5,
                                                      .dataEpochDay = 19'863,
                                                      .referenceCode = "510300",
                                                      .fetchState = performance::ValuationFetchState::STALE_CACHE};
    const auto flat = toPayload(observation);
    EXPECT_EQ(flat.basis, "LINKED_ETF");
    EXPECT_EQ(flat.fetchState, "STALE_CACHE");
    EXPECT_EQ(flat.referenceCode, "510300");
    EXPECT_FALSE(flat.quoteTimeMillis);
}

TEST(PayloadEquality, DoublesCompareByBitPatternAndHashAgrees)
{
    const FundQuotePayload a{.code = "000001", .unitNAV = std::numeric_limits<double>::quiet_NaN()};
    const FundQuotePayload b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<FundQuotePayload>{}(a), std::hash<FundQuotePayload>{}(b));

    const NavPointPayload zero{.epochDay = 1, .nav = 0.0};
    const NavPointPayload negativeZero{.epochDay = 1, .nav = -0.0};
    EXPECT_NE(zero, negativeZero);
    EXPECT_NE(NavPointPayload{.epochDay = std::nullopt}, NavPointPayload{.epochDay = 0});
    EXPECT_EQ(toPayload(model::NavPoint{.nav = 1.0}), toPayload(model::NavPoint{.nav = 1.0}));
    EXPECT_EQ(zero.toString(), "NavPointPayload(epochDay=1, nav=0.0, dailyReturn=null)");
}

TEST(DetailPayloads, DetailWithoutAllocationAndEmptyLists)
{
    const model::FundDetail detail{.code = "000001", .navTrend = {{.date = std::nullopt, .nav = 1.5}}};
    const auto flat = toPayload(detail);
    EXPECT_FALSE(flat.assetAllocation);
    EXPECT_TRUE(flat.scaleTrend.empty());
    EXPECT_TRUE(flat.fundManagers.empty());
    EXPECT_TRUE(flat.rateInSimilar.empty());
    ASSERT_EQ(flat.navTrend.size(), 1u);
    EXPECT_FALSE(flat.navTrend[0].epochDay);
    EXPECT_EQ(flat.navTrend[0].nav, 1.5);

    model::FundDetail rich = detail;
    rich.assetAllocation = model::AssetAllocation{.stockRatio = 90.0, .quarter = "2024Q1"};
    rich.rateInSimilar = {{.date = LocalDate::ofEpochDay(5), .rank = 3, .total = 100}};
    rich.fundManagers = {{.name = "张三", .workTime = "5年"}};
    rich.scaleTrend = {{.quarter = "2024-03-31", .scale = 12.5, .mom = "-3.2%"}};
    const auto richFlat = toPayload(rich);
    EXPECT_EQ(richFlat.assetAllocation, (AssetAllocationPayload{.stockRatio = 90.0, .quarter = "2024Q1"}));
    EXPECT_EQ(richFlat.rateInSimilar, (std::vector<RankPointPayload>{{.epochDay = 5, .rank = 3, .total = 100}}));
    EXPECT_EQ(richFlat.fundManagers[0].workTime, "5年");
    EXPECT_EQ(richFlat.scaleTrend[0].mom, "-3.2%");
}

TEST(DetailPayloads, NavRangeCarriesItsProofAsDaysAndNames)
{
    const model::NavPoint anchor{.date = LocalDate::ofEpochDay(99), .nav = 1.1, .dailyReturn = 0.2};
    model::NavHistoryRangeResult range{.code = "000001",
                                       .points = {{.date = LocalDate::ofEpochDay(100), .nav = 1.2}},
                                       .requestedFrom = LocalDate::ofEpochDay(100),
                                       .requestedTo = std::nullopt,
                                       .completeFrom = LocalDate::ofEpochDay(100),
                                       .completeThrough = LocalDate::ofEpochDay(100),
                                       .isAuthoritativeComplete = true,
                                       .source = std::nullopt,
                                       .fetchedAtMs = 42,
                                       .anchorPoint = anchor,
                                       .anchorStatus = model::NavAnchorStatus::PRESENT};
    auto flat = toPayload(range);
    EXPECT_EQ(flat.requestedFromEpochDay, 100);
    EXPECT_FALSE(flat.requestedToEpochDay);
    EXPECT_FALSE(flat.sourceName);
    EXPECT_EQ(flat.fetchedAtMs, 42);
    EXPECT_EQ(flat.anchorPoint, toPayload(anchor));
    EXPECT_EQ(flat.anchorStatus, "PRESENT");
    range.source = model::NavHistorySource::LSJZ_PAGINATED;
    EXPECT_EQ(toPayload(range).sourceName, "LSJZ_PAGINATED");
}

TEST(DetailPayloads, HoldingsKeepTheirOwnFieldOrders)
{
    const model::FundHoldings holdings{
        .fundCode = "110022",
        .reportQuarter = "2024Q1",
        .stockPosition = 91.2,
        .stocks = {{.code = "600519", .market = "1", .name = "贵州茅台", .weight = 9.8}}};
    const auto flat = toPayload(holdings);
    EXPECT_EQ(flat.stocks, (std::vector<FundHoldingPayload>{{"600519", "1", "贵州茅台", 9.8}}));
    EXPECT_EQ(toPayload(model::HoldingQuote{.name = "贵州茅台", .code = "600519", .market = "1", .weight = 9.8}),
              (HoldingQuotePayload{"贵州茅台", "600519", "1", 9.8, std::nullopt}));
}

TEST(DetailPayloads, FeeScheduleGoesToPayloadAndBackUnchanged)
{
    const ledger::FeeSchedule schedule{
        .fundCode = "000001",
        .purchaseFeeRate = 0.15,
        .purchaseSourceFeeRate = std::nullopt,
        .purchaseRules = {{.minAmount = 0.0, .maxAmount = 1e6, .sourcePercent = 1.5, .discountedPercent = 0.15},
                          {.minAmount = 1e6, .fixedFee = 1000.0}},
        .redemptionRules = {{.minHoldingDays = 0, .maxHoldingDays = 7, .percent = 1.5},
                            {.minHoldingDays = 730, .percent = 0.0}}};
    const auto flat = toPayload(schedule);
    EXPECT_FALSE(flat.redemptionRules[1].maxHoldingDays);
    EXPECT_FALSE(flat.purchaseSourceFeeRate);
    EXPECT_EQ(toDomain(flat), schedule);

    const auto unavailable = ledger::FeeScheduleFetchResult::unavailable("000001", 1);
    const auto flatResult = toPayload(unavailable);
    EXPECT_EQ(flatResult.cacheState, "UNAVAILABLE");
    EXPECT_EQ(flatResult.schedule.fundCode, "000001");
    EXPECT_TRUE(flatResult.schedule.purchaseRules.empty());
    EXPECT_EQ(flatResult.providerVersion, 1);
}

TEST(MarketPayloads, StockQuoteGoesToPayloadAndBack)
{
    model::StockQuote bare{.secid = "1.600000"};
    const auto flat = toPayload(bare);
    EXPECT_FALSE(flat.market);
    EXPECT_FALSE(flat.quoteTimeMillis);
    EXPECT_EQ(toDomain(flat), bare);

    const model::StockQuote full{.secid = "0.000001",
                                 .name = "平安银行",
                                 .latest = 10.5,
                                 .changeRate = -1.25,
                                 .volume = 1e6,
                                 .outer = 3.0,
                                 .market = 0,
                                 .quoteTime = Instant::ofEpochMilli(1'716'170'400'123)};
    const auto fullFlat = toPayload(full);
    EXPECT_EQ(fullFlat.market, 0);
    EXPECT_EQ(fullFlat.quoteTimeMillis, 1'716'170'400'123);
    EXPECT_EQ(toDomain(fullFlat), full);
}

TEST(MarketPayloads, TrendPeriodsTravelAsStorageTexts)
{
    struct Case {
        model::TrendPeriod period;
        const char* text;
    } cases[] = {{model::TrendPeriod::INTRADAY, "intraday"},
                 {model::TrendPeriod::DAY_K, "dayK"},
                 {model::TrendPeriod::WEEK_K, "weekK"},
                 {model::TrendPeriod::MONTH_K, "monthK"}};
    for (const auto& c : cases) {
        EXPECT_EQ(toPayload(model::TrendData{.secid = "1.000001", .period = c.period}).period, c.text);
        EXPECT_EQ(trendPeriodOfStorageText(c.text), c.period);
    }
    for (const char* wrong : {"DayK", "INTRADAY", " dayK", "", "yearK"})
        EXPECT_FALSE(trendPeriodOfStorageText(wrong)) << wrong;

    const auto trend = toPayload(model::TrendData{
        .secid = "1.000001", .period = model::TrendPeriod::DAY_K, .items = {{.time = std::nullopt, .close = 3.1}}});
    ASSERT_EQ(trend.items.size(), 1u);
    EXPECT_FALSE(trend.items[0].timeMillis);
    EXPECT_EQ(trend.items[0].close, 3.1);
    EXPECT_TRUE(toPayload(model::TrendData{.secid = "x"}).items.empty());
}

TEST(MarketPayloads, MarketRecordsAreFieldCopies)
{
    EXPECT_EQ(toPayload(model::MarketStats{}), (MarketStatsPayload{0, 0, 0}));
    EXPECT_EQ(toPayload(model::LimitPoolStats{.count = 31, .date = "20240520"}),
              (LimitPoolStatsPayload{31, "20240520"}));
    EXPECT_EQ(toPayload(model::NorthBoundInfo{.shNetIn = 1.5}), (NorthBoundInfoPayload{1.5, std::nullopt}));
    EXPECT_EQ(toPayload(model::RateQuote{.code = "USDCNY", .name = "美元", .price = 7.1, .quoteTimeEpochMs = 9}),
              (RateQuotePayload{"USDCNY", "美元", 7.1, std::nullopt, 9}));
    EXPECT_EQ(toPayload(model::SectorQuote{.code = "BK0475", .name = "银行", .changeRate = 0.5}),
              (SectorQuotePayload{"BK0475", "银行", 0.5}));
    EXPECT_EQ(toPayload(model::SectorFundFlow{.code = "BK0475", .name = "银行"}),
              (SectorFundFlowPayload{"BK0475", "银行", std::nullopt}));
}

TEST(HoldingImportPayloads, DraftSpreadsFieldsAndResolutionConvertsHits)
{
    using holdingimport::HoldingImportConfidence;
    holdingimport::HoldingImportDraft draft;
    draft.pageType = holdingimport::HoldingScreenshotPageType::SINGLE_HOLDING_DETAIL;
    draft.assetCode = {.value = "000001", .confidence = HoldingImportConfidence::VERIFIED};
    draft.shares = {.value = "1000.50", .confidence = HoldingImportConfidence::REVIEW};
    draft.profile = "eastmoney";
    const auto flat = toPayload(draft);
    EXPECT_EQ(flat.pageType, "SINGLE_HOLDING_DETAIL");
    EXPECT_EQ(flat.assetCode, "000001");
    EXPECT_EQ(flat.assetCodeConfidence, "VERIFIED");
    EXPECT_FALSE(flat.assetName);
    EXPECT_EQ(flat.assetNameConfidence, "MISSING");
    EXPECT_EQ(flat.sharesConfidence, "REVIEW");
    EXPECT_EQ(flat.profile, "eastmoney");
    EXPECT_TRUE(flat.canReview);

    for (const char* shares : {"0", "-1", "abc"}) {
        draft.shares.value = shares;
        EXPECT_FALSE(toPayload(draft).canReview) << shares;
    }

    const auto hit = model::SearchResult::of(model::HoldingKind::FUND, "000001", "华夏成长混合");
    const repository::HoldingImportResolution unique{.status = repository::HoldingImportResolutionStatus::UNIQUE,
                                                     .selected = hit,
                                                     .candidates = {hit},
                                                     .reason = "CODE_EXACT"};
    const auto resolved = toPayload(unique);
    EXPECT_EQ(resolved.status, "UNIQUE");
    EXPECT_EQ(resolved.selected, toPayload(hit));
    EXPECT_EQ(resolved.candidates, (std::vector<SearchResultPayload>{toPayload(hit)}));
    EXPECT_EQ(resolved.reason, "CODE_EXACT");
}

TEST(HoldingImportPayloads, ParseChecksLinesInOrderThenTheImageSize)
{
    const std::string range = "OCR bounds must be normalized to 0..1";
    const std::string inverted = "OCR bounds must not be inverted";
    const std::string confidence = "OCR confidence must be in 0..1";
    const std::string size = "OCR image dimensions must be positive";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const HoldingImportOcrLinePayload good{"持有份额 10", 0, 0, 1, 1, std::nullopt};
    const auto with = [&](double l, double t, double r, double b, std::optional<double> c) {
        return HoldingImportOcrLinePayload{"x", l, t, r, b, c};
    };
    struct Case {
        const char* what;
        std::int32_t width;
        std::vector<HoldingImportOcrLinePayload> lines;
        std::string expected;
    };
    const Case cases[] = {
        {"edges, zero width and confidences 0 and 1", 10, {good, with(0.5, 0, 0.5, 1, 0.0), with(0, 0, 1, 1, 1.0)}, ""},
        {"no lines", 10, {}, ""},
        {"confidence above 1", 10, {with(0, 0, 1, 1, 1.0000001)}, confidence},
        {"confidence below 0", 10, {with(0, 0, 1, 1, -0.1)}, confidence},
        {"confidence not a number", 10, {with(0, 0, 1, 1, nan)}, confidence},
        {"inverted", 10, {with(0.6, 0, 0.4, 1, std::nullopt)}, inverted},
        {"out of range though inverted too", 10, {with(1.5, 0, 0.4, 1, std::nullopt)}, range},
        {"bound not a number", 10, {with(0, nan, 1, 1, std::nullopt)}, range},
        {"first bad line decides", 10, {good, with(0, 0, 1, 1, 2.0), with(2, 0, 1, 1, std::nullopt)}, confidence},
        {"zero width image", 0, {good}, size},
        {"lines before the image size", 0, {with(0.6, 0, 0.4, 1, std::nullopt)}, inverted},
    };
    for (const auto& c : cases) {
        std::string failure;
        try {
            (void)parseHoldingImportPayload(c.width, 20, c.lines);
        } catch (const std::invalid_argument& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.expected) << c.what;
    }
}

TEST(HoldingImportPayloads, ParseAnswersTheParsedDraftFlat)
{
    const auto row = [](std::string text, double y) {
        return HoldingImportOcrLinePayload{std::move(text), 0.05, y, 0.6, y + 0.03, 0.98};
    };
    const auto flat = parseHoldingImportPayload(
        1080, 2340, {row("京东金融", 0.02), row("示例成长混合（123456）", 0.1), row("持有份额 １,２００.５０", 0.3)});
    EXPECT_EQ(flat, (HoldingImportDraftPayload{.pageType = "SINGLE_HOLDING_DETAIL",
                                               .assetName = "示例成长混合",
                                               .assetNameConfidence = "VERIFIED",
                                               .assetCode = "123456",
                                               .assetCodeConfidence = "VERIFIED",
                                               .shares = "1200.50",
                                               .sharesConfidence = "VERIFIED",
                                               .unitCost = std::nullopt,
                                               .unitCostConfidence = "MISSING",
                                               .profile = "jd_finance",
                                               .canReview = true}));
    EXPECT_EQ(parseHoldingImportPayload(1, 1, {}), (HoldingImportDraftPayload{.pageType = "UNSUPPORTED",
                                                                              .assetNameConfidence = "MISSING",
                                                                              .assetCodeConfidence = "MISSING",
                                                                              .sharesConfidence = "MISSING",
                                                                              .unitCostConfidence = "MISSING",
                                                                              .profile = "generic",
                                                                              .canReview = false}));
}

} // namespace
} // namespace lkx::marketdata::bridge
