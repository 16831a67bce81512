#include "marketdata/cache/DetailDiskCache.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/FundDataRepositoryState.h"
#include "marketdata/repository/tests/FundDataRepositoryTestHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace lkx::marketdata::repository::funddatatest {
namespace {

using error::MarketDataError;
using infrastructure::OperationCancelled;
using model::FundTypeReference;
using model::ListedFundType;
using model::ListedFundTypeResolution;

constexpr std::int64_t kSevenDays = 604'800;

CannedAnswer script(const std::string& name = "funddetail/detail-full.js")
{
    return CannedAnswer{providerData(name), "text/javascript"};
}

std::string requestedCode(const SeenRequest& r)
{
    auto it = r.params.find("FCODE");
    return it == r.params.end() ? "<none>" : it->second;
}

class TempFolder {
  public:
    TempFolder()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("funddata-test-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

HarnessOptions withCapability()
{
    HarnessOptions options;
    options.withCapabilityRepository = true;
    return options;
}

// The directory lists 968001 in renminbi and 968002 in Hong Kong dollars; Danjuan agrees on both.
void serveVerifiedHongKongFunds(Harness& h)
{
    h.serveOverseas(providerData("hk-overseas/directory-rows.json"), providerData("hk-overseas/nav-rows.json"));
    h.server.serve(danjuanDetailPath("968001"), json(providerData("danjuan/detail-type-mark.json")));
    std::string other = providerData("danjuan/detail-type-mark.json");
    other.replace(other.find("968001"), 6, "968002");
    h.server.serve(danjuanDetailPath("968002"), json(other));
}

// ---- fetchFundDetail ----

TEST(FundDataRepositoryDetail, DetailIsFetchedAgainOnlyForANewNavDate)
{
    TempFolder folder;
    auto store = std::make_shared<infrastructure::DiskFileStore>(folder.path());
    HarnessOptions options;
    options.fileStore = store;
    Harness h(options);
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});
    h.server.serve(scriptPath("000001"), script());

    const model::FundDetail first = h.repo->fetchFundDetail("000001");
    h.advanceSeconds(3600);
    const model::FundDetail second = h.repo->fetchFundDetail("000001");

    EXPECT_EQ(first.name, "易方达消费行业股票");
    EXPECT_EQ(second, first);
    EXPECT_EQ(h.count(scriptPath("000001")), 1u);
    EXPECT_EQ(h.count(kMobileNav), 2u);
    EXPECT_TRUE(h.cache->contains("detail:000001-20240517"));
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-type:000001")->typeCode, "002");
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-confirmation:000001")->typeCode, "002");

    // The file is read back by a store opened afresh on the same folder.
    infrastructure::DiskFileStore reopened(folder.path());
    EXPECT_EQ(cache::DetailDiskCache(reopened).load("000001"), first);

    h.serveMobile({{"000001", data("latest-nav-0520.json")}});
    h.repo->fetchFundDetail("000001");
    EXPECT_EQ(h.count(scriptPath("000001")), 2u);
    EXPECT_TRUE(h.cache->contains("detail:000001-20240520"));
}

TEST(FundDataRepositoryDetail, DetailIsFetchedAgainAfterSevenDays)
{
    Harness h;
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});
    h.server.serve(scriptPath("000001"), script());
    h.repo->fetchFundDetail("000001");
    h.advanceSeconds(kSevenDays);
    h.repo->fetchFundDetail("000001");
    EXPECT_EQ(h.count(scriptPath("000001")), 1u);
    h.advanceSeconds(1);
    h.repo->fetchFundDetail("000001");
    EXPECT_EQ(h.count(scriptPath("000001")), 2u);
}

TEST(FundDataRepositoryDetail, FailingProbeSharesTheUnknownEntry)
{
    DiagnosticCapture diagnostics;
    Harness h;
    h.server.serve(kMobileNav, errorPage());
    h.server.serve(scriptPath("000001"), script());

    const model::FundDetail first = h.repo->fetchFundDetail("000001");
    EXPECT_EQ(h.repo->fetchFundDetail("000001"), first);

    EXPECT_EQ(h.count(scriptPath("000001")), 1u);
    EXPECT_TRUE(h.cache->contains("detail:000001-unknown"));
    EXPECT_FALSE(h.cache->contains("fund-type:000001"));
    const auto lines = diagnostics.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("ZuzuroVaroDar 详情 navDate 探测失败，退回拉取: ")) << lines[0];
}

