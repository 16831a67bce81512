#include "core/common/Uuid.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/tests/FundDataRepositoryTestHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace lkx::marketdata::repository::funddatatest {
namespace {

using error::MarketDataError;
using infrastructure::OperationCancelled;
using model::FundQuoteFetchState;
using model::FundTypeReference;
using model::HkFundCapabilityResult;
using model::HkFundIdentityState;
using model::LocalDate;

constexpr const char* kFallbackLine = "ZuzuroVaroDar 最新净值探测失败，回退 pingzhongdata: ";

LocalDate day(int y, int m, int d)
{
    return *LocalDate::of(y, m, d);
}

// Mobile API and script file both fail: the mobile answer is an error page and the script's host
// refuses connections (the script route fails only on transport errors).
HarnessOptions scriptHostClosed()
{
    HarnessOptions options;
    options.adjust = [](config::MarketDataSettings& s) { s.hosts.fundData = "127.0.0.1:1"; };
    return options;
}

TEST(FundDataRepositoryQuote, CacheKeyPartWritesTheDateWithoutSeparators)
{
    EXPECT_EQ(FundDataRepository::cacheKeyPart(day(2024, 1, 5)), "20240105");
    EXPECT_EQ(FundDataRepository::cacheKeyPart(day(2024, 12, 31)), "20241231");
    EXPECT_EQ(FundDataRepository::cacheKeyPart(day(999, 3, 9)), "9990309");
    EXPECT_EQ(FundDataRepository::cacheKeyPart(std::nullopt), "unknown");
}

TEST(FundDataRepositoryQuote, RandomUuidV4HasTheVersionAndVariantDigits)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = FundDataRepository::randomUuidV4();
        ASSERT_TRUE(common::isUuid(id)) << id;
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string_view("89ab").find(id[19]), std::string_view::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(FundDataRepositoryQuote, MobileAnswerIsStoredWithBothTypeEntries)
{
    Harness h;
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});

    const model::FundQuote quote = h.repo->fetchFundQuote("000001");

    EXPECT_EQ(quote.code, "000001");
    EXPECT_EQ(quote.name, "华夏成长混合");
    EXPECT_EQ(quote.navDate, day(2024, 5, 17));
    EXPECT_EQ(quote.unitNAV, 1.234);
    EXPECT_EQ(quote.navChangeRate, 0.52);
    EXPECT_EQ(h.cache->peek<model::FundQuote>("quote:000001-20240517"), quote);
    const auto type = h.cache->peek<FundTypeReference>("fund-type:000001");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->typeLabel, "混合型-偏股");
    EXPECT_EQ(type->typeCode, "002");
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-confirmation:000001"), type);
    EXPECT_EQ(h.count(scriptPath("000001")), 0u);
}

// A corrected NAV of the same day is published after the first one: it replaces the held quote
// instead of being hidden behind it for seven days.
TEST(FundDataRepositoryQuote, CorrectedNavOfTheSameDayReplacesTheHeldQuote)
{
    Harness h;
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});
    EXPECT_EQ(h.repo->fetchFundQuote("000001").unitNAV, 1.234);

    h.cache->set("fund-type:000001", FundTypeReference{"000001", "旧类型"});
    h.cache->set("fund-confirmation:000001", FundTypeReference{"000001", "旧类型"});
    h.advanceSeconds(600);
    h.serveMobile({{"000001", data("latest-nav-0517-corrected.json")}});
    const model::FundQuote corrected = h.repo->fetchFundQuote("000001");

    EXPECT_EQ(corrected.unitNAV, 1.235);
    EXPECT_EQ(corrected.navChangeRate, 0.6);
    EXPECT_EQ(h.cache->peek<model::FundQuote>("quote:000001-20240517"), corrected);
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-type:000001")->typeLabel, "混合型-偏股");
    EXPECT_EQ(h.cache->peek<FundTypeReference>("fund-confirmation:000001")->typeLabel, "混合型-偏股");
    EXPECT_EQ(h.count(kMobileNav), 2u);

    h.serveMobile({{"000001", data("latest-nav-0520.json")}});
    EXPECT_EQ(h.repo->fetchFundQuote("000001").navDate, day(2024, 5, 20));
    EXPECT_TRUE(h.cache->contains("quote:000001-20240520"));
    EXPECT_TRUE(h.cache->contains("quote:000001-20240517"));
}

