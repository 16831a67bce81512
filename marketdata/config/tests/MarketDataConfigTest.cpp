#include "marketdata/config/MarketDataConfig.h"

#include "marketdata/config/PreferredDataSource.h"

#include <gtest/gtest.h>

#include <atomic>

namespace lkx::marketdata::config {
namespace {

MarketDataConfig fixedClockConfig(std::int64_t now = 1'700'000'000'000)
{
    return MarketDataConfig({}, [now] { return now; });
}

TEST(MarketDataConfig, EstimatePageIsClampedAndAlwaysNumbered)
{
    const MarketDataConfig config;
    const std::string base = "https://fund.eastmoney.com/lof_fundguzhi";
    EXPECT_EQ(config.fundEstimatePage(0), base + "1.html");
    EXPECT_EQ(config.fundEstimatePage(-5), base + "1.html");
    EXPECT_EQ(config.fundEstimatePage(1), base + "1.html");
    EXPECT_EQ(config.fundEstimatePage(30), base + "30.html");
    EXPECT_EQ(config.fundEstimatePage(31), base + "30.html");
}

TEST(MarketDataConfig, NavHistoryDatesAppearOnlyWhenPresent)
{
    const MarketDataConfig config;
    const std::string base = "https://api.fund.eastmoney.com/f10/lsjz?fundCode=000001&pageIndex=1&pageSize=20";
    EXPECT_EQ(config.fundNavHistoryLsjz("000001", 1, 20, std::nullopt, std::nullopt), base);
    EXPECT_EQ(config.fundNavHistoryLsjz("000001", 1, 20, std::nullopt, "2024-03-01"), base + "&endDate=2024-03-01");
    EXPECT_EQ(config.fundNavHistoryLsjz("000001", 1, 20, "2024-01-01", "2024-03-01"),
              base + "&startDate=2024-01-01&endDate=2024-03-01");
}

TEST(MarketDataConfig, UrlEncodeEscapesEverythingButUnreservedBytes)
{
    EXPECT_EQ(MarketDataConfig::urlEncode("a b"), "a%20b");
    EXPECT_EQ(MarketDataConfig::urlEncode("中"), "%E4%B8%AD");
    EXPECT_EQ(MarketDataConfig::urlEncode("Az09-._~"), "Az09-._~");
    EXPECT_EQ(MarketDataConfig::urlEncode("+"), "%2B");
    EXPECT_EQ(MarketDataConfig::urlEncode(""), "");
}

TEST(MarketDataConfig, SearchWordsAreEncodedAndTokensComeFromSettings)
{
    MarketDataSettings settings;
    settings.searchSuggestToken = "TOKEN1";
    settings.limitPoolToken = "token2";
    const MarketDataConfig config(settings);
    EXPECT_EQ(config.fundSearch("易方达 a&b"),
              "https://fundsuggest.eastmoney.com/FundSearch/api/FundSearchAPI.ashx?m=1&key="
              "%E6%98%93%E6%96%B9%E8%BE%BE%20a%26b");
    EXPECT_EQ(config.indexSearch("沪深300"), "https://searchapi.eastmoney.com/api/suggest/get?input="
                                             "%E6%B2%AA%E6%B7%B1300&type=14&token=TOKEN1&count=20");
    EXPECT_EQ(config.limitPool("ZT", "20240301"),
              "https://push2ex.eastmoney.com/getTopicZTPool?ut=token2&dpt=wz.ztzt&Pageindex=0&pagesize=1"
              "&sort=code:asc&date=20240301");

    const MarketDataConfig defaults;
    EXPECT_EQ(defaults.settings().searchSuggestToken, "A1C5E09B7F2D4630B8E1C9A7F05D2B64");
    EXPECT_EQ(defaults.settings().limitPoolToken, "5b1f0c68e2a94d7f3c60b8e1a25f97d4");
}

TEST(MarketDataConfig, ArgumentsCannotChangeTheShapeOfAnAddress)
{
    const MarketDataConfig config;
    // Ordinary codes, secids, symbols and fixed words pass unchanged.
    EXPECT_NE(config.stockTrend("1.600000").find("?secid=1.600000&"), std::string::npos);
    EXPECT_NE(config.sectorList("m:90+t:2", "f62", 1).find("&fid=f62&fs=m:90+t:2&"), std::string::npos);
    EXPECT_EQ(config.sinaStockQuote("gb_$dji"), "https://hq.sinajs.cn/list=gb_$dji");
    // Anything else is escaped, so no parameter, segment or fragment can be added.
    EXPECT_NE(config.fundLatestNav("000001&deviceid=x#f").find("?FCODE=000001%26deviceid%3Dx%23f&deviceid=Wap"),
              std::string::npos);
    EXPECT_EQ(config.danjuanFundDetail("../admin"), "https://danjuanfunds.com/djapi/fund/..%2Fadmin");
    EXPECT_EQ(config.danjuanFundDetail(".."), "https://danjuanfunds.com/djapi/fund/%2E%2E");
    EXPECT_EQ(config.sinaStockQuotes({"sh600000", "a b/c"}), "https://hq.sinajs.cn/list=sh600000,a%20b%2Fc");
}

TEST(MarketDataConfig, BuildersMatchTheServiceLayouts)
{
    const auto config = fixedClockConfig(42);
    EXPECT_EQ(config.fundDetail("000001"), "https://fund.eastmoney.com/pingzhongdata/000001.js");
    EXPECT_EQ(config.fundHoldings("000001"),
              "https://fundf10.eastmoney.com/FundArchivesDatas.aspx?type=jjcc&code=000001&topline=10&year=&month=");
    EXPECT_EQ(config.holdingsReferer("000001"), "https://fundf10.eastmoney.com/ccmx_000001.html");
    EXPECT_EQ(config.fundLinkedEtfV2("000001", "dev1"),
              "https://fundmobapi.eastmoney.com/FundMNewApi/FundMNInverstPosition?FCODE=000001&deviceid=dev1"
              "&plat=Iphone&product=EFund&version=6.2.8");
    EXPECT_EQ(config.hkFundNav("968001", 1, 20, "2024-01-01", "2024-02-01"),
              "https://overseas.1234567.com.cn/overseasapi/OpenApiHander.ashx?api=HKFDApi&m=MethodJZ&hkfcode=968001"
              "&action=2&pageindex=1&pagesize=20&date1=2024-01-01&date2=2024-02-01");
    EXPECT_EQ(config.stockQuote("1.600000", MarketDataConfig::stockFields),
              "https://push2.eastmoney.com/api/qt/stock/get?secid=1.600000&fields="
              "f43,f44,f45,f46,f47,f48,f58,f60,f86,f107,f124,f169,f170,f171&invt=2&fltt=2&_=42");
    EXPECT_EQ(config.eastMoneyStockQuotes({}),
              "https://push2.eastmoney.com/api/qt/ulist.np/get?secids=&fields=f2,f3,f4,f5,f6,f12,f13,f14,f15,f16,"
              "f17,f18,f124&invt=2&fltt=2&_=42");
    EXPECT_EQ(config.eastMoneyStockQuotes({"1.600000", "0.000001"}).substr(0, 72),
              "https://push2.eastmoney.com/api/qt/ulist.np/get?secids=1.600000,0.000001");
    EXPECT_EQ(config.stockDailyRangeRaw("1.600000", "20240101", "20240301"),
              "https://push2his.eastmoney.com/api/qt/stock/kline/get?secid=1.600000&fields1=f1,f2,f3,f4,f5,f6"
              "&fields2=f51,f53&klt=101&fqt=0&beg=20240101&end=20240301&lmt=100000");
    EXPECT_EQ(config.sinaDailyRaw("sh600000"),
              "https://money.finance.sina.com.cn/cn/api/json_v2.php/CN_MarketDataService.getKLineData"
              "?symbol=sh600000&scale=240&ma=no&datalen=1023");
    EXPECT_EQ(config.tencentKLine("sh600000", "day"),
              "https://web.ifzq.gtimg.cn/appstock/app/fqkline/get?param=sh600000,day,,,200,qfq");
    EXPECT_EQ(config.navHistoryReferer(), (HeaderList{{"Referer", "http://fundf10.eastmoney.com/"}}));
    EXPECT_EQ(config.fundEstimatePageHeaders().at(1),
              (std::pair<std::string, std::string>{"Referer", "https://fund.eastmoney.com/fundguzhi.html"}));
    EXPECT_EQ(config.hkFundHeaders(), (HeaderList{{"Referer", "https://overseas.1234567.com.cn/"}}));
    EXPECT_EQ(config.sinaReferer(), "https://finance.sina.com.cn");
    EXPECT_EQ(config.appVersionEndpoint(), "https://larkspur.app/version.json");
}

TEST(MarketDataConfig, QuoteAddressesCarryTheCurrentMillisecond)
{
    std::atomic<std::int64_t> now{1000};
    const MarketDataConfig config({}, [&] { return now++; });
    EXPECT_NE(config.stockQuote("1.600000", "f43"), config.stockQuote("1.600000", "f43"));
}

TEST(MarketDataConfig, HostsAndSchemeComeFromSettings)
{
    MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.fundData = "127.0.0.1:8080";
    const MarketDataConfig config(settings);
    EXPECT_EQ(config.fundDetail("000001"), "http://127.0.0.1:8080/pingzhongdata/000001.js");
}

TEST(MarketDataConfig, DelayUrlMovesOnlyQuoteHosts)
{
    const auto config = fixedClockConfig(7);
    EXPECT_EQ(config.delayURL(config.eastMoneyStockQuotes({"1.600000"})),
              "https://push2delay.eastmoney.com/api/qt/ulist.np/get?secids=1.600000&fields=f2,f3,f4,f5,f6,f12,f13,"
              "f14,f15,f16,f17,f18,f124&invt=2&fltt=2&_=7");
    EXPECT_EQ(config.delayURL(config.stockKLine("1.600000", 101)).substr(0, 40),
              "https://push2delay.eastmoney.com/api/qt/");
    EXPECT_EQ(config.delayURL(config.fundHoldings("000001")), config.fundHoldings("000001"));
}

TEST(MarketDataConfig, MarketCenterTtl)
{
    EXPECT_EQ(MarketDataConfig::marketCenterTTL(true), 300);
    EXPECT_EQ(MarketDataConfig::marketCenterTTL(false), 86400);
}

TEST(IndexSymbols, QuoteCandidates)
{
    using V = std::vector<std::string>;
    struct Case {
        std::optional<std::string> exchange;
        std::optional<std::string> code;
        V expected;
    };
    const Case cases[] = {
        {"2", "399006", {"0.399006"}},
        {"2", "930050", {"2.930050"}},
        {"2", "000300", {"0.000300", "2.000300"}},
        {"1", "000001", {"1.000001"}},
        {"1", "", {}},
        {std::nullopt, "000001", {}},
        {"1", std::nullopt, {}},
        {"--", "AU9999", {"118.AU9999"}},
        {"--", "au9999", {}},
        {"3", "000001", {}},
        {"1", "  ", {"1.  "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarketDataConfig::indexSecidCandidates(c.exchange, c.code), c.expected)
            << c.exchange.value_or("<none>") << " " << c.code.value_or("<none>");
}

TEST(IndexSymbols, NavigationCandidatesFallBackToForeignAliases)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(MarketDataConfig::indexNavigationSecidCandidates("_UI", "ndx", std::nullopt), V{"100.NDX"});
    EXPECT_EQ(MarketDataConfig::indexNavigationSecidCandidates("_UI", "IXIC", "纳斯达克100指数"), V{"100.NDX"});
    EXPECT_EQ(MarketDataConfig::indexNavigationSecidCandidates("_UI", std::nullopt, "标普500"), V{"100.SPX"});
    EXPECT_EQ(MarketDataConfig::indexNavigationSecidCandidates("_UI", "djia", std::nullopt), V{"100.DJIA"});
    EXPECT_EQ(MarketDataConfig::indexNavigationSecidCandidates("_UI", "HSI", "恒生指数"), V{});
    EXPECT_EQ(MarketDataConfig::indexNavigationSecidCandidates("1", "000001", "纳斯达克100"), V{"1.000001"});
    EXPECT_EQ(MarketDataConfig::indexNavigationSecidCandidates("3", "NDX", std::nullopt), V{});
}

TEST(IndexSymbols, ForeignQuoteCandidate)
{
    EXPECT_EQ(MarketDataConfig::foreignIndexQuoteCandidate("sp500"), "100.SPX");
    EXPECT_EQ(MarketDataConfig::foreignIndexQuoteCandidate("NDX100"), "100.NDX");
    EXPECT_EQ(MarketDataConfig::foreignIndexQuoteCandidate("DJIA"), "100.DJIA");
    EXPECT_EQ(MarketDataConfig::foreignIndexQuoteCandidate("HSI"), std::nullopt);
    EXPECT_EQ(MarketDataConfig::foreignIndexQuoteCandidate(std::nullopt), std::nullopt);
}

TEST(PreferredDataSource, FromStorageValue)
{
    EXPECT_EQ(preferredDataSourceFromStorageValue("SiNa"), PreferredDataSource::SINA);
    EXPECT_EQ(preferredDataSourceFromStorageValue("tencent"), PreferredDataSource::TENCENT);
    EXPECT_EQ(preferredDataSourceFromStorageValue("eastmoney"), PreferredDataSource::EASTMONEY);
    EXPECT_EQ(preferredDataSourceFromStorageValue("sina "), PreferredDataSource::AUTO);
    EXPECT_EQ(preferredDataSourceFromStorageValue(""), PreferredDataSource::AUTO);
    EXPECT_EQ(preferredDataSourceFromStorageValue(std::nullopt), PreferredDataSource::AUTO);
}

} // namespace
} // namespace lkx::marketdata::config