TEST(FundDataRepositoryDetail, FailingDetailSourceKeepsOnlyTheTypeEntries)
{
    TempFolder folder;
    HarnessOptions options;
    options.fileStore = std::make_shared<infrastructure::DiskFileStore>(folder.path());
    options.adjust = [](config::MarketDataSettings& s) { s.hosts.fundData = "127.0.0.1:1"; };
    Harness h(options);
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});

    EXPECT_THROW(h.repo->fetchFundDetail("000001"), infrastructure::TransportError);
    EXPECT_TRUE(h.cache->contains("fund-type:000001"));
    EXPECT_TRUE(h.cache->contains("fund-confirmation:000001"));
    EXPECT_FALSE(h.cache->contains("detail:000001-20240517"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "fund-detail" / "000001.json"));
}

TEST(FundDataRepositoryDetail, AnErrorPageForTheScriptIsAFailureAndKeepsNoDetail)
{
    TempFolder folder;
    HarnessOptions options;
    options.fileStore = std::make_shared<infrastructure::DiskFileStore>(folder.path());
    Harness h(options);
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});
    h.server.serve(scriptPath("000001"), errorPage());

    EXPECT_THROW(h.repo->fetchFundDetail("000001"), MarketDataError::ParseFailed);
    EXPECT_FALSE(h.cache->contains("detail:000001-20240517"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "fund-detail" / "000001.json"));
}

TEST(FundDataRepositoryDetail, VerifiedHongKongFundIsRefusedFromTheCachedCapability)
{
    Harness h(withCapability());
    serveVerifiedHongKongFunds(h);
    h.serveMobile({{"968001", data("latest-nav-0517.json")}});
    h.server.serve(scriptPath("968001"), script());

    // Nothing cached yet: the detail source is asked like for any fund, and no probe is made.
    EXPECT_NO_THROW(h.repo->fetchFundDetail("968001"));
    EXPECT_EQ(h.count(scriptPath("968001")), 1u);
    EXPECT_EQ(h.count(danjuanDetailPath("968001")), 0u);

    ASSERT_EQ(h.capability->capability("968001", false).identity, model::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND);
    const std::size_t before = h.total();
    try {
        h.repo->fetchFundDetail("968001");
        ADD_FAILURE() << "expected the refusal";
    } catch (const MarketDataError::HkFund& e) {
        EXPECT_EQ(e.code(), "HK_FUND_DETAIL_UNSUPPORTED");
        EXPECT_STREQ(e.what(), "HK_FUND_DETAIL_UNSUPPORTED：互认基金请走 Quote/History 能力路由");
    }
    EXPECT_EQ(h.total(), before);
}

// ---- fundTypeReference / fundConfirmationReference ----

TEST(FundDataRepositoryTypeReference, MobileAnswerFillsBothEntriesForLaterCalls)
{
    Harness h;
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});
    h.repo->fetchFundQuote("000001");
    const std::size_t before = h.total();

    const auto type = h.repo->fundTypeReference("000001");
    const auto confirmation = h.repo->fundConfirmationReference("000001");

    ASSERT_TRUE(type);
    EXPECT_EQ(type->typeLabel, "混合型-偏股");
    EXPECT_EQ(type->subscriptionConfirmationLagTradingDays, 1);
    EXPECT_EQ(confirmation, type);
    EXPECT_EQ(h.total(), before);
}

TEST(FundDataRepositoryTypeReference, SearchServiceAnswersAndUnknownCodesAreAskedAgain)
{
    Harness h;
    h.server.serveWith(kFundSearch, [](const SeenRequest& r) {
        return json(r.params.at("key") == "000001" ? data("type-lookup-000001.json") : R"({"ErrCode":0,"Datas":[]})");
    });

    EXPECT_EQ(h.repo->fundTypeReference("000001"), (FundTypeReference{"000001", "混合型-偏股", "002"}));
    EXPECT_EQ(h.repo->fundTypeReference("000001")->typeCode, "002");
    EXPECT_EQ(h.count(kFundSearch), 1u);

    EXPECT_EQ(h.repo->fundTypeReference("999999"), std::nullopt);
    EXPECT_EQ(h.repo->fundTypeReference("999999"), std::nullopt);
    EXPECT_EQ(h.count(kFundSearch), 3u);
    EXPECT_FALSE(h.cache->contains("fund-type:999999"));
}

TEST(FundDataRepositoryTypeReference, ConfirmationTrimsTheCodeAndSkipsBlanks)
{
    Harness h;
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});

    EXPECT_EQ(h.repo->fundConfirmationReference(" \t "), std::nullopt);
    EXPECT_EQ(h.total(), 0u);

    const auto reference = h.repo->fundConfirmationReference(" 000001 ");
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->code, "000001");
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-type:000001"), reference);
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-confirmation:000001"), reference);
    ASSERT_EQ(h.total(), 1u);
    EXPECT_EQ(requestedCode(h.server.requests()[0]), "000001");
}