TEST(FundDataRepositoryQuote, AnswerWithoutNavDateUsesTheUnknownKey)
{
    Harness h;
    h.serveMobile({{"000001", data("latest-nav-no-date.json")}});
    const model::FundQuote quote = h.repo->fetchFundQuote("000001");
    EXPECT_FALSE(quote.navDate);
    EXPECT_EQ(h.cache->peek<model::FundQuote>("quote:000001-unknown"), quote);
}

TEST(FundDataRepositoryQuote, MobileFailureFallsBackToTheScriptWithoutStoringOrMarking)
{
    for (const std::string& mobileBody : {std::string("<html>502</html>"), data("latest-nav-unknown-fund.json")}) {
        SCOPED_TRACE(mobileBody);
        DiagnosticCapture diagnostics;
        Harness h;
        h.server.serve(kMobileNav, CannedAnswer{mobileBody});
        h.server.serve(scriptPath("000001"),
                       CannedAnswer{providerData("funddetail/detail-full.js"), "text/javascript"});

        const model::FundQuote quote = h.repo->fetchFundQuote("000001");

        EXPECT_EQ(quote.name, "易方达消费行业股票");
        EXPECT_EQ(quote.navDate, day(2024, 5, 17));
        EXPECT_EQ(quote.unitNAV, 3.921);
        ASSERT_EQ(diagnostics.lines().size(), 1u);
        EXPECT_TRUE(diagnostics.lines()[0].starts_with(kFallbackLine)) << diagnostics.lines()[0];
        EXPECT_FALSE(h.cache->contains("quote-fail:fund:000001"));
        EXPECT_FALSE(h.cache->contains("quote:000001-20240517"));
        EXPECT_FALSE(h.cache->contains("fund-type:000001"));
    }
}

TEST(FundDataRepositoryQuote, BothSourcesFailingStartsATwoMinuteCoolDown)
{
    DiagnosticCapture diagnostics;
    Harness h(scriptHostClosed());
    h.server.serve(kMobileNav, errorPage());

    EXPECT_THROW(h.repo->fetchFundQuote("000001"), infrastructure::TransportError);
    EXPECT_EQ(h.cache->peek<bool>("quote-fail:fund:000001"), true);
    EXPECT_EQ(h.count(kMobileNav), 1u);

    h.advanceSeconds(120);
    try {
        h.repo->fetchFundQuote("000001");
        ADD_FAILURE() << "expected the cool-down";
    } catch (const MarketDataError::CachedQuoteFailure& e) {
        EXPECT_EQ(e.providerKey(), "000001");
        EXPECT_STREQ(e.what(), "行情暂不可用（冷却中）：000001");
    }
    const auto during = h.repo->fetchFundQuoteResult("000001", true);
    EXPECT_EQ(during, model::FundQuoteFetchResult(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt,
                                                  h.millis(), std::nullopt));
    EXPECT_EQ(h.count(kMobileNav), 1u);

    // At 121 s the sources are asked again; a success ends the cool-down at once.
    h.advanceSeconds(1);
    h.serveMobile({{"000001", data("latest-nav-0517.json")}});
    EXPECT_EQ(h.repo->fetchFundQuote("000001").unitNAV, 1.234);
    EXPECT_EQ(h.count(kMobileNav), 2u);
    EXPECT_FALSE(h.cache->contains("quote-fail:fund:000001"));
}

