#include "marketdata/provider/PingzhongdataAssetAllocationParser.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

std::optional<PingzhongdataAllocation> parse(std::string_view text)
{
    return PingzhongdataAssetAllocationParser::parse(text);
}

constexpr std::string_view kLabels = R"("categories":["2023-06-30","2023-09-30","2023-12-31"])";

TEST(PingzhongdataAssetAllocationParser, PicksTheLastPeriodTheNonEmptyShareSeriesShare)
{
    const std::string full =
        std::string("{") + std::string(kLabels) +
        R"(,"series":[{"name":"股票占净比","data":[80,82,85]},{"name":"债券占净比","data":[5,4,3]},)"
        R"({"name":"现金占净比","data":[10,9]},{"name":"净资产","data":[12.1,12.5,13.0]}]})";
    EXPECT_EQ(parse(full), (PingzhongdataAllocation{82.0, 4.0, 9.0, 12.5, "2023-09-30"}));

    const std::string noCash =
        std::string("{") + std::string(kLabels) +
        R"(,"series":[{"name":"股票占净比","data":[80,82,85]},{"name":"债券占净比","data":[5,4,3]},)"
        R"({"name":"净资产","data":[12.1,12.5,13.0]}]})";
    EXPECT_EQ(parse(noCash), (PingzhongdataAllocation{85.0, 3.0, std::nullopt, 13.0, "2023-12-31"}));

    const std::string shortNet =
        std::string("{") + std::string(kLabels) +
        R"(,"series":[{"name":"股票占净比","data":[80,82,85]},{"name":"净资产","data":[12.1]}]})";
    EXPECT_EQ(parse(shortNet), (PingzhongdataAllocation{85.0, std::nullopt, std::nullopt, std::nullopt, "2023-12-31"}));

    const std::string labelsOnly = std::string("{") + std::string(kLabels) + "}";
    EXPECT_EQ(parse(labelsOnly), (PingzhongdataAllocation{{}, {}, {}, {}, "2023-12-31"}));
}

TEST(PingzhongdataAssetAllocationParser, NamesMatchExactlyAndTheFirstSeriesOfANameCounts)
{
    const std::string text =
        std::string("{") + std::string(kLabels) +
        R"(,"series":[{"name":"股票占净比 ","data":[80,82,85]},{"name":"现金占净比","data":[7,8,9]},)"
        R"({"name":"现金占净比","data":[1,2,3]},{"name":"其他","data":[1]}]})";
    EXPECT_EQ(parse(text), (PingzhongdataAllocation{std::nullopt, std::nullopt, 9.0, std::nullopt, "2023-12-31"}));
}

TEST(PingzhongdataAssetAllocationParser, UnreadableValuesGiveNothing)
{
    const std::string fullSeries =
        R"("series":[{"name":"股票占净比","data":[80]},{"name":"债券占净比","data":[5]},{"name":"现金占净比","data":[10]},{"name":"净资产","data":[1]}])";
    for (const std::string& text :
         std::vector<std::string>{"{" + fullSeries + "}", R"({"categories":null,)" + fullSeries + "}",
                                  R"({"categories":[],)" + fullSeries + "}",
                                  R"({"categories":["a"],"series":[{"name":"股票占净比","data":[80,null]}]})",
                                  R"({"categories":["a"],"series":[{"data":[80]}]})",
                                  R"({"categories":["a"],"series":[{"name":"股票占净比","data":["80"]}]})",
                                  "{\"categories\":[\"a\"],\"ser", "null", ""}) {
        EXPECT_EQ(parse(text), std::nullopt) << text;
    }
    EXPECT_EQ(PingzhongdataAssetAllocationParser::parse(std::nullopt), std::nullopt);
}

} // namespace
} // namespace lkx::marketdata::provider
