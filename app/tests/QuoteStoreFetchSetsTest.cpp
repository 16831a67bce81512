#include "app/services/QuoteStoreFetchSets.h"

#include "QuoteStoreTestSupport.h"

#include <gtest/gtest.h>

namespace larkspur::quotestoretesting {
namespace {

using namespace QuoteStoreFetchSets;
using models::testing::uuid;

models::Fund heldFund(int n, const std::string& code, int walletN)
{
    auto f = models::testing::fund(n, walletN);
    f.code = code;
    return f;
}

models::FundPositionCycle openCycle(int n, int walletN, const std::string& code, std::optional<std::string> fundId,
                                    const std::string& venue)
{
    auto c = models::testing::fundCycle(n, walletN);
    c.fundCode = code;
    c.fundId = std::move(fundId);
    c.pricingVenueRaw = venue;
    c.closedAt.reset();
    c.deletedAt.reset();
    return c;
}

TEST(QuoteStoreFetchSets, ListedSecidsFollowOpenExchangeCycles)
{
    const auto listedOf = [](const std::string& code) -> std::optional<std::string> {
        if (code.rfind("51", 0) == 0)
            return "1." + code;
        return std::nullopt;
    };
    const std::vector<models::Fund> funds{heldFund(1, "510300", 1), heldFund(2, "510500", 1), heldFund(3, "510050", 2),
                                          heldFund(4, "000001", 1), heldFund(5, "510880", 1), heldFund(6, "510900", 1)};
    auto closed = openCycle(15, 1, "510880", uuid(5), "EXCHANGE");
    closed.closedAt = 1;
    auto deleted = openCycle(16, 1, "510900", uuid(6), "EXCHANGE");
    deleted.deletedAt = 1;
    const std::vector<models::FundPositionCycle> cycles{
        // By fund id, whatever the cycle's account and code say.
        openCycle(11, 9, "999999", uuid(1), "EXCHANGE"),
        // Without a fund id: by account and code.
        openCycle(12, 1, "510500", std::nullopt, "EXCHANGE"),
        // Account differs: no match.
        openCycle(13, 1, "510050", std::nullopt, "EXCHANGE"),
        // An exchange cycle for a code with no listing leaves the holding over the counter.
        openCycle(14, 1, "000001", uuid(4), "EXCHANGE"), closed, deleted, openCycle(17, 2, "510050", uuid(3), "OTC")};

    const auto listed = computeListedFundSecids(funds, cycles, listedOf);
    EXPECT_EQ(listed, (std::map<std::string, std::string>{{uuid(1), "1.510300"}, {uuid(2), "1.510500"}}));
    EXPECT_EQ(otcHoldingCodes(funds, listed), (std::vector<std::string>{"000001", "510050", "510880", "510900"}));
    EXPECT_TRUE(computeListedFundSecids(funds, {}, listedOf).empty());
}

TEST(QuoteStoreFetchSets, CodeSetsAreUniqueAndSorted)
{
    RefreshInputs inputs;
    inputs.funds = {heldFund(1, "000003", 1), heldFund(2, "000003", 2), heldFund(3, "000001", 1)};
    inputs.watchedFundCodes = {"000002", "000001", "000005"};
    inputs.pendingDraftFundCodes = {"000004", "000004"};
    auto s = models::testing::stock(7, 1);
    inputs.stocks = {s, s};
    inputs.watchedStockSecids = {"0.000001", "1.600000"};

    // Two accounts holding one code: asked once.
    EXPECT_EQ(otcHoldingCodes(inputs.funds, {}), (std::vector<std::string>{"000001", "000003"}));
    // Held over the counter and watched: batch only.
    EXPECT_EQ(perCodeFundCodes({"000001", "000003"}, inputs), (std::vector<std::string>{"000002", "000004", "000005"}));
    EXPECT_EQ(stockSecids(inputs, {{uuid(1), "1.510300"}}),
              (std::vector<std::string>{"0.000001", "1.510300", "1.600000"}));
    inputs.funds.push_back(heldFund(4, "", 1));
    EXPECT_EQ(profileCodes(inputs.funds), (std::vector<std::string>{"000001", "000003"}));
    EXPECT_EQ(probeSecids(inputs.stocks), (std::vector<std::string>{"1.600000"}));
}

TEST(QuoteStoreFetchSets, UsableQuotesSkipResultsWithoutQuote)
{
    const std::vector<FundQuoteResultPayload> results{
        {.code = "000001", .quote = FundQuotePayload{.code = "000001", .unitNAV = 1.0}},
        {.code = "000002"},
        {.code = "000001", .quote = FundQuotePayload{.code = "000001", .unitNAV = 1.5}}};
    const auto quotes = usableFundQuotes(results);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes.at("000001").unitNAV, 1.5);
}

TEST(QuoteStoreFetchSets, ProfileOutcomesAreMatchedByTheirCode)
{
    struct Case {
        const char* name;
        std::vector<FundAssetProfileOutcomePayload> outcomes;
        std::vector<std::string> expectedStatuses; // per code of {"A", "B", "C"}
        std::vector<std::optional<std::string>> expectedProfileCodes;
    };
    const std::vector<std::string> codes{"A", "B", "C"};
    const Case cases[] = {
        // Same count but another order: each outcome goes to the code its profile names.
        {"same count, shuffled",
         {profileOutcome("fresh", "C"), profileOutcome("stale", "A"), profileOutcome("fresh", "B")},
         {"stale", "fresh", "fresh"},
         {"A", "B", "C"}},
        // Same count, one outcome without profile: placed by its position.
        {"same count, profile-less by position",
         {profileOutcome("fresh", "A"), profileOutcome("missing", std::nullopt), profileOutcome("fresh", "C")},
         {"fresh", "missing", "fresh"},
         {"A", std::nullopt, "C"}},
        // Same count, an outcome names a fund not asked for: its slot cannot be placed.
        {"same count, foreign code",
         {profileOutcome("fresh", "A"), profileOutcome("fresh", "Z"), profileOutcome("fresh", "C")},
         {"fresh", "error", "fresh"},
         {"A", std::nullopt, "C"}},
        {"fewer outcomes",
         {profileOutcome("fresh", "C"), profileOutcome("fresh", "A")},
         {"fresh", "error", "fresh"},
         {"A", std::nullopt, "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto attributed = attributedProfileOutcomes(c.outcomes, codes);
        ASSERT_EQ(attributed.size(), 3u);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            EXPECT_EQ(attributed[i].first, codes[i]);
            EXPECT_EQ(attributed[i].second.status, c.expectedStatuses[i]);
            EXPECT_EQ(attributed[i].second.profile ? std::optional(attributed[i].second.profile->code) : std::nullopt,
                      c.expectedProfileCodes[i]);
            if (c.expectedStatuses[i] == "error") {
                EXPECT_EQ(attributed[i].second.errorMessage, "资产配置 profile 结果无法归位");
            }
        }
    }
}

TEST(QuoteStoreFetchSets, AppliedOutcomesKeepOlderProfilesAndGiveTheGuardMessage)
{
    AssetProfileState state;
    // Every outcome an error, nothing stored: the first error message.
    auto message = applyAssetProfileOutcomes(
        state, {{"A", profileOutcome("error", std::nullopt, "接口超时")}, {"B", profileOutcome("error", std::nullopt)}},
        {"A", "B"});
    EXPECT_EQ(message, "接口超时");
    EXPECT_EQ(state.statuses, (std::map<std::string, std::string>{{"A", "error"}, {"B", "error"}}));

    // A fetch that failed entirely: every code "error", the default message.
    EXPECT_EQ(applyAssetProfileOutcomes(state, {}, {"A"}), "资产配置加载失败");

    // A profile arrives; later "missing" keeps it, and errors of other codes show no message.
    EXPECT_EQ(applyAssetProfileOutcomes(state, {{"A", profileOutcome("fresh", "A")}}, {"A"}), std::nullopt);
    EXPECT_EQ(applyAssetProfileOutcomes(state, {{"A", profileOutcome("missing", std::nullopt)}}, {"A"}), std::nullopt);
    EXPECT_EQ(state.statuses.at("A"), "missing");
    EXPECT_TRUE(state.profiles.contains("A"));
    EXPECT_EQ(applyAssetProfileOutcomes(state, {{"B", profileOutcome("error", std::nullopt, "坏")}}, {"B"}),
              std::nullopt);
    // "fresh" without a profile is an error.
    applyAssetProfileOutcomes(state, {{"C", profileOutcome("fresh", std::nullopt)}}, {"C"});
    EXPECT_EQ(state.statuses.at("C"), "error");
    // Nothing requested: nothing to warn about.
    AssetProfileState empty;
    EXPECT_EQ(applyAssetProfileOutcomes(empty, {}, {}), std::nullopt);
}

} // namespace
} // namespace larkspur::quotestoretesting
