#include "marketdata/model/StockQuote.h"

#include "marketdata/model/MarketDataJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lkx::marketdata::model;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Opt = std::optional<double>;

} // namespace

TEST(StockQuote, SanitizedRemovesImplausiblePricesAndChanges)
{
    const struct {
        Opt latest, changeRate, changeAmount;
        Opt expectLatest, expectRate, expectAmount;
    } cases[] = {
        {0.0, 1.2, 0.05, {}, {}, {}},
        {-3.0, {}, {}, {}, {}, {}},
        {kNaN, 1.0, 0.1, {}, {}, {}},
        {12.5, -100.0, -12.5, 12.5, {}, {}},
        {12.5, -99.99, -12.4, 12.5, -99.99, -12.4},
        {{}, -150.0, -3.0, {}, {}, {}},
        {12.5, {}, 7.0, 12.5, {}, 7.0},
        {12.5, kNaN, 1.0, 12.5, {}, {}},
        // Values without a JSON form are dropped too (they would fail the snapshot file's write).
        {kInf, 1.0, 0.1, {}, {}, {}},
        {12.5, kInf, 1.0, 12.5, {}, {}},
        {12.5, 1.0, -kInf, 12.5, 1.0, {}},
    };
    for (const auto& c : cases) {
        StockQuote q;
        q.secid = "1.600000";
        q.previousClose = 10.0;
        q.changePoint = 5.0;
        q.latest = c.latest;
        q.changeRate = c.changeRate;
        q.changeAmount = c.changeAmount;
        const StockQuote s = q.sanitized();
        const auto text = q.toString();
        EXPECT_EQ(s.latest, c.expectLatest) << text;
        EXPECT_EQ(s.changeRate, c.expectRate) << text;
        EXPECT_EQ(s.changeAmount, c.expectAmount) << text;
        EXPECT_EQ(s.previousClose, 10.0) << text;
        EXPECT_EQ(s.changePoint, 5.0) << text;
        EXPECT_EQ(s.sanitized(), s) << text;
        EXPECT_NO_THROW(writeJsonText(s, {.encodeDefaults = true})) << text;
    }
}

TEST(StockQuote, SanitizedLeavesEveryQuoteWritable)
{
    StockQuote q;
    q.secid = "0.000001";
    q.latest = 11.2;
    q.volume = kInf;
    q.high = kNaN;
    q.market = 0;
    q.quoteTime = Instant::ofEpochSecond(400'000'000'000); // beyond year 9999
    EXPECT_THROW(writeJsonText(q), JsonEncodeError);
    const StockQuote s = q.sanitized();
    EXPECT_FALSE(s.volume);
    EXPECT_FALSE(s.high);
    EXPECT_FALSE(s.quoteTime);
    EXPECT_EQ(s.latest, 11.2);
    EXPECT_EQ(s.market, 0);
}

TEST(StockQuote, SerialForm)
{
    EXPECT_EQ(writeJsonText(StockQuote{}), "{}");
    EXPECT_EQ(readJsonText<StockQuote>("{}"), StockQuote{});

    const auto q = readJsonText<StockQuote>(R"({"quoteTime":"2024-03-01T14:30:00+08:00","secid":"1.600000"})");
    EXPECT_EQ(q.secid, "1.600000");
    EXPECT_EQ(q.quoteTime, Instant::parse("2024-03-01T06:30:00Z"));
    EXPECT_FALSE(q.latest);
    EXPECT_EQ(writeJsonText(q), R"({"secid":"1.600000","quoteTime":"2024-03-01T06:30:00Z"})");
    EXPECT_FALSE(readJsonText<StockQuote>(R"({"name":null})").name);

    // The snapshot file: all 21 keys, nulls for absent values, unknown keys skipped on reading.
    StockQuote full = q;
    full.name = "浦发银行";
    full.latest = 7.12;
    full.market = 1;
    auto json = writeJson(full, {.encodeDefaults = true});
    EXPECT_EQ(json.size(), 21u);
    EXPECT_TRUE(json.at("inner").is_null());
    json["addedLater"] = "x";
    EXPECT_EQ(readJson<StockQuote>(json, {.ignoreUnknownKeys = true}), full);

    for (const char* bad : {R"({"secid":null})", R"({"market":2147483648})", R"({"market":1.5})",
                            R"({"quoteTime":"2024-03-01"})", R"({"latest":"7.1"})"})
        EXPECT_THROW(readJsonText<StockQuote>(bad), JsonDecodeError) << bad;
}
