#include "marketdata/model/FundReferenceObservation.h"
#include "marketdata/model/MarketCentre.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/model/SearchResult.h"
#include "marketdata/model/Trend.h"

#include <gtest/gtest.h>

using namespace lkx::marketdata::model;

TEST(Trend, PeriodSerialNamesAndDefaults)
{
    EXPECT_EQ(readJsonText<TrendData>("{}"), TrendData{});
    EXPECT_EQ(writeJsonText(TrendData{}), "{}");
    EXPECT_EQ(writeJsonText(TrendData{.secid = "1.000001"}), R"({"secid":"1.000001"})");
    EXPECT_EQ(writeJson(TrendData{}, {.encodeDefaults = true}).at("period"), "INTRADAY");
    EXPECT_EQ(writeJsonText(TrendData{.period = TrendPeriod::DAY_K}), R"({"period":"dayK"})");
    EXPECT_EQ(readJsonText<TrendData>(R"({"period":"INTRADAY"})").period, TrendPeriod::INTRADAY);
    EXPECT_EQ(readJsonText<TrendData>(R"({"period":"monthK"})").period, TrendPeriod::MONTH_K);
    for (const char* bad :
         {R"({"period":"intraday"})", R"({"period":"DAY_K"})", R"({"secid":null})", R"({"items":null})",
          R"({"items":[null]})", R"({"items":[{"close":null}]})", R"({"items":[{"time":"2024-03-01T01:31"}]})"})
        EXPECT_THROW(readJsonText<TrendData>(bad), JsonDecodeError) << bad;

    EXPECT_EQ(readJsonText<TrendItem>("{}"), TrendItem{});
    EXPECT_EQ(writeJsonText(TrendItem{.close = 10.5}), R"({"close":10.5})");
    EXPECT_EQ(writeJsonText(TrendItem{.close = -0.0}), R"({"close":-0.0})");
    const TrendItem bar{Instant::parse("2024-03-01T06:30:00.250Z"), 10.0, 11.0, 9.5, 10.5, 1200.0, std::nullopt};
    EXPECT_EQ(writeJsonText(bar),
              R"({"time":"2024-03-01T06:30:00.250Z","open":10.0,"high":11.0,"low":9.5,"close":10.5,"volume":1200.0})");
    EXPECT_EQ(bar.toString(), "TrendItem(time=2024-03-01T06:30:00.250Z, open=10.0, high=11.0, low=9.5, close=10.5, "
                              "volume=1200.0, average=null)");

    TrendData a{"1.000001", TrendPeriod::DAY_K, {TrendItem{.close = 1.0}, TrendItem{.close = 2.0}}};
    TrendData b = a;
    std::swap(b.items[0], b.items[1]);
    EXPECT_NE(a, b);
}

TEST(SearchResult, KindIsWrittenByItsLowerCaseNameAndDefaultsToStock)
{
    const SearchResult empty = readJsonText<SearchResult>("{}");
    EXPECT_EQ(empty, SearchResult{});
    EXPECT_EQ(empty.kind, HoldingKind::STOCK);

    const auto fund = SearchResult::of(HoldingKind::FUND, "000001", "华夏成长");
    EXPECT_EQ(fund.id, "fund_000001");
    EXPECT_EQ(writeJsonText(fund), R"({"id":"fund_000001","kind":"fund","code":"000001","name":"华夏成长"})");
    const auto stock = SearchResult::of(HoldingKind::STOCK, "1.600000", "浦发银行");
    EXPECT_EQ(writeJsonText(stock), R"({"id":"stock_1.600000","code":"1.600000","name":"浦发银行"})");
    EXPECT_EQ(SearchResult::of(HoldingKind::INDEX, "1.000001", "上证指数").id, "index_1.000001");
    EXPECT_EQ(readJsonText<SearchResult>(R"({"kind":"index"})").kind, HoldingKind::INDEX);
    EXPECT_THROW(readJsonText<SearchResult>(R"({"kind":"FUND"})"), JsonDecodeError);
    EXPECT_NE(fund, SearchResult::of(HoldingKind::FUND, "000001", "其他"));
}

