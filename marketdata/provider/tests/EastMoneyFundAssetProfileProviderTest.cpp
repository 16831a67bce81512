#include "marketdata/provider/EastMoneyFundAssetProfileProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/tests/FundSourceLoopback.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using model::FundAssetProfile;
using model::FundAssetProfileSource;
using sourcetest::fixture;

constexpr std::int64_t kNow = 1'727'700'000'000;

std::optional<FundAssetProfile> parseFixture(const std::string& name, int* clockReads = nullptr)
{
    return EastMoneyFundAssetProfileProvider::parseAllocation("110011", fixture("asset-allocation/" + name), [=] {
        if (clockReads)
            ++*clockReads;
        return kNow;
    });
}

TEST(AssetAllocationSource, LatestReportWinsWhateverTheOrder)
{
    for (const char* name : {"two-reports.json", "two-reports-newest-first.json"}) {
        SCOPED_TRACE(name);
        const auto profile = parseFixture(name);
        ASSERT_TRUE(profile);
        FundAssetProfile expected;
        expected.code = "110011";
        expected.stockPercent = 85.12;
        expected.netAsset = 31.27;
        expected.allocationQuarter = "2024-09-30";
        expected.fetchedAtEpochMs = kNow;
        expected.source = FundAssetProfileSource::MOBILE_ALLOCATION;
        EXPECT_EQ(*profile, expected); // "--" and blank shares stay absent, type fields too
    }
}

TEST(AssetAllocationSource, EqualReportDatesKeepTheFirstAndAMissingDateCountsAsEmpty)
{
    EXPECT_EQ(parseFixture("same-date.json")->stockPercent, 60.5);
    const auto undated = parseFixture("no-date.json");
    EXPECT_EQ(undated->stockPercent, 2.0);
    EXPECT_EQ(undated->allocationQuarter, "2023-12-31");
}

TEST(AssetAllocationSource, UnreadableFiguresLeaveOnlyThoseFiguresAbsent)
{
    const auto profile = parseFixture("figures-unreadable.json");
    ASSERT_TRUE(profile);
    EXPECT_FALSE(profile->hasAllocation());
    EXPECT_FALSE(profile->netAsset);
    EXPECT_FALSE(profile->allocationQuarter);
}

TEST(AssetAllocationSource, AnswersWithoutEntriesGiveNothingAndDoNotReadTheClock)
{
    for (const char* name : {"datas-null.json", "datas-missing.json", "datas-empty.json"}) {
        SCOPED_TRACE(name);
        int reads = 0;
        EXPECT_FALSE(parseFixture(name, &reads));
        EXPECT_EQ(reads, 0);
    }
}

TEST(AssetAllocationSource, DocumentsOfAnotherShapeFailWithTheAllocationText)
{
    for (const char* name : {"gp-number.json", "datas-object.json", "datas-null-element.json", "top-level-array.json",
                             "truncated.json", "error-page.html", "empty.txt"}) {
        SCOPED_TRACE(name);
        try {
            parseFixture(name);
            ADD_FAILURE() << "no failure";
        } catch (const MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), "资产配置响应解析失败");
            EXPECT_STREQ(e.what(), "数据解析失败：资产配置响应解析失败");
        }
    }
}

TEST(AssetAllocationSource, NormalizedPercentReadsTrimmedNumbersOnly)
{
    const std::vector<std::pair<std::optional<std::string>, std::optional<double>>> cases = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"--", std::nullopt},
        {" -- ", std::nullopt},
        {"abc", std::nullopt},
        {"NaN", std::nullopt},
        {"1e999", std::nullopt},
        {" 85.12 ", 85.12},
        {"-3.5", -3.5},
        {"0", 0.0},
        {"12.5%", std::nullopt}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or("<none>"));
        EXPECT_EQ(EastMoneyFundAssetProfileProvider::normalizedPercent(text), expected);
    }
}

TEST(AssetAllocationSource, FetchesTheMobileAllocationEndpointWithoutHeaders)
{
    sourcetest::LoopbackSource server;
    server.serve("/FundMNewApi/FundMNAssetAllocationNew", fixture("asset-allocation/two-reports.json"));
    const EastMoneyFundAssetProfileProvider provider(server.transport(), server.config(), [] { return kNow; });

    const auto profile = provider.fetchAllocation("110011");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->stockPercent, 85.12);
    EXPECT_EQ(profile->fetchedAtEpochMs, kNow);
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].param("FCODE"), "110011");
    EXPECT_FALSE(seen[0].hasHeader("Referer"));
    EXPECT_FALSE(seen[0].hasHeader("User-Agent"));
}

TEST(AssetAllocationSource, ErrorPagesFailAsParseFailuresAndTransportFailuresPassOut)
{
    sourcetest::LoopbackSource server;
    server.route("/FundMNewApi/FundMNAssetAllocationNew", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(fixture("asset-allocation/error-page.html"), "text/html; charset=utf-8");
    });
    const EastMoneyFundAssetProfileProvider provider(server.transport(), server.config());
    EXPECT_THROW(provider.fetchAllocation("110011"), MarketDataError::ParseFailed);

    const EastMoneyFundAssetProfileProvider unreachable(server.transport(),
                                                        sourcetest::LoopbackSource::unreachableConfig());
    EXPECT_THROW(unreachable.fetchAllocation("110011"), infrastructure::TransportError);
}

} // namespace
} // namespace lkx::marketdata::provider
