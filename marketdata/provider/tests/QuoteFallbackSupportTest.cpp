#include "marketdata/provider/QuoteFallbackSupport.h"

#include "marketdata/time/ExchangeTime.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using time::ExchangeTime;

using model::Instant;

TEST(QuoteFallbackSupport, SecidSymbolMapsShanghaiShenzhenAndHongKongOnly)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"1.600519", "sh600519"},   {"0.000001", "sz000001"},  {"116.00700", "hk00700"},
        {"105.AAPL", std::nullopt}, {"100.NDX", std::nullopt}, {"1.", std::nullopt},
        {"600519", std::nullopt},   {"1.2.3", "sh2.3"},        {"01.600519", std::nullopt},
    };
    for (const auto& [secid, symbol] : cases)
        EXPECT_EQ(QuoteFallbackSupport::secidSymbol(secid), symbol) << secid;
}

TEST(QuoteFallbackSupport, UsSymbolReadsTheAliasTableExactly)
{
    struct Case {
        std::string secid;
        std::optional<std::string> tencent;
        std::optional<std::string> sina;
    };
    const std::vector<Case> cases{
        {"100.DJIA", "usDJI", "gb_$dji"},         {"100.DJI", "usDJI", "gb_$dji"},
        {"100.HSI", "hkHSI", "rt_hkHSI"},         {"100.SPX", "usINX", "gb_$inx"},
        {"100.IXIC", "usIXIC", "gb_$ixic"},       {"100.NDX", "usIXIC", "gb_$ndx"},
        {"100.NDX100", "usIXIC", "gb_$ndx"},      {"100.ndx", std::nullopt, std::nullopt},
        {"100.N225", std::nullopt, std::nullopt}, {"1.000001", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteFallbackSupport::usSymbol(c.secid, false), c.tencent) << c.secid;
        EXPECT_EQ(QuoteFallbackSupport::usSymbol(c.secid, true), c.sina) << c.secid;
    }
}

TEST(QuoteFallbackSupport, ParseLocalDateTimeReadsShanghaiTime)
{
    const auto threePm = Instant::parse("2024-03-01T07:00:00Z");
    EXPECT_EQ(QuoteFallbackSupport::parseLocalDateTime("2024-03-01 15:00:00"), threePm);
    EXPECT_EQ(QuoteFallbackSupport::parseLocalDateTime("2024-03-01T15:00"), threePm);
    EXPECT_EQ(QuoteFallbackSupport::parseLocalDateTime("2024-03-01 15:00:00.250"),
              Instant::parse("2024-03-01T07:00:00.250Z"));
    for (const std::string text : {"2024-03-01", "20240301150000", "", "2024-02-30 15:00:00", "2024-03-01 24:00:00",
                                   "2024-03-01 15:00:00 ", "2024/03/01 15:00:00"})
        EXPECT_EQ(QuoteFallbackSupport::parseLocalDateTime(text), std::nullopt) << text;
}

TEST(QuoteFallbackSupport, ParseLocalDateTimeInAnotherZoneFollowsItsDaylightSaving)
{
    // New York: UTC-5 in winter, UTC-4 from the second Sunday of March.
    EXPECT_EQ(QuoteFallbackSupport::parseLocalDateTime("2024-03-01 16:00:00", ExchangeTime::kNewYork),
              Instant::parse("2024-03-01T21:00:00Z"));
    EXPECT_EQ(QuoteFallbackSupport::parseLocalDateTime("2024-06-03 16:00:00", ExchangeTime::kNewYork),
              Instant::parse("2024-06-03T20:00:00Z"));
    EXPECT_EQ(QuoteFallbackSupport::parseLocalDateTime("2024-06-03 16:00:00", "Nowhere/Atlantis"), std::nullopt);
}

TEST(QuoteFallbackSupport, OnlyPlainSecidsAreSafeForAnAddress)
{
    for (const std::string secid : {"1.600519", "0.000001", "116.00700", "100.NDX100", "118.AU9999", "2.930050"})
        EXPECT_TRUE(QuoteFallbackSupport::isSafeSecid(secid)) << secid;
    for (const std::string secid :
         {"", "600519", ".600519", "1.", "1000.600519", "1.600519&fields=f1", "1.600519/../x", "1.6005 19",
          "1.600519\n", "a.600519", "1.1234567890123", "1.2.3", "1.６００５１９"})
        EXPECT_FALSE(QuoteFallbackSupport::isSafeSecid(secid)) << secid;
    EXPECT_EQ(QuoteFallbackSupport::portalSymbol("1.600519", true, true), "sh600519");
    EXPECT_EQ(QuoteFallbackSupport::portalSymbol("100.DJI", true, true), "gb_$dji");
    EXPECT_EQ(QuoteFallbackSupport::portalSymbol("100.DJI", true, false), std::nullopt);
    EXPECT_EQ(QuoteFallbackSupport::portalSymbol("1.2.3", true, true), std::nullopt);
    EXPECT_EQ(QuoteFallbackSupport::portalSymbol("1.600519,sz000001", false, true), std::nullopt);
}

} // namespace
} // namespace lkx::marketdata::provider