// The script route answers an error page with a page it can read but that holds no NAV: that is a
// failure of both sources, never a quote without a price.
TEST(FundDataRepositoryQuote, ScriptPageWithoutNavIsAFailure)
{
    DiagnosticCapture diagnostics;
    Harness h;
    h.server.serve(kMobileNav, errorPage());
    h.server.serve(scriptPath("000001"), errorPage());

    EXPECT_THROW(h.repo->fetchFundQuote("000001"), MarketDataError::ParseFailed);
    EXPECT_EQ(h.cache->peek<bool>("quote-fail:fund:000001"), true);
    EXPECT_EQ(h.repo->fetchFundQuoteResult("000001", false).state(), FundQuoteFetchState::FAILED_NO_CACHE);
}

TEST(FundDataRepositoryQuote, FallbackSuccessEndsTheCoolDown)
{
    Harness h;
    h.server.serve(kMobileNav, errorPage());
    h.server.serve(scriptPath("000001"), CannedAnswer{providerData("funddetail/detail-full.js"), "text/javascript"});
    h.cache->set("quote-fail:fund:000001", true);
    h.advanceSeconds(121);
    DiagnosticCapture diagnostics;
    EXPECT_EQ(h.repo->fetchFundQuote("000001").unitNAV, 3.921);
    EXPECT_FALSE(h.cache->contains("quote-fail:fund:000001"));
}

// A refresh cancelled by its caller is not a failure of the fund: no fallback, no log line and no
// cool-down, so the next refresh asks the sources again.
TEST(FundDataRepositoryQuote, CancellationPassesThroughWithoutFallbackOrCoolDown)
{
    {
        DiagnosticCapture diagnostics;
        Harness h;
        std::stop_source stop;
        h.server.serveWith(kMobileNav, h.cancellingResponder(stop));
        h.server.serve(scriptPath("000001"),
                       CannedAnswer{providerData("funddetail/detail-full.js"), "text/javascript"});

        EXPECT_THROW(h.repo->fetchFundQuote("000001", stop.get_token()), OperationCancelled);
        EXPECT_EQ(h.count(scriptPath("000001")), 0u);
        EXPECT_TRUE(diagnostics.lines().empty());
        EXPECT_FALSE(h.cache->contains("quote-fail:fund:000001"));

        h.serveMobile({{"000001", data("latest-nav-0517.json")}});
        EXPECT_EQ(h.repo->fetchFundQuote("000001").unitNAV, 1.234);
    }
    {
        // Cancelled while the fallback runs.
        DiagnosticCapture diagnostics;
        Harness h;
        std::stop_source stop;
        h.server.serve(kMobileNav, errorPage());
        h.server.serveWith(scriptPath("000001"), h.cancellingResponder(stop));
        EXPECT_THROW(h.repo->fetchFundQuote("000001", stop.get_token()), OperationCancelled);
        EXPECT_FALSE(h.cache->contains("quote-fail:fund:000001"));
    }
    {
        // Cancelled before the call: no request at all, and the result form passes it on too.
        Harness h;
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(h.repo->fetchFundQuote("000001", stop.get_token()), OperationCancelled);
        EXPECT_THROW(h.repo->fetchFundQuoteResult("000001", false, stop.get_token()), OperationCancelled);
        EXPECT_EQ(h.total(), 0u);
        EXPECT_FALSE(h.cache->contains("quote-fail:fund:000001"));
    }
}

