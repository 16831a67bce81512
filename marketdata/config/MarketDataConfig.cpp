#include "marketdata/config/MarketDataConfig.h"

#include "core/common/Clock.h"
#include "core/common/DoubleText.h"
#include "core/common/Text.h"

#include <algorithm>
#include <cctype>

namespace lkx::marketdata::config {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscape(std::string& out, unsigned char byte)
{
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string number(std::int64_t value)
{
    return common::formatInt(value);
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

MarketDataConfig::MarketDataConfig(MarketDataSettings settings, Clock nowEpochMillis)
    : settings_(std::move(settings)),
      now_(nowEpochMillis ? std::move(nowEpochMillis) : Clock(common::systemEpochMillis))
{
}

std::string MarketDataConfig::origin(const std::string& host) const
{
    return settings_.scheme + "://" + host;
}

std::string MarketDataConfig::urlEncode(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c))
            out.push_back(ch);
        else
            appendEscape(out, c);
    }
    return out;
}

std::string MarketDataConfig::encodeArgument(std::string_view value)
{
    const bool onlyDots = !value.empty() && value.find_first_not_of('.') == std::string_view::npos;
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (!onlyDots && (isUnreserved(c) || c == ':' || c == '+' || c == '$' || c == ','))
            out.push_back(ch);
        else
            appendEscape(out, c);
    }
    return out;
}

std::string MarketDataConfig::joinEncoded(const std::vector<std::string>& values) const
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out.push_back(',');
        out += encodeArgument(values[i]);
    }
    return out;
}

std::string MarketDataConfig::epochMs() const
{
    return number(now_());
}

std::string MarketDataConfig::sinaReferer() const
{
    return origin(settings_.hosts.sinaPortal);
}

std::string MarketDataConfig::appVersionEndpoint() const
{
    return origin(settings_.hosts.makerWeb) + "/version.json";
}

HeaderList MarketDataConfig::fundEstimatePageHeaders() const
{
    return {{"User-Agent", std::string(fundEstimatePageUserAgent)},
            {"Referer", origin(settings_.hosts.fundData) + "/fundguzhi.html"}};
}

HeaderList MarketDataConfig::navHistoryReferer() const
{
    return {{"Referer", "http://" + settings_.hosts.fundArchive + "/"}};
}

std::string MarketDataConfig::hkFundReferer() const
{
    return origin(settings_.hosts.overseasFundApi) + "/";
}

HeaderList MarketDataConfig::hkFundHeaders() const
{
    return {{"Referer", hkFundReferer()}};
}

HeaderList MarketDataConfig::danjuanHeaders() const
{
    return {{"User-Agent", std::string(danjuanUserAgent)}};
}

std::string MarketDataConfig::fundDetail(std::string_view code) const
{
    return origin(settings_.hosts.fundData) + "/pingzhongdata/" + encodeArgument(code) + ".js";
}

std::string MarketDataConfig::fundEstimatePage(std::int32_t page) const
{
    const std::int32_t n = std::clamp(page, 1, FUND_ESTIMATE_PAGE_MAX_PAGES);
    return origin(settings_.hosts.fundData) + "/lof_fundguzhi" + number(n) + ".html";
}

std::string MarketDataConfig::fundHoldings(std::string_view code) const
{
    return origin(settings_.hosts.fundArchive) + "/FundArchivesDatas.aspx?type=jjcc&code=" + encodeArgument(code) +
           "&topline=10&year=&month=";
}

std::string MarketDataConfig::holdingsReferer(std::string_view code) const
{
    return origin(settings_.hosts.fundArchive) + "/ccmx_" + encodeArgument(code) + ".html";
}

std::string MarketDataConfig::fundFeeSchedule(std::string_view code) const
{
    return origin(settings_.hosts.fundArchive) + "/jjfl_" + encodeArgument(code) + ".html";
}

std::string MarketDataConfig::fundDividends(std::string_view code) const
{
    return origin(settings_.hosts.fundArchive) + "/fhsp_" + encodeArgument(code) + ".html";
}