TEST(LossyDoubleSerializer, ReadsNumbersAndNumericTextAndNothingElse)
{
    const struct {
        const char* json;
        std::optional<double> value;
    } cases[] = {
        {"1.25", 1.25},       {R"("1.25")", 1.25}, {R"("  1.25 ")", 1.25}, {R"("-3e2")", -300.0},
        {"-7", -7.0},         {R"("")", {}},       {R"("-")", {}},         {R"("--")", {}},
        {R"("1,234.5")", {}}, {"null", {}},        {"true", {}},           {"{}", {}},
        {"[1]", {}},          {R"("NaN")", {}},    {R"("Infinity")", {}},  {R"("\u3000 2.5")", 2.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LossyDoubleSerializer::read(Json::parse(c.json)), c.value) << c.json;

    EXPECT_EQ(LossyDoubleSerializer::write(std::nullopt), Json(""));
    EXPECT_EQ(LossyDoubleSerializer::write(12.5), Json("12.5"));
    EXPECT_EQ(LossyDoubleSerializer::read(LossyDoubleSerializer::write(1e7)), 1e7);
    EXPECT_EQ(LossyDoubleSerializer::read(LossyDoubleSerializer::write(std::nullopt)), std::nullopt);
    EXPECT_EQ(LossyDoubleSerializer::kSerialName, "LossyDouble");
}

namespace {

// A row of an outside sector list, read tolerantly field by field.
struct SectorRow {
    std::string code{};
    std::optional<double> changeRate{};
    static constexpr std::string_view kTypeName = "SectorRow";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{lkx::common::field("code", &SectorRow::code),
                                      codecField<LossyDoubleSerializer>("changeRate", &SectorRow::changeRate)};
    }
    LKX_RECORD(SectorRow)
};

// The three selector enumerations as a request would carry them.
struct Choice {
    SectorType type{};
    SectorSort sort{};
    RateCode rate{};
    static constexpr std::string_view kTypeName = "Choice";
    static constexpr auto fields()
    {
        using lkx::common::required;
        return lkx::common::FieldList{required("type", &Choice::type), required("sort", &Choice::sort),
                                      required("rate", &Choice::rate)};
    }
    LKX_RECORD(Choice)
};

} // namespace

TEST(LossyDoubleSerializer, APlaceholderNeverFailsTheEnclosingRow)
{
    EXPECT_EQ(readJsonText<SectorRow>(R"({"code":"BK0477","changeRate":"-"})"), (SectorRow{"BK0477", {}}));
    EXPECT_EQ(readJsonText<SectorRow>(R"({"code":"BK0477","changeRate":" 1.5"})"), (SectorRow{"BK0477", 1.5}));
    EXPECT_EQ(writeJsonText(SectorRow{"BK0477", 1.5}), R"({"code":"BK0477","changeRate":"1.5"})");
    EXPECT_EQ(writeJsonText(SectorRow{"BK0477", {}}, {.encodeDefaults = true}),
              R"({"code":"BK0477","changeRate":null})");
}

TEST(MarketCentre, RecordsAndLowerCaseEnumerations)
{
    EXPECT_EQ(readJsonText<SectorQuote>("{}"), SectorQuote{});
    EXPECT_EQ(writeJsonText(SectorQuote{}), "{}");
    EXPECT_EQ(readJsonText<LimitPoolStats>("{}"), LimitPoolStats{});
    EXPECT_EQ(readJsonText<MarketStats>("{}"), MarketStats{});
    EXPECT_EQ(writeJsonText(MarketStats{12, 30, 0}), R"({"up":12,"down":30})");
    EXPECT_EQ(readJsonText<RateQuote>(writeJsonText(RateQuote{"usdcny", "美元/人民币", 7.1, -0.1, 1709274660000})),
              (RateQuote{"usdcny", "美元/人民币", 7.1, -0.1, 1709274660000}));

    const auto c = readJsonText<Choice>(R"({"type":"industry","sort":"asc","rate":"usdcny"})");
    EXPECT_EQ(c.type, SectorType::INDUSTRY);
    EXPECT_EQ(c.sort, SectorSort::ASC);
    EXPECT_EQ(c.rate, RateCode::USDCNY);
    EXPECT_THROW(readJsonText<Choice>(R"({"type":"INDUSTRY","sort":"asc","rate":"usdcny"})"), JsonDecodeError);
    EXPECT_EQ(writeJsonText(Choice{SectorType::CONCEPT, SectorSort::DESC, RateCode::GBPCNY}),
              R"({"type":"concept","sort":"desc","rate":"gbpcny"})");
    EXPECT_EQ(rateCodeLabel(RateCode::HKDCNY), "港币/人民币");
}

TEST(FundReferenceObservation, ComparesEveryField)
{
    const FundReferenceObservation a{"110011",  ReferenceBasis::LINKED_INDEX, 1.02, 0.8, 19783, 1709274660000, "000300",
                                     "沪深300", ValuationFetchState::FRESH};
    FundReferenceObservation b = a;
    b.fetchState = ValuationFetchState::STALE_CACHE;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.toString().rfind("FundReferenceObservation(code=110011, basis=LINKED_INDEX, referenceNAV=1.02", 0), 0u);
}
