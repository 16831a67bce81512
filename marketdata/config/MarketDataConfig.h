#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lkx::marketdata::config {

// Request headers in the order they are sent.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Where the outside services live. Each host is an authority (host name, optionally ":port");
// tests point every source at a loopback server by changing these and `scheme`.
struct MarketDataHosts {
    std::string fundData = "fund.eastmoney.com";
    std::string fundArchive = "fundf10.eastmoney.com";
    std::string fundNavApi = "api.fund.eastmoney.com";
    std::string mobileFundApi = "fundmobapi.eastmoney.com";
    std::string fundSearch = "fundsuggest.eastmoney.com";
    std::string indexSearch = "searchapi.eastmoney.com";
    std::string liveQuote = "push2.eastmoney.com";
    std::string quoteHistory = "push2his.eastmoney.com";
    std::string delayedQuote = "push2delay.eastmoney.com";
    std::string limitPool = "push2ex.eastmoney.com";
    std::string overseasFundApi = "overseas.1234567.com.cn";
    std::string danjuan = "danjuanfunds.com";
    std::string sinaQuote = "hq.sinajs.cn";
    std::string sinaPortal = "finance.sina.com.cn";
    std::string sinaKLine = "money.finance.sina.com.cn";
    std::string tencentQuote = "qt.gtimg.cn";
    std::string tencentChart = "web.ifzq.gtimg.cn";
    std::string makerWeb = "larkspur.app";
};

struct MarketDataSettings {
    MarketDataHosts hosts{};
    // Scheme of every endpoint that the services serve over TLS ("http" only for loopback tests).
    std::string scheme = "https";
    // Access tokens of the provider's search-suggest and limit-pool services. They travel in
    // request addresses, so addresses are never logged.
    std::string searchSuggestToken = "A1C5E09B7F2D4630B8E1C9A7F05D2B64";
    std::string limitPoolToken = "5b1f0c68e2a94d7f3c60b8e1a25f97d4";
};

// Builds every outside request address and holds the header sets and market-data constants.
// Immutable after construction; every builder may be called from any thread.
//
// Codes, secids, symbols and other words placed into an address are passed through
// `encodeArgument`, so a malformed argument can never add a parameter, a path segment or a
// fragment; ordinary codes come out unchanged. Free-text search words go through `urlEncode`.
class MarketDataConfig {
  public:
    using Clock = std::function<std::int64_t()>;

    explicit MarketDataConfig(MarketDataSettings settings = {}, Clock nowEpochMillis = {});

    static constexpr std::string_view stockFields = "f43,f44,f45,f46,f47,f48,f58,f60,f86,f107,f124,f169,f170,f171";
    static constexpr std::string_view stockBatchFields = "f2,f3,f4,f5,f6,f12,f13,f14,f15,f16,f17,f18,f124";
    static constexpr std::string_view fundLinkedEtfUserAgent =
        "Mozilla/5.0 (iPhone; CPU iPhone OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Mobile/15E148";
    static constexpr std::string_view fundF10UserAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/126.0.0.0 Safari/537.36";
    static constexpr std::string_view danjuanUserAgent = fundF10UserAgent;
    static constexpr std::string_view fundEstimatePageUserAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/81.0.4044.138 Safari/537.36";
    static constexpr std::int64_t FUND_ESTIMATE_PAGE_TTL_TRADING_SECONDS = 60;
    static constexpr std::int64_t FUND_ESTIMATE_PAGE_TTL_CLOSED_SECONDS = 900;
    static constexpr std::int64_t FUND_ESTIMATE_PAGE_FAILURE_TTL_SECONDS = 120;
    static constexpr std::int32_t stockBatchChunkSize = 60;
    static constexpr std::int32_t FUND_ESTIMATE_PAGE_MAX_PAGES = 30;

    const MarketDataSettings& settings() const { return settings_; }

    const std::string& push2DelayHost() const { return settings_.hosts.delayedQuote; }
    std::string sinaReferer() const;
    std::string appVersionEndpoint() const;
    HeaderList fundEstimatePageHeaders() const;
    HeaderList navHistoryReferer() const;
    std::string hkFundReferer() const;
    HeaderList hkFundHeaders() const;
    HeaderList danjuanHeaders() const;

