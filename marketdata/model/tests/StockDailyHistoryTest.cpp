#include "marketdata/model/StockDailyHistory.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace lkx::marketdata::model;
using Transform = StockExecutionNormalization::PriceTransform;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kDay = 19723;

std::string fingerprintFailure(const std::vector<StockDailyPoint>& points,
                               const std::optional<StockExecutionNormalization>& n)
{
    try {
        computeStockPriceSeriesFingerprint(points, ADJUSTMENT_MODE_QFQ, "tencent", n);
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "<fingerprint>";
}

} // namespace

TEST(StockExecutionNormalization, NormalisesRawPricesPerDay)
{
    const auto factors = StockExecutionNormalization::ofFactors({{kDay, 0.98}, {kDay + 1, 0.0}});
    EXPECT_EQ(factors.normalizeExecutionPrice(kDay, 10.0), 10.0 * 0.98);
    EXPECT_FALSE(factors.normalizeExecutionPrice(kDay + 2, 10.0)); // no transform that day
    EXPECT_FALSE(factors.normalizeExecutionPrice(kDay + 1, 10.0)); // multiplier 0 kept, refused here
    for (double raw : {0.0, -1.0, kNaN, kInf})
        EXPECT_FALSE(factors.normalizeExecutionPrice(kDay, raw)) << raw;

    const auto offsets = StockExecutionNormalization::ofOffsets({{kDay, -0.35}});
    ASSERT_TRUE(offsets);
    EXPECT_EQ(offsets->transforms.at(kDay), (Transform{1.0, -0.35}));
    EXPECT_FALSE(offsets->normalizeExecutionPrice(kDay, 0.3)); // -0.05 is no price
    EXPECT_EQ(offsets->normalizeExecutionPrice(kDay, 10.0), 10.0 * 1.0 + -0.35);

    StockExecutionNormalization invalid;
    invalid.transforms[kDay] = Transform{1.0, kInf};
    EXPECT_FALSE(invalid.normalizeExecutionPrice(kDay, 10.0));
}

TEST(StockExecutionNormalization, OffsetsMayFallOnlySlightlyFromDayToDay)
{
    EXPECT_TRUE(StockExecutionNormalization::ofOffsets({{1, -0.50}, {2, -0.5005}, {3, -0.30}}));
    EXPECT_TRUE(StockExecutionNormalization::ofOffsets({{1, -0.50}, {2, -0.5009}, {3, -0.5018}}));
    EXPECT_FALSE(StockExecutionNormalization::ofOffsets({{1, -0.50}, {2, -0.502}}));
    EXPECT_FALSE(StockExecutionNormalization::ofOffsets({{1, 0.0}, {2, kNaN}}));
    EXPECT_TRUE(StockExecutionNormalization::ofOffsets({{2, -0.2}, {1, -0.5}}));
    const auto empty = StockExecutionNormalization::ofOffsets({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->transforms.empty());
}

TEST(PriceSeriesFingerprint, HashesTheCanonicalText)
{
    const std::vector<StockDailyPoint> points{{19724, 12.5}, {19723, 12.34}};
    StockExecutionNormalization n;
    n.transforms[19723] = Transform{1.0, -0.35};
    // SHA-256 of "mode=qfq\nsource=tencent\n19723:12.34\n19724:12.5\nnorm:19723:1.0:-0.35\n".
    EXPECT_EQ(computeStockPriceSeriesFingerprint(points, ADJUSTMENT_MODE_QFQ, "tencent", n),
              "b8be5836f7f82b8102516f7c63da34fadcff4ed1659a2ad3f02c893f893cf810");
    // The header lines alone.
    EXPECT_EQ(computeStockPriceSeriesFingerprint({}, ADJUSTMENT_MODE_QFQ, "eastmoney", std::nullopt),
              "3ccaaae375a6d89b485c0329551735194c0be2d028187bbfb339256fec4ec7c2");

    const auto fp = [](const std::vector<StockDailyPoint>& p, const std::optional<StockExecutionNormalization>& m) {
        return computeStockPriceSeriesFingerprint(p, ADJUSTMENT_MODE_QFQ, "tencent", m);
    };
    EXPECT_EQ(fp(points, std::nullopt), fp({points[1], points[0]}, std::nullopt));
    EXPECT_EQ(fp(points, StockExecutionNormalization{}), fp(points, std::nullopt));
    // Two closes of one day stay in their given order.
    EXPECT_NE(fp({{1, 1.0}, {1, 2.0}}, std::nullopt), fp({{1, 2.0}, {1, 1.0}}, std::nullopt));
    EXPECT_EQ(fp({{1, -0.0}}, std::nullopt), fp({{1, 0.0}}, std::nullopt));
}

TEST(PriceSeriesFingerprint, CanonicalNumbers)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {-0.0, "0.0"},
        {1e7, "1.0E7"},
        {0.0005, "5.0E-4"},
        {123.0, "123.0"},
        {12.34, "12.34"},
        {0.05, "0.05"},
        {1234567.5, "1234567.5"},
        {1.2345678e8, "1.2345678E8"},
        {-2.5e-4, "-2.5E-4"},
        {0.001, "0.001"},
        // The one number text of the code base, subnormals included.
        {std::numeric_limits<double>::denorm_min(), "4.9E-324"},
        {2 * std::numeric_limits<double>::denorm_min(), "1.0E-323"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canonicalPriceText(c.value), c.text) << c.text;
}

