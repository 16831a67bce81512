#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/tests/FundDataRepositoryTestHarness.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::repository::funddatatest {
namespace {

using error::MarketDataError;
using infrastructure::OperationCancelled;
using model::HoldingKind;
using model::LinkedEtf;
using model::SearchResult;

constexpr std::int64_t kSevenDays = 604'800;

std::string fcodeOf(const SeenRequest& r)
{
    auto it = r.params.find("FCODE");
    return it == r.params.end() ? "<none>" : it->second;
}

// ---- search ----

TEST(FundDataRepositorySearch, ExchangeTradedPureEtfBecomesAStockHitInPlace)
{
    DiagnosticCapture diagnostics;
    Harness h;
    h.server.serve(kFundSearch, json(data("search-with-etf.json")));
    // 159915 gets an error page: its resolution fails and it stays a fund hit.
    h.serveMobile({{"510300", data("latest-nav-etf-510300.json")}, {"161725", data("latest-nav-lof-161725.json")}});

    const std::vector<SearchResult> hits = h.repo->search("沪深300");

    const std::vector<SearchResult> expected = {
        {"stock_1.510300", HoldingKind::STOCK, "1.510300", "沪深300ETF华泰柏瑞"},
        {"stock_1.600519", HoldingKind::STOCK, "1.600519", "贵州茅台"},
        {"fund_161725", HoldingKind::FUND, "161725", "招商中证白酒指数(LOF)A"},
        {"fund_000001", HoldingKind::FUND, "000001", "华夏成长混合"},
        {"fund_159915", HoldingKind::FUND, "159915", "创业板ETF易方达"},
    };
    EXPECT_EQ(hits, expected);
    std::vector<std::string> asked;
    for (const auto& r : h.server.requests())
        if (r.path == kMobileNav)
            asked.push_back(fcodeOf(r));
    EXPECT_EQ(asked, (std::vector<std::string>{"510300", "161725", "159915"}));
    EXPECT_TRUE(h.cache->contains("listed-type:510300"));
    EXPECT_TRUE(h.cache->contains("listed-type:161725"));
    EXPECT_FALSE(h.cache->contains("listed-type:159915"));
}

TEST(FundDataRepositorySearch, FailingSearchServiceGivesNoHits)
{
    Harness h;
    h.server.serve(kFundSearch, errorPage());
    EXPECT_TRUE(h.repo->search("沪深300").empty());
    EXPECT_EQ(h.count(kMobileNav), 0u);
}

TEST(FundDataRepositorySearch, UnreachableSearchServiceIsAFailureNotNoHits)
{
    HarnessOptions options;
    options.adjust = [](config::MarketDataSettings& s) { s.hosts.fundSearch = "127.0.0.1:1"; };
    Harness h(options);
    EXPECT_THROW(h.repo->search("沪深300"), infrastructure::TransportError);
    EXPECT_EQ(h.count(kMobileNav), 0u);
}

TEST(FundDataRepositorySearch, CancelledTypeResolutionCancelsTheSearch)
{
    DiagnosticCapture diagnostics;
    Harness h;
    std::stop_source stop;
    h.server.serve(kFundSearch, json(data("search-with-etf.json")));
    h.server.serveWith(kMobileNav, h.cancellingResponder(stop));
    EXPECT_THROW(h.repo->search("沪深300", stop.get_token()), OperationCancelled);
    EXPECT_EQ(h.count(kMobileNav), 1u);
    EXPECT_FALSE(h.cache->contains("listed-type:510300"));
    EXPECT_TRUE(diagnostics.lines().empty());
}

// ---- fetchLinkedEtf ----

TEST(FundDataRepositoryLinkedEtf, FoundEtfIsKeptSevenDaysAndAskedWithTheIphoneAgent)
{
    Harness h;
    h.server.serve(kLinkedEtf, json(data("linked-etf-found.json")));

    const auto linked = h.repo->fetchLinkedEtf("460300");

    EXPECT_EQ(linked, (LinkedEtf{"510300", "沪深300ETF华泰柏瑞"}));
    EXPECT_EQ(h.cache->peek<LinkedEtf>("linked-etf:460300"), linked);
    const auto requests = h.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const SeenRequest& r = requests[0];
    EXPECT_EQ(r.params.at("FCODE"), "460300");
    EXPECT_EQ(r.params.at("deviceid"), h.repo->deviceId());
    EXPECT_EQ(r.params.at("plat"), "Iphone");
    EXPECT_EQ(r.params.at("product"), "EFund");
    EXPECT_EQ(r.params.at("version"), "6.2.8");
    ASSERT_EQ(r.headers.count("User-Agent"), 1u);
    EXPECT_EQ(r.headers.find("User-Agent")->second,
              "Mozilla/5.0 (iPhone; CPU iPhone OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
              "Mobile/15E148");
    EXPECT_EQ(r.headers.count("Referer"), 0u);

    h.advanceSeconds(kSevenDays);
    EXPECT_EQ(h.repo->fetchLinkedEtf("460300"), linked);
    EXPECT_EQ(h.count(kLinkedEtf), 1u);
    h.advanceSeconds(1);
    EXPECT_EQ(h.repo->fetchLinkedEtf("460300"), linked);
    EXPECT_EQ(h.count(kLinkedEtf), 2u);
}

TEST(FundDataRepositoryLinkedEtf, EachInstanceHasItsOwnDeviceId)
{
    Harness a;
    Harness b;
    EXPECT_NE(a.repo->deviceId(), b.repo->deviceId());
    EXPECT_EQ(a.repo->deviceId(), a.repo->deviceId());
}

TEST(FundDataRepositoryLinkedEtf, SuccessfulAnswerWithoutEtfIsRememberedAsNone)
{
    for (const char* fixture : {"linked-etf-none.json", "linked-etf-empty-code.json", "linked-etf-no-status.json"}) {
        SCOPED_TRACE(fixture);
        Harness h;
        h.server.serve(kLinkedEtf, json(data(fixture)));
        EXPECT_EQ(h.repo->fetchLinkedEtf("000001"), std::nullopt);
        EXPECT_EQ(h.cache->peek<LinkedEtf>("linked-etf:000001")->code, "");
        h.advanceSeconds(kSevenDays);
        EXPECT_EQ(h.repo->fetchLinkedEtf("000001"), std::nullopt);
        EXPECT_EQ(h.count(kLinkedEtf), 1u);
    }
}

TEST(FundDataRepositoryLinkedEtf, BlankNameIsNoName)
{
    Harness h;
    h.server.serve(kLinkedEtf, json(data("linked-etf-blank-name.json")));
    EXPECT_EQ(h.repo->fetchLinkedEtf("460300"), (LinkedEtf{"510300", std::nullopt}));
}

// An answer that reports an error, or that cannot be read, says nothing about the fund: it fails,
// stores nothing, and the next call asks again.
TEST(FundDataRepositoryLinkedEtf, FailedAnswersAreNotRememberedAsNoEtf)
{
    struct Case {
        const char* name;
        CannedAnswer answer;
        bool parseFailed;
    };
    const std::vector<Case> cases = {
        {"reported error", json(data("linked-etf-error.json")), true},
        {"error page", errorPage(), false},
        {"truncated", json(R"({"Datas":{"ETFCODE":"5103)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.server.serve(kLinkedEtf, c.answer);
        if (c.parseFailed)
            EXPECT_THROW(h.repo->fetchLinkedEtf("000001"), MarketDataError::ParseFailed);
        else
            EXPECT_THROW(h.repo->fetchLinkedEtf("000001"), common::JsonDecodeError);
        EXPECT_FALSE(h.cache->contains("linked-etf:000001"));

        h.server.serve(kLinkedEtf, json(data("linked-etf-none.json")));
        EXPECT_EQ(h.repo->fetchLinkedEtf("000001"), std::nullopt);
        EXPECT_EQ(h.count(kLinkedEtf), 2u);
    }
}

TEST(FundDataRepositoryLinkedEtf, CancellationStoresNothing)
{
    Harness h;
    std::stop_source stop;
    h.server.serveWith(kLinkedEtf, h.cancellingResponder(stop));
    EXPECT_THROW(h.repo->fetchLinkedEtf("000001", stop.get_token()), OperationCancelled);
    EXPECT_FALSE(h.cache->contains("linked-etf:000001"));
}

// ---- resolveTrackingIndexSecid ----

TEST(FundDataRepositoryTrackingIndex, KnownIndicesMapWithoutRequestOrCache)
{
    struct Case {
        std::optional<std::string> exchange, code, name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"1", "000300", "沪深300", "1.000300"},    {"2", "399006", std::nullopt, "0.399006"},
        {"2", "930050", std::nullopt, "2.930050"}, {"2", "000905", std::nullopt, "0.000905"},
        {"--", "AU9999", "黄金", "118.AU9999"},    {"_UI", std::nullopt, "纳斯达克100指数", "100.NDX"},
        {"_UI", "spx", std::nullopt, "100.SPX"},   {"_UI", std::nullopt, "道琼斯工业平均", "100.DJIA"},
    };
    Harness h;
    for (const Case& c : cases)
        EXPECT_EQ(h.repo->resolveTrackingIndexSecid(c.exchange, c.code, c.name), c.expected) << c.expected;
    EXPECT_EQ(h.total(), 0u);
    EXPECT_FALSE(h.cache->contains("tracking-index-nav:1-000300-沪深300"));
}

class FundDataRepositoryTrackingSearch : public ::testing::Test {
  protected:
    // Suggest answers by query; other queries find nothing.
    void serve(std::map<std::string, std::string> bodies)
    {
        h.server.serveWith(kIndexSearch, [bodies = std::move(bodies)](const SeenRequest& r) {
            auto it = bodies.find(r.params.at("input"));
            return json(it == bodies.end() ? providerData("indexsearch/suggest-empty.json") : it->second);
        });
    }
    std::vector<std::string> queries() const
    {
        std::vector<std::string> out;
        for (const auto& r : h.server.requests())
            if (r.path == kIndexSearch)
                out.push_back(r.params.at("input"));
        return out;
    }
    Harness h;
};

TEST_F(FundDataRepositoryTrackingSearch, HitIsChosenByTheFirstMatchingRule)
{
    struct Case {
        const char* why;
        std::optional<std::string> code, name;
        std::string expected;
    };
    // suggest-ok lists 1.000300 沪深300, 0.399300 沪深300, 2.H30269, 1.000001, HSI 恒生指数, 1.000300 again;
    // suggest-zz500 lists 2.H30455 中证500等权, 1.000905 中证500.
    const std::vector<Case> cases = {
        {"rule 1: whole hit code", "hsi", "沪深300", "HSI"},
        {"rule 2: code after the point", "399300", "沪深300", "0.399300"},
        {"rule 3: same name", std::nullopt, "中证500指数", "1.000905"},
        {"rule 4: name contains", std::nullopt, "中证", "2.H30455"},
        {"rule 4: hit name within the name", std::nullopt, "恒生指数(港元)", "HSI"},
    };
    serve({{"沪深300", providerData("indexsearch/suggest-ok.json")},
           {"中证500指数", data("suggest-zz500.json")},
           {"中证", data("suggest-zz500.json")},
           {"恒生指数(港元)", providerData("indexsearch/suggest-ok.json")}});
    for (const Case& c : cases) {
        EXPECT_EQ(h.repo->resolveTrackingIndexSecid("HK", c.code, c.name), c.expected) << c.why;
        const std::string key = "tracking-index-nav:HK-" + c.code.value_or("") + "-" + c.name.value_or("");
        EXPECT_EQ(h.cache->peek<std::string>(key), c.expected) << c.why;
    }
}

TEST_F(FundDataRepositoryTrackingSearch, UnmatchedHitsGiveTheFirstAndTheCodeIsNeverSearched)
{
    serve({{"某某指数", data("suggest-no-match.json")}});
    EXPECT_EQ(h.repo->resolveTrackingIndexSecid("9", "H11111", "某某指数"), "0.399001");
    EXPECT_EQ(queries(), (std::vector<std::string>{"某某指数"}));

    EXPECT_EQ(h.repo->resolveTrackingIndexSecid("9", "H11111", "某某指数"), "0.399001");
    EXPECT_EQ(queries().size(), 1u);
}

TEST_F(FundDataRepositoryTrackingSearch, NameWithoutHitsIsFollowedByTheCode)
{
    serve({{"000905", data("suggest-zz500.json")}});
    EXPECT_EQ(h.repo->resolveTrackingIndexSecid(std::nullopt, " 000905 ", " 无此指数 "), "1.000905");
    EXPECT_EQ(queries(), (std::vector<std::string>{"无此指数", "000905"}));
    EXPECT_EQ(h.cache->peek<std::string>("tracking-index-nav:- 000905 - 无此指数 "), "1.000905");
}

TEST_F(FundDataRepositoryTrackingSearch, NothingFoundIsRememberedForSevenDays)
{
    serve({});
    EXPECT_EQ(h.repo->resolveTrackingIndexSecid("9", "123456", "无此指数"), std::nullopt);
    EXPECT_EQ(queries().size(), 2u);
    EXPECT_EQ(h.cache->peek<std::string>("tracking-index-nav:9-123456-无此指数"), "");
    h.advanceSeconds(kSevenDays);
    EXPECT_EQ(h.repo->resolveTrackingIndexSecid("9", "123456", "无此指数"), std::nullopt);
    EXPECT_EQ(queries().size(), 2u);

    // No usable query at all: nothing is asked, the empty text is still remembered.
    EXPECT_EQ(h.repo->resolveTrackingIndexSecid(std::nullopt, std::nullopt, "--"), std::nullopt);
    EXPECT_EQ(h.repo->resolveTrackingIndexSecid("9", " ", " -- "), std::nullopt);
    EXPECT_EQ(queries().size(), 2u);
    // Absent parts are empty: prefix, "", "-", "", "-", "--".
    EXPECT_EQ(h.cache->peek<std::string>("tracking-index-nav:----"), "");
}

TEST_F(FundDataRepositoryTrackingSearch, CancellationStoresNothing)
{
    std::stop_source stop;
    h.server.serveWith(kIndexSearch, h.cancellingResponder(stop));
    EXPECT_THROW(h.repo->resolveTrackingIndexSecid("9", "123456", "某指数", stop.get_token()), OperationCancelled);
    EXPECT_FALSE(h.cache->contains("tracking-index-nav:9-123456-某指数"));
}

TEST(FundDataRepositoryTrackingIndex, NormalizeIndexText)
{
    EXPECT_EQ(FundDataRepository::normalizeIndexText("沪深300指数"), "沪深300");
    EXPECT_EQ(FundDataRepository::normalizeIndexText("沪深 300"), "沪深300");
    EXPECT_EQ(FundDataRepository::normalizeIndexText("1.000300"), "1000300");
    EXPECT_EQ(FundDataRepository::normalizeIndexText("csi_a-500"), "CSIA500");
    EXPECT_EQ(FundDataRepository::normalizeIndexText(" 指数 "), std::nullopt);
    EXPECT_EQ(FundDataRepository::normalizeIndexText(std::nullopt), std::nullopt);
}

} // namespace
} // namespace lkx::marketdata::repository::funddatatest