    std::string fundDetail(std::string_view code) const;
    std::string fundEstimatePage(std::int32_t page) const;
    std::string fundHoldings(std::string_view code) const;
    std::string holdingsReferer(std::string_view code) const;
    std::string fundFeeSchedule(std::string_view code) const;
    std::string fundDividends(std::string_view code) const;
    std::string fundNavHistoryLsjz(std::string_view code, std::int32_t pageIndex, std::int32_t pageSize,
                                   const std::optional<std::string>& startDate,
                                   const std::optional<std::string>& endDate) const;
    std::string fundLatestNav(std::string_view code) const;
    std::string fundAssetAllocation(std::string_view code) const;
    std::string fundLinkedEtfV2(std::string_view code, std::string_view deviceId) const;
    std::string fundLinkedEtf(std::string_view code) const;
    std::string fundSearch(std::string_view keyword) const;
    std::string indexSearch(std::string_view keyword) const;
    std::string hkFundDirectory(std::int32_t pageIndex, std::int32_t pageSize, std::string_view date1,
                                std::string_view date2) const;
    std::string hkFundNav(std::string_view hkfcode, std::int32_t pageIndex, std::int32_t pageSize,
                          std::string_view date1, std::string_view date2) const;
    std::string danjuanFundDetail(std::string_view code) const;
    std::string danjuanNavHistory(std::string_view code, std::int32_t page, std::int32_t size) const;
    std::string stockQuote(std::string_view secid, std::string_view fields) const;
    std::string eastMoneyStockQuotes(const std::vector<std::string>& secids) const;
    std::string indexMarketStats(const std::vector<std::string>& secids) const;
    std::string sectorList(std::string_view fs, std::string_view fid, std::int32_t po) const;
    std::string northBound() const;
    std::string stockTrend(std::string_view secid) const;
    std::string stockKLine(std::string_view secid, std::int32_t klt) const;
    std::string stockDailyRange(std::string_view secid, std::string_view beg, std::string_view end) const;
    std::string stockDailyRangeRaw(std::string_view secid, std::string_view beg, std::string_view end) const;
    std::string limitPool(std::string_view kind, std::string_view date) const;
    std::string sinaStockQuote(std::string_view symbol) const;
    std::string sinaStockQuotes(const std::vector<std::string>& symbols) const;
    std::string rateQuotes(const std::vector<std::string>& symbols) const;
    std::string sinaTrend(std::string_view symbol) const;
    std::string sinaDailyRaw(std::string_view symbol) const;
    std::string tencentStockQuote(std::string_view symbol) const;
    std::string tencentStockQuotes(const std::vector<std::string>& symbols) const;
    std::string tencentKLine(std::string_view symbol, std::string_view periodKey) const;
    std::string tencentMinute(std::string_view symbol) const;
    // Forward-adjusted day bars of [first, last] (yyyy-MM-dd), at most 640, the latest of the window.
    std::string tencentDailyRange(std::string_view symbol, std::string_view first, std::string_view last) const;

    // The same address on the delayed quote mirror; addresses on other hosts come back unchanged.
    std::string delayURL(std::string_view url) const;

    static std::int64_t marketCenterTTL(bool isTradingTime) { return isTradingTime ? 300 : 86400; }

    // Index symbol candidates.
    static std::vector<std::string> indexSecidCandidates(const std::optional<std::string>& exchange,
                                                         const std::optional<std::string>& code);
    static std::vector<std::string> indexNavigationSecidCandidates(const std::optional<std::string>& exchange,
                                                                   const std::optional<std::string>& code,
                                                                   const std::optional<std::string>& name);
    static std::optional<std::string> foreignIndexQuoteCandidate(const std::optional<std::string>& indexCode);

    // Percent-encodes the UTF-8 bytes of a free-text value; only A-Z a-z 0-9 - . _ ~ stay as they are.
    static std::string urlEncode(std::string_view value);

    // Makes a code-like argument safe inside an address: the characters codes, secids, symbols,
    // dates, field lists and the callers' fixed words use (letters, digits, - . _ ~ : + $ ,) stay; every other
    // byte is percent-encoded, and an argument that is only dots is encoded whole.
    static std::string encodeArgument(std::string_view value);

    std::string epochMs() const;

  private:
    std::string origin(const std::string& host) const;
    std::string joinEncoded(const std::vector<std::string>& values) const;

    MarketDataSettings settings_;
    Clock now_;
};

} // namespace lkx::marketdata::config
