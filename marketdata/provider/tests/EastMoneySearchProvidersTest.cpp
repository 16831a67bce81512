#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/EastMoneyIndexSearchProvider.h"
#include "marketdata/provider/EastMoneySearchProvider.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using model::HoldingKind;
using model::SearchResult;
using testing::CannedAnswer;
using testing::fixture;

constexpr const char* kFundSearchPath = "/FundSearch/api/FundSearchAPI.ashx";
constexpr const char* kSuggestPath = "/api/suggest/get";

class SearchProvidersTest : public ::testing::Test {
  protected:
    void serveSearch(const std::string& file) { server_.serve(kFundSearchPath, {fixture("fundsearch/" + file)}); }
    void serveSuggest(const std::string& file) { server_.serve(kSuggestPath, {fixture("indexsearch/" + file)}); }

    // Answers that no search can read, as the service or the network may give them.
    std::vector<CannedAnswer> unreadableAnswers(const std::string& folder, std::vector<std::string> files) const
    {
        std::vector<CannedAnswer> out = {{fixture("fundquote/not-found.html"), "text/html", 404},
                                         {"", "application/json"},
                                         {"<html>服务器繁忙</html>", "text/html; charset=utf-8", 200}};
        for (const auto& f : files)
            out.push_back({fixture(folder + "/" + f)});
        return out;
    }

    testing::FundSourceTestServer server_;
    EastMoneySearchProvider funds_{server_.transport(), server_.config()};
    EastMoneyIndexSearchProvider indices_{server_.transport(), server_.config()};
};

TEST_F(SearchProvidersTest, FundSearchKeepsFundsListedSecuritiesAndHongKongFundsInOrder)
{
    serveSearch("search-mixed.json");
    const auto results = funds_.search("华夏 成长");
    const std::vector<SearchResult> expected = {
        {"fund_000001", HoldingKind::FUND, "000001", "华夏成长混合"},
        {"stock_1.588000", HoldingKind::STOCK, "1.588000", "科创50ETF"},
        {"stock_1.588001", HoldingKind::STOCK, "1.588001", "科创板ETF"},
        {"stock_0.159915", HoldingKind::STOCK, "0.159915", "创业板ETF"},
        {"fund_968012", HoldingKind::FUND, "968012", "东亚联丰亚洲债券"},
        {"fund_000004", HoldingKind::FUND, "000004", ""},
        {"fund_000001", HoldingKind::FUND, "000001", "华夏成长混合"},
    };
    EXPECT_EQ(results, expected);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.at("m"), "1");
    EXPECT_EQ(requests[0].params.at("key"), "华夏 成长"); // sent as given, percent-encoded
    EXPECT_NE(requests[0].target.find("key=%E5%8D%8E%E5%A4%8F%20%E6%88%90%E9%95%BF"), std::string::npos);
    EXPECT_EQ(requests[0].headers.count("Referer") + requests[0].headers.count("User-Agent"), 0u);
}

TEST_F(SearchProvidersTest, FundSearchAnswersEmptyForAnyFailure)
{
    for (const auto& answer : unreadableAnswers(
             "fundsearch", {"no-datas.json", "number-code.json", "float-category.json", "truncated.json"})) {
        server_.serve(kFundSearchPath, answer);
        EXPECT_TRUE(funds_.search("000001").empty()) << answer.body;
        EXPECT_EQ(funds_.findFundType("000001"), std::nullopt) << answer.body;
    }
}

TEST_F(SearchProvidersTest, FundTypeTakesTheFirstFundHitOfExactlyTheCode)
{
    serveSearch("type-lookup.json");
    const auto type = funds_.findFundType(" 000001 ");
    ASSERT_TRUE(type);
    EXPECT_EQ(*type, (model::FundTypeReference{.code = "000001", .typeLabel = std::nullopt, .typeCode = "001"}));
    EXPECT_EQ(server_.requests().back().params.at("key"), "000001");

    serveSearch("type-lookup-labelled.json");
    EXPECT_EQ(funds_.findFundType("110022"),
              (model::FundTypeReference{.code = "110022", .typeLabel = "股票型", .typeCode = "001"}));

    serveSearch("type-lookup-near-codes.json");
    EXPECT_EQ(funds_.findFundType("000001"), std::nullopt);
}

TEST_F(SearchProvidersTest, FundTypeOfABlankCodeSendsNothing)
{
    EXPECT_EQ(funds_.findFundType("   "), std::nullopt);
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(SearchProvidersTest, IndexSearchKeepsHitsWithNameAndQuoteId)
{
    serveSuggest("suggest-ok.json");
    const auto results = indices_.search("沪深300");
    const std::vector<SearchResult> expected = {
        {"index_1.000300", HoldingKind::INDEX, "1.000300", "沪深300"},
        {"index_0.399300", HoldingKind::INDEX, "0.399300", "沪深300"},
        {"index_2.H30269", HoldingKind::INDEX, "2.H30269", ""},
        {"index_HSI", HoldingKind::INDEX, "HSI", "恒生指数"},
        {"index_1.000300", HoldingKind::INDEX, "1.000300", "沪深300"},
    };
    EXPECT_EQ(results, expected);

    const auto r = server_.requests().back();
    EXPECT_EQ(r.params.at("input"), "沪深300");
    EXPECT_EQ(r.params.at("type"), "14");
    EXPECT_EQ(r.params.at("count"), "20");
    EXPECT_EQ(r.params.at("token"), server_.config().settings().searchSuggestToken);
    EXPECT_EQ(r.headers.count("Referer") + r.headers.count("User-Agent"), 0u);
}

TEST_F(SearchProvidersTest, IndexSearchAnswersEmptyForAnyFailure)
{
    for (const auto& answer :
         unreadableAnswers("indexsearch", {"suggest-null-table.json", "suggest-empty.json", "suggest-null-data.json",
                                           "suggest-number-quote-id.json", "suggest-truncated.json"})) {
        server_.serve(kSuggestPath, answer);
        EXPECT_TRUE(indices_.search("沪深300").empty()) << answer.body;
    }
}

TEST_F(SearchProvidersTest, UnreachableServiceFailsTheFundSearchAndCancellationPassesOut)
{
    config::MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.fundSearch = "127.0.0.1:1";
    settings.hosts.indexSearch = "127.0.0.1:1";
    const EastMoneySearchProvider funds(server_.transport(), config::MarketDataConfig(settings));
    const EastMoneyIndexSearchProvider indices(server_.transport(), config::MarketDataConfig(settings));
    // A failed search must not read as "no match".
    EXPECT_THROW(funds.search("000001"), infrastructure::TransportError);
    EXPECT_EQ(funds.findFundType("000001"), std::nullopt);
    EXPECT_TRUE(indices.search("沪深300").empty());

    std::stop_source stop;
    stop.request_stop();
    serveSearch("search-mixed.json");
    serveSuggest("suggest-ok.json");
    EXPECT_THROW(funds_.search("000001", stop.get_token()), infrastructure::OperationCancelled);
    EXPECT_THROW(funds_.findFundType("000001", stop.get_token()), infrastructure::OperationCancelled);
    EXPECT_THROW(indices_.search("沪深300", stop.get_token()), infrastructure::OperationCancelled);
}

} // namespace
} // namespace lkx::marketdata::provider
