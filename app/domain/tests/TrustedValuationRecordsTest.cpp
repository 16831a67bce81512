#include "app/domain/TrustedValuation.h"

#include <gtest/gtest.h>

namespace {

using namespace larkspur::domain;
using lkx::marketdata::bridge::TrustedValuationAssemblyResultPayload;
using lkx::marketdata::bridge::TrustedValuationRowPayload;

TrustedValuationRowPayload rowPayload()
{
    TrustedValuationRowPayload r;
    r.holdingId = "0f8fad5b-d9cb-469f-a165-70867728950e";
    r.code = "000001";
    r.name = "华夏成长";
    r.holdingKind = "FUND";
    r.amount = 1234.5;
    r.todayProfit = 12.0;
    r.dataEpochDay = 19724;
    r.source = "REFERENCE";
    r.priceState = "PREVIOUS_CLOSE";
    r.fetchState = "STALE_CACHE";
    r.referenceBasis = "LINKED_ETF";
    r.referenceCode = "510300";
    r.inFlight = true;
    return r;
}

TrustedValuationAssemblyResultPayload resultPayload()
{
    TrustedValuationAssemblyResultPayload p;
    p.generation = "gv-1";
    p.fetchedAtEpochMillis = 1000;
    auto& v = p.valuation;
    v.state = "PARTIAL";
    v.investmentAssets = 1234.5;
    v.trustedTodayProfit = 3.0;
    v.totalHoldingCount = 2;
    v.tonightUpdateFundCount = 1;
    v.valuationDateEpochDays = {19723, 19724};
    v.valuationDateCounts = {1, 2};
    v.contributionMode = "RECENT";
    v.referenceRows = {rowPayload()};
    p.recentGroups = {{19724, 5.0, 2}, {19723, std::nullopt, 1}};
    p.recentDataEpochDay = 19724;
    p.recentDisplayParts = {2.5, std::nullopt};
    return p;
}

void expectError(const std::function<void()>& decode, std::string_view code, const std::string& message)
{
    try {
        decode();
        ADD_FAILURE() << "expected " << code;
    } catch (const TrustedValuationAdapterError& e) {
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(e.message(), message);
    }
}

TEST(TrustedValuationDecoding, DecodesEveryPartOfTheResult)
{
    const auto v = MacTrustedValuation::fromAssemblyResult(resultPayload());
    EXPECT_EQ(v.state, MacTrustedValuationState::partial);
    EXPECT_EQ(v.investmentAssets, 1234.5);
    EXPECT_EQ(v.trustedTodayProfit, 3.0);
    EXPECT_EQ(v.referenceTodayProfit, std::nullopt);
    EXPECT_EQ(v.totalHoldingCount, 2);
    EXPECT_EQ(v.tonightUpdateFundCount, 1);
    EXPECT_EQ(v.valuationDateGroups, (std::vector<MacTrustedValuationDateGroup>{{19723, 1}, {19724, 2}}));
    EXPECT_EQ(v.contributionMode, MacTrustedValuationContributionMode::recent);
    ASSERT_EQ(v.referenceRows.size(), 1u);
    const auto& row = v.referenceRows[0];
    EXPECT_EQ(row.holdingKind, MacTrustedValuationHoldingKind::fund);
    EXPECT_EQ(row.source, MacTrustedValuationSource::reference);
    EXPECT_EQ(row.priceState, MacValuationPriceState::previousClose);
    EXPECT_EQ(row.fetchState, MacValuationFetchState::staleCache);
    EXPECT_EQ(row.referenceBasis, MacValuationReferenceBasis::linkedETF);
    EXPECT_TRUE(row.inFlight);
    EXPECT_EQ(v.recentGroups, (std::vector<MacTrustedValuationRecentGroup>{{19724, 5.0, 2}, {19723, std::nullopt, 1}}));
    EXPECT_EQ(v.recentDataEpochDay, 19724);
    EXPECT_EQ(v.recentDisplayParts, (std::vector<std::optional<double>>{2.5, std::nullopt}));

    auto noBasis = resultPayload();
    noBasis.valuation.referenceRows[0].referenceBasis.reset();
    EXPECT_EQ(MacTrustedValuation::fromAssemblyResult(noBasis).referenceRows[0].referenceBasis, std::nullopt);

    TrustedValuationAssemblyResultPayload empty;
    empty.valuation.state = "EMPTY";
    empty.valuation.contributionMode = "TODAY";
    const auto e = MacTrustedValuation::fromAssemblyResult(empty);
    EXPECT_TRUE(e.valuationDateGroups.empty());
    EXPECT_TRUE(e.contributionRows.empty());
    EXPECT_TRUE(e.recentDisplayParts.empty());
}

TEST(TrustedValuationDecoding, UnknownCodesFailTheWholeResult)
{
    using Edit = std::function<void(TrustedValuationAssemblyResultPayload&)>;
    const struct {
        Edit edit;
        std::string message;
    } cases[] = {
        {[](auto& p) { p.valuation.state = "complete"; }, "未知 state code：complete"},
        {[](auto& p) { p.valuation.state = " COMPLETE"; }, "未知 state code： COMPLETE"},
        {[](auto& p) { p.valuation.contributionMode = "Today"; }, "未知 contributionMode code：Today"},
        {[](auto& p) { p.valuation.referenceRows[0].holdingKind = "BOND"; }, "未知 holdingKind code：BOND"},
        {[](auto& p) { p.valuation.referenceRows[0].source = ""; }, "未知 source code："},
        {[](auto& p) { p.valuation.referenceRows[0].priceState = "CLOSE"; }, "未知 priceState code：CLOSE"},
        {[](auto& p) { p.valuation.referenceRows[0].fetchState = "fresh"; }, "未知 fetchState code：fresh"},
        {[](auto& p) { p.valuation.referenceRows[0].referenceBasis = ""; }, "未知 referenceBasis code："},
    };
    for (const auto& c : cases) {
        auto payload = resultPayload();
        c.edit(payload);
        expectError([&] { MacTrustedValuation::fromAssemblyResult(payload); }, "TRUSTED_VALUATION_UNKNOWN_ENUM",
                    c.message);
    }
}

TEST(TrustedValuationDecoding, DateGroupListsMustPair)
{
    auto payload = resultPayload();
    payload.valuation.valuationDateEpochDays = {1, 2, 3};
    payload.valuation.valuationDateCounts = {1, 1};
    expectError([&] { MacTrustedValuation::fromAssemblyResult(payload); }, "TRUSTED_VALUATION_MALFORMED_RESULT",
                "valuationDateEpochDays/Counts 长度不一致（3 / 2）");
}

TEST(TrustedValuationSnapshot, LooksAccountsUpByLowerCaseIdAndReplacesSingleFields)
{
    MacTrustedValuationSnapshot snapshot;
    snapshot.generation = "gv-9";
    snapshot.fetchedAt = 9000;
    snapshot.allAccounts.investmentAssets = 10.0;
    MacTrustedValuation one;
    one.investmentAssets = 4.0;
    snapshot.byWalletId["0f8fad5b-d9cb-469f-a165-70867728950e"] = one;
    snapshot.allocation = MacAssetAllocation::unavailable("资产配置尚未计算", {});

    EXPECT_EQ(snapshot.valuation("0F8FAD5B-D9CB-469F-A165-70867728950E"), one);
    EXPECT_EQ(snapshot.valuation("7c9e6679-7425-40de-944b-e07fc1f90ae7"), std::nullopt);

    const auto stale = snapshot.withRefreshState(MacTrustedValuationRefreshState::stale);
    EXPECT_EQ(stale.refreshState, MacTrustedValuationRefreshState::stale);
    EXPECT_EQ(stale.withRefreshState(MacTrustedValuationRefreshState::fresh), snapshot);

    auto allocation = MacAssetAllocation::unavailable("x", {});
    const auto replaced = snapshot.withAllocation(allocation);
    EXPECT_EQ(replaced.allocation, allocation);
    EXPECT_EQ(replaced.allAccounts, snapshot.allAccounts);
    EXPECT_EQ(replaced.generation, "gv-9");
    EXPECT_NE(replaced, snapshot);
}

TEST(TrustedValuationEnums, RawTextsAreTheCoreCodes)
{
    EXPECT_EQ(lkx::common::serialName(MacTrustedValuationState::referenceOnly), "REFERENCE_ONLY");
    EXPECT_EQ(lkx::common::serialName(MacTrustedValuationRefreshState::failedNoCache), "failedNoCache");
    EXPECT_EQ(lkx::common::serialName(MacValuationReferenceBasis::eastmoneyStaticEstimate),
              "EASTMONEY_STATIC_ESTIMATE");
    EXPECT_EQ(lkx::common::enumValues<MacValuationPriceState>().size(), 4u);
}

} // namespace