std::string MarketDataConfig::fundNavHistoryLsjz(std::string_view code, std::int32_t pageIndex, std::int32_t pageSize,
                                                 const std::optional<std::string>& startDate,
                                                 const std::optional<std::string>& endDate) const
{
    std::string url = origin(settings_.hosts.fundNavApi) + "/f10/lsjz?fundCode=" + encodeArgument(code) +
                      "&pageIndex=" + number(pageIndex) + "&pageSize=" + number(pageSize);
    if (startDate)
        url += "&startDate=" + encodeArgument(*startDate);
    if (endDate)
        url += "&endDate=" + encodeArgument(*endDate);
    return url;
}

std::string MarketDataConfig::fundLatestNav(std::string_view code) const
{
    return origin(settings_.hosts.mobileFundApi) + "/FundMNewApi/FundMNBasicInformation?FCODE=" + encodeArgument(code) +
           "&deviceid=Wap&plat=Wap&product=EFund&version=2.0.0";
}

std::string MarketDataConfig::fundAssetAllocation(std::string_view code) const
{
    return origin(settings_.hosts.mobileFundApi) +
           "/FundMNewApi/FundMNAssetAllocationNew?FCODE=" + encodeArgument(code) +
           "&deviceid=Wap&plat=Wap&product=EFund&version=2.0.0";
}

std::string MarketDataConfig::fundLinkedEtfV2(std::string_view code, std::string_view deviceId) const
{
    return origin(settings_.hosts.mobileFundApi) + "/FundMNewApi/FundMNInverstPosition?FCODE=" + encodeArgument(code) +
           "&deviceid=" + encodeArgument(deviceId) + "&plat=Iphone&product=EFund&version=6.2.8";
}

std::string MarketDataConfig::fundLinkedEtf(std::string_view code) const
{
    return origin(settings_.hosts.mobileFundApi) + "/FundMNewApi/FundMNInverstPosition?FCODE=" + encodeArgument(code) +
           "&deviceid=Wap&plat=Wap&product=EFund&version=2.0.0";
}

std::string MarketDataConfig::fundSearch(std::string_view keyword) const
{
    return origin(settings_.hosts.fundSearch) + "/FundSearch/api/FundSearchAPI.ashx?m=1&key=" + urlEncode(keyword);
}

std::string MarketDataConfig::indexSearch(std::string_view keyword) const
{
    return origin(settings_.hosts.indexSearch) + "/api/suggest/get?input=" + urlEncode(keyword) +
           "&type=14&token=" + encodeArgument(settings_.searchSuggestToken) + "&count=20";
}

std::string MarketDataConfig::hkFundDirectory(std::int32_t pageIndex, std::int32_t pageSize, std::string_view date1,
                                              std::string_view date2) const
{
    return origin(settings_.hosts.overseasFundApi) +
           "/overseasapi/OpenApiHander.ashx?api=HKFDApi&m=MethodFundList&action=1&pageindex=" + number(pageIndex) +
           "&pagesize=" + number(pageSize) + "&dy=1&date1=" + encodeArgument(date1) +
           "&date2=" + encodeArgument(date2) + "&sortfield=Y&sorttype=-1&isbuy=0";
}

std::string MarketDataConfig::hkFundNav(std::string_view hkfcode, std::int32_t pageIndex, std::int32_t pageSize,
                                        std::string_view date1, std::string_view date2) const
{
    return origin(settings_.hosts.overseasFundApi) +
           "/overseasapi/OpenApiHander.ashx?api=HKFDApi&m=MethodJZ&hkfcode=" + encodeArgument(hkfcode) +
           "&action=2&pageindex=" + number(pageIndex) + "&pagesize=" + number(pageSize) +
           "&date1=" + encodeArgument(date1) + "&date2=" + encodeArgument(date2);
}

std::string MarketDataConfig::danjuanFundDetail(std::string_view code) const
{
    return origin(settings_.hosts.danjuan) + "/djapi/fund/" + encodeArgument(code);
}

std::string MarketDataConfig::danjuanNavHistory(std::string_view code, std::int32_t page, std::int32_t size) const
{
    return origin(settings_.hosts.danjuan) + "/djapi/fund/nav/history/" + encodeArgument(code) +
           "?page=" + number(page) + "&size=" + number(size);
}

std::string MarketDataConfig::stockQuote(std::string_view secid, std::string_view fields) const
{
    return origin(settings_.hosts.liveQuote) + "/api/qt/stock/get?secid=" + encodeArgument(secid) +
           "&fields=" + encodeArgument(fields) + "&invt=2&fltt=2&_=" + epochMs();
}