TEST(FundDataRepositoryQuote, MainlandResultCarriesTheClockAfterTheQuoteArrived)
{
    Harness h;
    auto now = h.now;
    h.server.serveWith(kMobileNav, [now](const SeenRequest&) {
        *now += 5'000;
        return json(data("latest-nav-0517.json"));
    });

    const auto result = h.repo->fetchFundQuoteResult("000001", false);

    ASSERT_TRUE(result.quote());
    EXPECT_EQ(result.quote()->unitNAV, 1.234);
    EXPECT_EQ(result.state(), FundQuoteFetchState::FRESH);
    EXPECT_EQ(result.provider(), "EAST_MONEY");
    EXPECT_EQ(result.fetchedAtEpochMillis(), kStartMillis + 5'000);
    EXPECT_EQ(result.lastAttemptErrorCode(), std::nullopt);
}

TEST(FundDataRepositoryQuote, MainlandFailureIsAFailedResultWithoutErrorCode)
{
    DiagnosticCapture diagnostics;
    Harness h(scriptHostClosed());
    h.server.serve(kMobileNav, errorPage());
    const auto result = h.repo->fetchFundQuoteResult("000001", false);
    EXPECT_EQ(result, model::FundQuoteFetchResult(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt,
                                                  kStartMillis, std::nullopt));
}

// ---- Hong Kong route ----

HkFundCapabilityResult verifiedCapability(std::optional<std::string> hkfcode)
{
    HkFundCapabilityResult c;
    c.code = "968001";
    c.isCandidate = true;
    c.identity = quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND;
    c.currency = model::HkFundCurrency::CNY;
    c.currencyCapability = model::HkFundCurrencyCapability::SUPPORTED_CNY;
    c.hkfcode = std::move(hkfcode);
    c.name = "东亚联丰亚洲债券及货币基金A";
    return c;
}

HkLatestCacheEntry plantedEntry(std::int64_t fetchedAt)
{
    model::FundQuote q;
    q.code = "968001";
    q.name = "东亚联丰亚洲债券及货币基金A";
    q.navDate = day(2024, 9, 20);
    q.unitNAV = 1.0;
    return HkLatestCacheEntry{q, "DANJUAN", fetchedAt};
}

TEST(FundDataRepositoryHkQuote, OverseasRowBecomesTheQuoteAndTheEntry)
{
    Harness h;
    h.serveOverseas(std::nullopt, providerData("hk-overseas/nav-rows.json"));

    const auto result = h.repo->hkLatestResult("968001", verifiedCapability("1001"), false);

    model::FundQuote expected;
    expected.code = "968001";
    expected.name = "东亚联丰亚洲债券及货币基金A";
    expected.navDate = day(2024, 9, 27);
    expected.unitNAV = 1.0234;
    EXPECT_EQ(result, model::FundQuoteFetchResult::fresh(expected, "EAST_MONEY_OVERSEAS", kStartMillis));
    EXPECT_EQ(h.cache->peek<HkLatestCacheEntry>("hk-quote:968001"),
              (HkLatestCacheEntry{expected, "EAST_MONEY_OVERSEAS", kStartMillis}));
    const auto requests = h.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.at("hkfcode"), "1001");
    EXPECT_EQ(requests[0].params.at("pageindex"), "0");
    EXPECT_EQ(requests[0].params.at("pagesize"), "1");
    EXPECT_EQ(requests[0].params.at("date1"), "");
    EXPECT_EQ(requests[0].params.at("date2"), "");
    EXPECT_FALSE(h.cache->contains("quote-fail:fund:968001"));
}

TEST(FundDataRepositoryHkQuote, WithoutHkfcodeOnlyDanjuanIsAsked)
{
    Harness h;
    h.serveOverseas(std::nullopt, providerData("hk-overseas/nav-rows.json"));
    h.server.serve(danjuanNavPath("968001"), json(providerData("danjuan/nav-rows.json")));

    const auto result = h.repo->hkLatestResult("968001", verifiedCapability(std::nullopt), false);

    EXPECT_EQ(result.state(), FundQuoteFetchState::FRESH);
    EXPECT_EQ(result.provider(), "DANJUAN");
    EXPECT_EQ(result.quote()->navDate, day(2024, 9, 27));
    EXPECT_EQ(result.quote()->unitNAV, 1.0123);
    EXPECT_EQ(result.quote()->navChangeRate, 0.52);
    EXPECT_EQ(h.overseasNavCount(), 0u);
    const auto requests = h.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.at("page"), "1");
    EXPECT_EQ(requests[0].params.at("size"), "1");
}