TEST(FundDataRepositoryTypeReference, ConfirmationFallsBackToTheSearchService)
{
    DiagnosticCapture diagnostics;
    Harness h;
    h.server.serve(kMobileNav, errorPage());
    h.server.serve(kFundSearch, json(data("type-lookup-000001.json")));

    const auto reference = h.repo->fundConfirmationReference("000001");

    EXPECT_EQ(reference, (FundTypeReference{"000001", "混合型-偏股", "002"}));
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-confirmation:000001"), reference);
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-type:000001"), reference);
    ASSERT_EQ(diagnostics.lines().size(), 1u);
    EXPECT_TRUE(diagnostics.lines()[0].starts_with("ZuzuroVaroDar 确认节奏探测失败，回退基金类型: "));
}

// ---- listedFundType / resolveListedFundType ----

TEST(FundDataRepositoryListedType, SecidsWithoutAFiveOrSixDigitCodeAskNothing)
{
    Harness h;
    for (const char* secid : {"510300", "1.5103", "1.5103001", "1.51030a", "1."})
        EXPECT_EQ(h.repo->listedFundType(secid), std::nullopt) << secid;
    EXPECT_EQ(h.total(), 0u);
}

TEST(FundDataRepositoryListedType, ProbeAsksWithTheCodeAfterThePoint)
{
    Harness h;
    h.serveMobile({{"02800", data("latest-nav-etf-510300.json")}});

    const auto reference = h.repo->listedFundType("116. 02800 ");

    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->code, "02800");
    EXPECT_EQ(h.cache->peek<std::optional<FundTypeReference>>("listed-probe:02800"), reference);
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-type:02800"), reference);
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-confirmation:02800"), reference);
    EXPECT_EQ(h.repo->listedFundType("116.02800"), reference);
    EXPECT_EQ(h.count(kMobileNav), 1u);
}

TEST(FundDataRepositoryListedType, ListedFundsAreTypedFromTheMobileAnswer)
{
    Harness h;
    h.serveMobile({{"510300", data("latest-nav-etf-510300.json")}, {"161725", data("latest-nav-lof-161725.json")}});

    const auto etf = h.repo->resolveListedFundType(" 510300 ");
    const auto* resolved = etf.get<ListedFundTypeResolution::Resolved>();
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->type, ListedFundType::PURE_ETF);
    EXPECT_EQ(resolved->reference->typeLabel, "指数型-股票");
    EXPECT_EQ(h.cache->peek<std::optional<ListedFundTypeResolution::Resolved>>("listed-type:510300"), *resolved);
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-type:510300"), resolved->reference);
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-confirmation:510300"), resolved->reference);
    EXPECT_EQ(h.repo->resolveListedFundType("510300"), etf);
    EXPECT_EQ(h.count(kMobileNav), 1u);

    EXPECT_EQ(h.repo->resolveListedFundType("161725").get<ListedFundTypeResolution::Resolved>()->type,
              ListedFundType::LOF);
}