std::string MarketDataConfig::eastMoneyStockQuotes(const std::vector<std::string>& secids) const
{
    return origin(settings_.hosts.liveQuote) + "/api/qt/ulist.np/get?secids=" + joinEncoded(secids) +
           "&fields=f2,f3,f4,f5,f6,f12,f13,f14,f15,f16,f17,f18,f124&invt=2&fltt=2&_=" + epochMs();
}

std::string MarketDataConfig::indexMarketStats(const std::vector<std::string>& secids) const
{
    return origin(settings_.hosts.liveQuote) + "/api/qt/ulist.np/get?secids=" + joinEncoded(secids) +
           "&fields=f12,f14,f104,f105,f106&invt=2&fltt=2&_=" + epochMs();
}

std::string MarketDataConfig::sectorList(std::string_view fs, std::string_view fid, std::int32_t po) const
{
    return origin(settings_.hosts.liveQuote) + "/api/qt/clist/get?pn=1&pz=20&po=" + number(po) +
           "&np=1&fltt=2&invt=2&fid=" + encodeArgument(fid) + "&fs=" + encodeArgument(fs) + "&fields=f12,f14,f3,f62";
}

std::string MarketDataConfig::northBound() const
{
    return origin(settings_.hosts.liveQuote) + "/api/qt/kamt/get?fields1=f1,f3,f5&fields2=f51,f52,f53,f54,f55,f56";
}

std::string MarketDataConfig::stockTrend(std::string_view secid) const
{
    return origin(settings_.hosts.liveQuote) + "/api/qt/stock/trends2/get?secid=" + encodeArgument(secid) +
           "&fields1=f1,f2,f3,f4,f5,f6,f7,f8,f9,f10,f11,f12,f13&fields2=f51,f52,f53,f54,f55,f56,f57,f58"
           "&ndays=1&iscr=0&iscca=0";
}

std::string MarketDataConfig::stockKLine(std::string_view secid, std::int32_t klt) const
{
    return origin(settings_.hosts.quoteHistory) + "/api/qt/stock/kline/get?secid=" + encodeArgument(secid) +
           "&fields1=f1,f2,f3,f4,f5,f6&fields2=f51,f52,f53,f54,f55,f56,f57,f58,f59,f60,f61&klt=" + number(klt) +
           "&fqt=1&beg=20200101&end=20500101&lmt=200";
}

std::string MarketDataConfig::stockDailyRange(std::string_view secid, std::string_view beg, std::string_view end) const
{
    return origin(settings_.hosts.quoteHistory) + "/api/qt/stock/kline/get?secid=" + encodeArgument(secid) +
           "&fields1=f1,f2,f3,f4,f5,f6&fields2=f51,f53&klt=101&fqt=1&beg=" + encodeArgument(beg) +
           "&end=" + encodeArgument(end) + "&lmt=100000";
}

std::string MarketDataConfig::stockDailyRangeRaw(std::string_view secid, std::string_view beg,
                                                 std::string_view end) const
{
    return origin(settings_.hosts.quoteHistory) + "/api/qt/stock/kline/get?secid=" + encodeArgument(secid) +
           "&fields1=f1,f2,f3,f4,f5,f6&fields2=f51,f53&klt=101&fqt=0&beg=" + encodeArgument(beg) +
           "&end=" + encodeArgument(end) + "&lmt=100000";
}

std::string MarketDataConfig::limitPool(std::string_view kind, std::string_view date) const
{
    return origin(settings_.hosts.limitPool) + "/getTopic" + encodeArgument(kind) +
           "Pool?ut=" + encodeArgument(settings_.limitPoolToken) +
           "&dpt=wz.ztzt&Pageindex=0&pagesize=1&sort=code:asc&date=" + encodeArgument(date);
}

std::string MarketDataConfig::sinaStockQuote(std::string_view symbol) const
{
    return origin(settings_.hosts.sinaQuote) + "/list=" + encodeArgument(symbol);
}

std::string MarketDataConfig::sinaStockQuotes(const std::vector<std::string>& symbols) const
{
    return origin(settings_.hosts.sinaQuote) + "/list=" + joinEncoded(symbols);
}

std::string MarketDataConfig::rateQuotes(const std::vector<std::string>& symbols) const
{
    return origin(settings_.hosts.sinaQuote) + "/list=" + joinEncoded(symbols);
}