TEST(FundDataRepositoryHkQuote, FailedOrEmptyOverseasPageMovesOnToDanjuan)
{
    for (const std::optional<std::string>& overseas :
         {std::optional<std::string>{}, std::optional(providerData("hk-overseas/nav-empty.json"))}) {
        Harness h;
        h.serveOverseas(std::nullopt, overseas);
        h.server.serve(danjuanNavPath("968001"), json(providerData("danjuan/nav-rows.json")));
        const auto result = h.repo->hkLatestResult("968001", verifiedCapability("1001"), false);
        EXPECT_EQ(result.provider(), "DANJUAN");
        EXPECT_EQ(h.overseasNavCount(), 1u);
        EXPECT_EQ(h.count(danjuanNavPath("968001")), 1u);
    }
}

TEST(FundDataRepositoryHkQuote, EntryIsFreshFor900SecondsInclusive)
{
    Harness h;
    h.serveOverseas(std::nullopt, providerData("hk-overseas/nav-rows.json"));
    h.cache->set("hk-quote:968001", plantedEntry(kStartMillis));

    h.advanceSeconds(900);
    const auto fresh = h.repo->hkLatestResult("968001", verifiedCapability("1001"), false);
    EXPECT_EQ(fresh, model::FundQuoteFetchResult::fresh(plantedEntry(kStartMillis).quote, "DANJUAN", kStartMillis));
    EXPECT_EQ(h.total(), 0u);

    h.advanceMillis(1);
    const auto refetched = h.repo->hkLatestResult("968001", verifiedCapability("1001"), false);
    EXPECT_EQ(refetched.provider(), "EAST_MONEY_OVERSEAS");
    EXPECT_EQ(refetched.fetchedAtEpochMillis(), kStartMillis + 900'001);
    EXPECT_EQ(h.cache->peek<HkLatestCacheEntry>("hk-quote:968001")->fetchedAtEpochMillis, kStartMillis + 900'001);
    EXPECT_EQ(h.overseasNavCount(), 1u);
}

TEST(FundDataRepositoryHkQuote, FailingSourcesAnswerTheHeldEntryAsStale)
{
    // 20 minutes old, unforced; and 1 minute old, forced: both ask the sources and fall back.
    for (const auto& [ageSeconds, force] : {std::pair{1200, false}, std::pair{60, true}}) {
        SCOPED_TRACE(ageSeconds);
        Harness h;
        h.cache->set("hk-quote:968001", plantedEntry(kStartMillis));
        h.advanceSeconds(ageSeconds);

        const auto result = h.repo->hkLatestResult("968001", verifiedCapability("1001"), force);

        EXPECT_EQ(result,
                  model::FundQuoteFetchResult(plantedEntry(kStartMillis).quote, FundQuoteFetchState::STALE_CACHE,
                                              "DANJUAN", kStartMillis, "HK_FUND_NAV_UNAVAILABLE"));
        EXPECT_EQ(h.overseasNavCount(), 1u);
        EXPECT_EQ(h.count(danjuanNavPath("968001")), 1u);
        EXPECT_EQ(h.cache->peek<HkLatestCacheEntry>("hk-quote:968001"), plantedEntry(kStartMillis));
        EXPECT_FALSE(h.cache->contains("quote-fail:fund:968001"));
    }
}

TEST(FundDataRepositoryHkQuote, FailingSourcesWithoutEntryGiveNavUnavailable)
{
    Harness h;
    h.server.serve(danjuanNavPath("968001"), json(providerData("danjuan/nav-no-items.json")));
    const auto result = h.repo->hkLatestResult("968001", verifiedCapability("1001"), false);
    EXPECT_EQ(result, model::FundQuoteFetchResult(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt,
                                                  kStartMillis, "HK_FUND_NAV_UNAVAILABLE"));
    EXPECT_FALSE(h.cache->contains("hk-quote:968001"));
}

TEST(FundDataRepositoryHkQuote, CancellationPassesThroughAndLeavesTheEntry)
{
    for (const bool cancelOverseas : {true, false}) {
        Harness h;
        std::stop_source stop;
        if (cancelOverseas)
            h.server.serveWith(kOverseas, h.cancellingResponder(stop));
        h.server.serveWith(danjuanNavPath("968001"), h.cancellingResponder(stop));
        h.cache->set("hk-quote:968001", plantedEntry(kStartMillis));
        h.advanceSeconds(3600);

        EXPECT_THROW(h.repo->hkLatestResult("968001", verifiedCapability("1001"), false, stop.get_token()),
                     OperationCancelled);
        EXPECT_EQ(h.count(danjuanNavPath("968001")), cancelOverseas ? 0u : 1u);
        EXPECT_EQ(h.cache->peek<HkLatestCacheEntry>("hk-quote:968001"), plantedEntry(kStartMillis));
    }
}

// ---- Routing through the capability repository ----

class FundDataRepositoryRouting : public ::testing::Test {
  protected:
    void SetUp() override
    {
        HarnessOptions options;
        options.withCapabilityRepository = true;
        h = std::make_unique<Harness>(options);
    }
    std::unique_ptr<Harness> h;
};

TEST_F(FundDataRepositoryRouting, VerifiedFundTakesTheHongKongRoute)
{
    h->serveOverseas(providerData("hk-overseas/directory-rows.json"), providerData("hk-overseas/nav-rows.json"));
    h->server.serve(danjuanDetailPath("968001"), json(providerData("danjuan/detail-type-mark.json")));
    h->serveMobile({{"968001", data("latest-nav-0517.json")}});

    const auto result = h->repo->fetchFundQuoteResult("968001", false);

    EXPECT_EQ(result.state(), FundQuoteFetchState::FRESH);
    EXPECT_EQ(result.provider(), "EAST_MONEY_OVERSEAS");
    EXPECT_EQ(result.quote()->navDate, day(2024, 9, 27));
    EXPECT_EQ(result.quote()->name, "东亚联丰亚洲债券及货币基金A");
    EXPECT_EQ(h->count(kMobileNav), 0u);
}

TEST_F(FundDataRepositoryRouting, UnsettledIdentityFailsWithoutAskingAnyQuoteSource)
{
    // Only Danjuan answers: the directory is down, so the identity stays unverified.
    DiagnosticCapture diagnostics;
    h->server.serve(danjuanDetailPath("968001"), json(providerData("danjuan/detail-type-mark.json")));
    h->serveMobile({{"968001", data("latest-nav-0517.json")}});

    const auto result = h->repo->fetchFundQuoteResult("968001", false);

    EXPECT_EQ(result, model::FundQuoteFetchResult(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt,
                                                  kStartMillis, "HK_FUND_IDENTITY_UNVERIFIED"));
    EXPECT_EQ(h->count(kMobileNav), 0u);
    EXPECT_EQ(h->overseasNavCount(), 0u);
    EXPECT_EQ(h->count(danjuanNavPath("968001")), 0u);
}

TEST_F(FundDataRepositoryRouting, OrdinaryFundTakesTheMainlandRoute)
{
    h->serveMobile({{"000001", data("latest-nav-0517.json")}});
    const auto result = h->repo->fetchFundQuoteResult("000001", true);
    EXPECT_EQ(result.provider(), "EAST_MONEY");
    EXPECT_EQ(result.quote()->unitNAV, 1.234);
}

TEST(FundDataRepositoryRoutingWithoutCapability, EveryFundTakesTheMainlandRoute)
{
    Harness h;
    h.serveMobile({{"968001", data("latest-nav-0517.json")}});
    const auto result = h.repo->fetchFundQuoteResult("968001", false);
    EXPECT_EQ(result.provider(), "EAST_MONEY");
    EXPECT_EQ(h.overseasNavCount(), 0u);
}

} // namespace
} // namespace lkx::marketdata::repository::funddatatest