TEST(PriceSeriesFingerprint, RefusesValuesWithoutCanonicalText)
{
    EXPECT_EQ(fingerprintFailure({{1, kNaN}}, std::nullopt), "股票日线 close 非有限：NaN");
    EXPECT_EQ(fingerprintFailure({{1, -kInf}}, std::nullopt), "股票日线 close 非有限：-Infinity");
    // Points are written before transforms are checked, so the close is reported first.
    EXPECT_EQ(fingerprintFailure({{1, kInf}}, StockExecutionNormalization::ofFactors({{1, 0.0}})),
              "股票日线 close 非有限：Infinity");
    EXPECT_EQ(fingerprintFailure({{1, 1.0}}, StockExecutionNormalization::ofFactors({{19723, 0.0}})),
              "归一化变换非法: 19723 PriceTransform(multiplier=0.0, offset=0.0)");
}

TEST(NormalizeReplayStockSecid, Examples)
{
    const struct {
        const char* raw;
        std::optional<std::string> secid;
    } cases[] = {
        {"600000", "1.600000"},
        {"000001", "0.000001"},
        {"399001", "0.399001"},
        {"510300", {}},
        {"sh600000", "1.600000"},
        {"SH510300", {}},
        {"SZ000001", "0.000001"},
        {"SZ600000", {}},
        {"600000.SH", "1.600000"},
        {"510300.sse", "1.510300"},
        {"000001.SZSE", "0.000001"},
        {"1.510300", "1.510300"},
        {"0.399001", "0.399001"},
        {"116.00700", {}},
        {"1.60000", {}},
        {"600000.BJ", {}},
        {"SSE600000", {}},
        {" \u3000", {}},
        {"", {}},
        {" 600000\t", "1.600000"},
        {"1.６０００００", "1.６０００００"},
        {"６０００００", {}},
        {"1.600000.SH", {}},
        {".600000", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeReplayStockSecid(c.raw), c.secid) << c.raw;
}

TEST(StockDailyHistoryRangeResult, TextFormListsEveryField)
{
    StockDailyHistoryRangeResult r;
    r.points = {{19723, 12.34}};
    r.source = "tencent";
    r.executionNormalization = StockExecutionNormalization::ofFactors({{19723, 0.98}});
    EXPECT_EQ(r.toString(),
              "StockDailyHistoryRangeResult(points=[StockDailyPoint(epochDay=19723, close=12.34)], marketDays=[], "
              "requestedFrom=0, requestedTo=0, completeFrom=null, completeThrough=null, lastPricedEpochDay=null, "
              "leadingAnchorClose=null, isAuthoritativeComplete=false, priceSeriesFingerprint=, source=tencent, "
              "fetchedAt=0, executionNormalization=StockExecutionNormalization(transforms={19723=PriceTransform("
              "multiplier=0.98, offset=0.0)}))");
    StockDailyHistoryRangeResult other = r;
    other.executionNormalization->transforms[19723].offset = -0.0;
    EXPECT_NE(r, other);
}