std::string MarketDataConfig::sinaTrend(std::string_view symbol) const
{
    return origin(settings_.hosts.sinaKLine) +
           "/cn/api/json_v2.php/CN_MarketDataService.getKLineData?symbol=" + encodeArgument(symbol) +
           "&scale=240&ma=no&datalen=200";
}

std::string MarketDataConfig::sinaDailyRaw(std::string_view symbol) const
{
    return origin(settings_.hosts.sinaKLine) +
           "/cn/api/json_v2.php/CN_MarketDataService.getKLineData?symbol=" + encodeArgument(symbol) +
           "&scale=240&ma=no&datalen=1023";
}

std::string MarketDataConfig::tencentStockQuote(std::string_view symbol) const
{
    return origin(settings_.hosts.tencentQuote) + "/q=" + encodeArgument(symbol);
}

std::string MarketDataConfig::tencentStockQuotes(const std::vector<std::string>& symbols) const
{
    return origin(settings_.hosts.tencentQuote) + "/q=" + joinEncoded(symbols);
}

std::string MarketDataConfig::tencentKLine(std::string_view symbol, std::string_view periodKey) const
{
    return origin(settings_.hosts.tencentChart) + "/appstock/app/fqkline/get?param=" + encodeArgument(symbol) + "," +
           encodeArgument(periodKey) + ",,,200,qfq";
}

std::string MarketDataConfig::tencentMinute(std::string_view symbol) const
{
    return origin(settings_.hosts.tencentChart) + "/appstock/app/minute/query?code=" + encodeArgument(symbol);
}

std::string MarketDataConfig::tencentDailyRange(std::string_view symbol, std::string_view first,
                                                std::string_view last) const
{
    return origin(settings_.hosts.tencentChart) + "/appstock/app/fqkline/get?param=" + encodeArgument(symbol) +
           ",day," + encodeArgument(first) + "," + encodeArgument(last) + ",640,qfq";
}

std::string MarketDataConfig::delayURL(std::string_view url) const
{
    std::string out = common::replaceAll(std::string(url), settings_.hosts.liveQuote, settings_.hosts.delayedQuote);
    return common::replaceAll(std::move(out), settings_.hosts.quoteHistory, settings_.hosts.delayedQuote);
}

std::vector<std::string> MarketDataConfig::indexSecidCandidates(const std::optional<std::string>& exchange,
                                                                const std::optional<std::string>& code)
{
    if (!exchange || !code || code->empty())
        return {};
    const std::string& c = *code;
    if (*exchange == "1")
        return {"1." + c};
    if (*exchange == "2") {
        if (c.starts_with("399"))
            return {"0." + c};
        if (c.starts_with("93"))
            return {"2." + c};
        return {"0." + c, "2." + c};
    }
    if (*exchange == "--" && c == "AU9999")
        return {"118." + c};
    return {};
}

std::vector<std::string> MarketDataConfig::indexNavigationSecidCandidates(const std::optional<std::string>& exchange,
                                                                          const std::optional<std::string>& code,
                                                                          const std::optional<std::string>& name)
{
    auto candidates = indexSecidCandidates(exchange, code);
    if (!candidates.empty())
        return candidates;
    if (exchange != "_UI")
        return {};
    const std::string u = code ? upper(*code) : std::string();
    const std::string n = name.value_or("");
    if (u == "NDX100" || u == "NDX" || n.find("纳斯达克100") != std::string::npos)
        return {"100.NDX"};
    if (u == "SPX" || u == "SP500" || n.find("标普500") != std::string::npos)
        return {"100.SPX"};
    if (u == "DJIA" || n.find("道琼斯") != std::string::npos)
        return {"100.DJIA"};
    return {};
}

std::optional<std::string> MarketDataConfig::foreignIndexQuoteCandidate(const std::optional<std::string>& indexCode)
{
    if (!indexCode)
        return std::nullopt;
    const std::string u = upper(*indexCode);
    if (u == "NDX100" || u == "NDX")
        return "100.NDX";
    if (u == "SPX" || u == "SP500")
        return "100.SPX";
    if (u == "DJIA")
        return "100.DJIA";
    return std::nullopt;
}

} // namespace lkx::marketdata::config