// A code the service answers without the fund is marked unknown for 7 days; an answer that could
// not be read at all (error page, cut-off body, empty body) is a passing failure and marks nothing.
TEST(FundDataRepositoryListedType, OnlyAWellFormedAnswerWithoutTheFundMarksTheCodeUnknown)
{
    struct Case {
        const char* name;
        CannedAnswer answer;
        bool marks;
    };
    const std::vector<Case> cases = {
        {"null data", json(data("latest-nav-unknown-fund.json")), true},
        {"no data", json(providerData("fundquote/latest-nav-no-datas.json")), true},
        {"no NAV", json(providerData("fundquote/latest-nav-missing-nav.json")), true},
        {"error page", CannedAnswer{providerData("fundquote/not-found.html"), "text/html", 404}, false},
        {"truncated", json(providerData("fundquote/latest-nav-truncated.json")), false},
        {"empty body", json(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticCapture diagnostics;
        Harness h;
        h.server.serve(kMobileNav, c.answer);

        EXPECT_EQ(h.repo->listedFundType("1.510300"), std::nullopt);
        const auto first = h.repo->resolveListedFundType("510300");
        const auto* failed = first.get<ListedFundTypeResolution::FetchFailed>();
        ASSERT_TRUE(failed);
        ASSERT_TRUE(failed->message);
        EXPECT_EQ(c.marks, *failed->message == "数据解析失败：最新净值字段缺失") << *failed->message;
        EXPECT_EQ(h.cache->contains("listed-probe:510300"), c.marks);
        EXPECT_EQ(h.cache->contains("listed-type:510300"), c.marks);
        EXPECT_FALSE(h.cache->contains("fund-type:510300"));
        EXPECT_EQ(diagnostics.lines().size(), c.marks ? 0u : 2u);
        EXPECT_EQ(h.count(kMobileNav), 2u);

        h.advanceSeconds(kSevenDays);
        EXPECT_EQ(h.repo->listedFundType("1.510300"), std::nullopt);
        const auto later = h.repo->resolveListedFundType("510300");
        if (c.marks) {
            EXPECT_EQ(later, ListedFundTypeResolution(ListedFundTypeResolution::FetchFailed{}));
            EXPECT_EQ(h.count(kMobileNav), 2u);
            // The mark ends after 7 days.
            h.advanceSeconds(1);
            h.repo->listedFundType("1.510300");
            h.repo->resolveListedFundType("510300");
        }
        EXPECT_EQ(h.count(kMobileNav), 4u);
    }
}

TEST(FundDataRepositoryListedType, RenminbiHongKongFundResolvesAsOtherWithoutCaching)
{
    Harness h(withCapability());
    serveVerifiedHongKongFunds(h);
    h.serveMobile({{"968002", data("latest-nav-0517.json")}});

    const ListedFundTypeResolution expected =
        ListedFundTypeResolution::Resolved{ListedFundType::OTHER, FundTypeReference{"968001", "香港互认基金"}};
    EXPECT_EQ(h.repo->resolveListedFundType("968001"), expected);
    EXPECT_EQ(h.repo->resolveListedFundType(" 968001"), expected);
    EXPECT_FALSE(h.cache->contains("listed-type:968001"));
    EXPECT_FALSE(h.cache->contains("fund-type:968001"));
    EXPECT_EQ(h.count(kMobileNav), 0u);

    // Priced in Hong Kong dollars: the ordinary path asks the mobile API.
    const auto hkd = h.repo->resolveListedFundType("968002");
    EXPECT_TRUE(hkd.get<ListedFundTypeResolution::Resolved>());
    EXPECT_EQ(h.count(kMobileNav), 1u);
    EXPECT_TRUE(h.cache->contains("listed-type:968002"));
}

// The source's answer is judged by its reason; the text is the user's and may change.
TEST(FundDataRepositoryUnknownFund, OnlyTheNavMissingReasonMarksAFundUnknown)
{
    using Reason = MarketDataError::ParseFailed::Reason;
    EXPECT_TRUE(funddata::isUnknownFundAnswer(MarketDataError::ParseFailed("最新净值字段缺失", Reason::NavMissing)));
    EXPECT_TRUE(funddata::isUnknownFundAnswer(MarketDataError::ParseFailed("另一种说法", Reason::NavMissing)));
    EXPECT_FALSE(funddata::isUnknownFundAnswer(MarketDataError::ParseFailed("最新净值字段缺失")));
    EXPECT_FALSE(funddata::isUnknownFundAnswer(std::runtime_error("最新净值字段缺失")));
}

// ---- cancellation ----

TEST(FundDataRepositoryReferenceCancellation, CancelledMobileRequestsPassThroughWithoutMarksOrFallbacks)
{
    DiagnosticCapture diagnostics;
    Harness h;
    std::stop_source stop;
    h.server.serveWith(kMobileNav, h.cancellingResponder(stop));
    h.server.serve(kFundSearch, json(data("type-lookup-000001.json")));
    h.server.serve(scriptPath("000001"), script());

    EXPECT_THROW(h.repo->listedFundType("1.510300", stop.get_token()), OperationCancelled);
    stop = std::stop_source();
    h.server.serveWith(kMobileNav, h.cancellingResponder(stop));
    EXPECT_THROW(h.repo->resolveListedFundType("510300", stop.get_token()), OperationCancelled);
    stop = std::stop_source();
    h.server.serveWith(kMobileNav, h.cancellingResponder(stop));
    EXPECT_THROW(h.repo->fundConfirmationReference("000001", stop.get_token()), OperationCancelled);
    stop = std::stop_source();
    h.server.serveWith(kMobileNav, h.cancellingResponder(stop));
    EXPECT_THROW(h.repo->fetchFundDetail("000001", stop.get_token()), OperationCancelled);

    EXPECT_TRUE(diagnostics.lines().empty());
    EXPECT_FALSE(h.cache->contains("listed-probe:510300"));
    EXPECT_FALSE(h.cache->contains("listed-type:510300"));
    EXPECT_FALSE(h.cache->contains("fund-confirmation:000001"));
    EXPECT_FALSE(h.cache->contains("detail:000001-unknown"));
    EXPECT_EQ(h.count(kFundSearch), 0u);
    EXPECT_EQ(h.count(scriptPath("000001")), 0u);
}

} // namespace
} // namespace lkx::marketdata::repository::funddatatest
