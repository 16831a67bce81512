#include "marketdata/model/FundQuote.h"

#include "marketdata/model/MarketDataJson.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lkx::marketdata::model;

namespace {

FundQuote estimatedQuote(const char* estimateTime)
{
    FundQuote q;
    q.code = "110011";
    q.name = "易方达中小盘";
    q.navDate = LocalDate::parse("2024-02-29");
    q.unitNAV = 3.1234;
    q.navChangeRate = -0.52;
    q.estimateNAV = 3.15;
    q.estimateChangeRate = 0.85;
    q.estimateTime = Instant::parse(estimateTime);
    q.isEstimated = true;
    q.indexCode = "000300";
    q.indexName = "沪深300";
    q.indexExch = "1";
    q.indexChangeRate = 1.1;
    q.estimateSource = FundEstimateSource::ASSOCIATED_INDEX;
    return q;
}

} // namespace

TEST(FundQuote, StaleEstimateIsDroppedButTheOfficialPartKept)
{
    const FundQuote q = estimatedQuote("2024-02-29T06:30:00Z");
    const std::int64_t today = LocalDate::parse("2024-03-01")->epochDay();
    const FundQuote official = q.withoutStaleEstimate(today);
    FundQuote expected = q;
    expected.isEstimated = false;
    expected.estimateNAV.reset();
    expected.estimateChangeRate.reset();
    expected.estimateTime.reset();
    expected.indexChangeRate.reset();
    expected.estimateSource.reset();
    EXPECT_EQ(official, expected);

    EXPECT_EQ(q.withoutStaleEstimate(today - 1), q);
    FundQuote noTime = q;
    noTime.estimateTime.reset();
    EXPECT_EQ(noTime.withoutStaleEstimate(today), noTime);
    FundQuote flagOff = q;
    flagOff.isEstimated = false;
    EXPECT_EQ(flagOff.withoutStaleEstimate(today), flagOff);
}

TEST(FundQuote, SerialFormWritesSerialNamesAndOmitsDefaults)
{
    const FundQuote q = estimatedQuote("2024-03-01T06:30:00.250Z");
    const std::string text = writeJsonText(q);
    EXPECT_EQ(text, R"({"code":"110011","name":"易方达中小盘","navDate":"2024-02-29","unitNAV":3.1234,)"
                    R"("navChangeRate":-0.52,"estimateNAV":3.15,"estimateChangeRate":0.85,)"
                    R"("estimateTime":"2024-03-01T06:30:00.250Z","isEstimated":true,"indexCode":"000300",)"
                    R"("indexName":"沪深300","indexExch":"1","indexChangeRate":1.1,)"
                    R"("estimateSource":"associatedIndex"})");
    EXPECT_EQ(readJsonText<FundQuote>(text), q);

    EXPECT_EQ(writeJsonText(FundQuote{}), "{}");
    EXPECT_EQ(readJsonText<FundQuote>("{}"), FundQuote{});

    // The snapshot file writes every key, absent values as null, and reads back the same quote.
    FundQuote official;
    official.code = "000001";
    official.unitNAV = 1.0;
    const auto full = writeJson(official, {.encodeDefaults = true});
    EXPECT_EQ(full.size(), 14u);
    EXPECT_TRUE(full.at("estimateSource").is_null());
    EXPECT_EQ(full.at("isEstimated"), false);
    EXPECT_EQ(readJson<FundQuote>(full), official);
}

TEST(FundQuote, StrictReadingFailures)
{
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"code":null})", "Unexpected null for non-optional field 'code' of 'FundQuote'"},
        {R"({"isEstimated":null})", "Unexpected null for non-optional field 'isEstimated' of 'FundQuote'"},
        {R"({"estimateSource":"ASSOCIATED_INDEX"})",
         "FundEstimateSource does not contain element with name 'ASSOCIATED_INDEX' (field 'estimateSource')"},
        {R"({"navDate":"2024-02-30"})", R"(Field 'navDate' expects a date yyyy-MM-dd, got "2024-02-30")"},
        {R"({"estimateTime":"2024-03-01T06:30:00"})",
         R"(Field 'estimateTime' expects an ISO 8601 instant, got "2024-03-01T06:30:00")"},
        {R"({"unitNAV":"1.0"})", R"(Field 'unitNAV' expects a number, got "1.0")"},
        {R"({"code":"1","extra":1})", "Encountered an unknown key 'extra' in 'FundQuote'"},
    };
    for (const auto& c : cases) {
        try {
            readJsonText<FundQuote>(c.json);
            ADD_FAILURE() << "read " << c.json;
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.json;
        }
    }
    EXPECT_EQ(readJsonText<FundQuote>(R"({"code":"1","name":null,"extra":1})", {.ignoreUnknownKeys = true}).code, "1");
}

TEST(FundQuote, NonFiniteNumbersAreNeverWritten)
{
    FundQuote q;
    q.unitNAV = std::numeric_limits<double>::infinity();
    EXPECT_THROW(writeJsonText(q), JsonEncodeError);
}

TEST(FundQuoteFetchResult, FailedWithoutCacheNeverCarriesAQuote)
{
    const FundQuoteFetchResult failed(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, "DANJUAN", 1709274660000,
                                      "HK_FUND_NAV_UNAVAILABLE");
    EXPECT_EQ(failed.lastAttemptErrorCode(), "HK_FUND_NAV_UNAVAILABLE");
    try {
        FundQuoteFetchResult(FundQuote{}, FundQuoteFetchState::FAILED_NO_CACHE);
        FAIL() << "a failed result with a quote was built";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "FAILED_NO_CACHE 不得携带 quote（必须返回可重试的空结果）");
    }
    const auto fresh = FundQuoteFetchResult::fresh(FundQuote{.code = "000001"}, "EAST_MONEY", 5);
    EXPECT_EQ(fresh.state(), FundQuoteFetchState::FRESH);
    EXPECT_FALSE(fresh.lastAttemptErrorCode());
    EXPECT_EQ(fresh.toString().rfind("FundQuoteFetchResult(quote=FundQuote(code=000001, name=null", 0), 0u);
    EXPECT_NE(fresh,
              FundQuoteFetchResult(FundQuote{.code = "000001"}, FundQuoteFetchState::STALE_CACHE, "EAST_MONEY", 5));
}
