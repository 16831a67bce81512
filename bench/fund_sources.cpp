// The two heavy readers of the fund sources: a 1 MB fund detail script with 5,000 NAV points
// (budget 50 ms) and a NAV history walk over 4,850 rows in 243 pages served by an in-memory
// transport (budget 10 ms for parsing and sorting).
#include "core/common/DoubleText.h"
#include "marketdata/provider/EastMoneyFundDetailProvider.h"
#include "marketdata/provider/EastMoneyNavHistoryProvider.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lkx::marketdata;

std::string number(double v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    return std::string(buf, res.ptr);
}

std::string integer(long long v)
{
    return lkx::common::formatInt(v);
}

std::string detailScript(int points)
{
    constexpr long long kFirstDay = 1262275200000; // 2010-01-01 in Shanghai
    constexpr long long kDay = 86'400'000;
    std::string s = "/*110022 - 易方达消费行业股票*/var ishb=false;var fS_name = \"易方达消费行业股票\";"
                    "var fS_code = \"110022\";var fund_sourceRate=\"1.50\";var fund_Rate=\"0.15\";"
                    "var syl_1n=\"-12.34\";var syl_6y=\"5.67\";var syl_3y=\"1.23\";var syl_1y=\"0.45\";";
    s += "var Data_netWorthTrend = [";
    for (int i = 0; i < points; ++i) {
        if (i)
            s += ',';
        s += "{\"x\":" + integer(kFirstDay + i * kDay) + ",\"y\":" + number(1.0 + i * 0.0007) +
             ",\"equityReturn\":" + number((i % 11) * 0.1 - 0.5) + ",\"unitMoney\":\"\"}";
    }
    s += "];var Data_ACWorthTrend = [";
    for (int i = 0; i < points; ++i) {
        if (i)
            s += ',';
        s += '[';
        s += integer(kFirstDay + i * kDay) + "," + number(1.5 + i * 0.0007) + "]";
    }
    s += "];var Data_grandTotal = [{\"name\":\"易方达消费行业股票\",\"data\":[";
    for (int i = 0; i < points; ++i) {
        if (i)
            s += ',';
        s += '[';
        s += integer(kFirstDay + i * kDay) + "," + number(i * 0.013) + "]";
    }
    s += "]}];var Data_rateInSimilarType = [";
    for (int i = 0; i < points; ++i) {
        if (i)
            s += ',';
        s += "{\"x\":" + integer(kFirstDay + i * kDay) + ",\"y\":" + integer(100 + i % 50) + ",\"sc\":\"2034\"}";
    }
    s += "];var Data_fluctuationScale = {\"categories\":[\"2023-09-30\",\"2023-12-31\"],\"series\":"
         "[{\"y\":180.12,\"mom\":\"-2.13%\"},{\"y\":175.5,\"mom\":\"-2.56%\"}]};"
         "var Data_assetAllocation = {\"series\":[{\"name\":\"股票占净比\",\"data\":[80,82]},"
         "{\"name\":\"债券占净比\",\"data\":[5,4]},{\"name\":\"现金占净比\",\"data\":[10,9]},"
         "{\"name\":\"净资产\",\"data\":[12.1,12.5]}],\"categories\":[\"2023-09-30\",\"2023-12-31\"]};"
         "var Data_currentFundManager =[{\"pic\":\"https://pdf.dfcfw.com/pdf/H8_1.JPG\",\"name\":\"萧楠\","
         "\"workTime\":\"11年又200天\",\"fundSize\":\"500.12亿(4只基金)\"}];";
    // The rest of the file: variables the reader skips.
    s += "var Data_performanceEvaluation = \"";
    while (s.size() < 1'000'000)
        s += "评价数据评价数据";
    s += "\";";
    return s;
}

void BM_ParseFundDetailScript(benchmark::State& state)
{
    const std::string script = detailScript(5000);
    std::size_t points = 0;
    for (auto _ : state) {
        const auto detail = provider::EastMoneyFundDetailProvider::parseFundDetail("110022", script);
        points = detail.navTrend.size();
        benchmark::DoNotOptimize(detail);
    }
    if (points != 5000)
        state.SkipWithError("NAV points were lost");
    state.counters["bytes"] = static_cast<double>(script.size());
}
BENCHMARK(BM_ParseFundDetailScript)->Unit(benchmark::kMillisecond);

// Serves prepared pages by their page index without any network.
class PagedTransport final : public infrastructure::HttpTransport {
  public:
    explicit PagedTransport(std::vector<std::string> pages) : pages_(std::move(pages)) {}

    std::string getText(const std::string& url, const infrastructure::HttpHeaders&, std::stop_token) override
    {
        const auto at = url.find("pageIndex=") + 10;
        int index = 0;
        std::from_chars(url.data() + at, url.data() + url.size(), index);
        return pages_.at(static_cast<std::size_t>(index - 1));
    }
    infrastructure::Bytes getBytes(const std::string&, const infrastructure::HttpHeaders&, std::stop_token) override
    {
        return {};
    }
    void close() override {}

  private:
    std::vector<std::string> pages_;
};

std::vector<std::string> lsjzPages(int rows)
{
    std::vector<std::string> pages;
    const int perPage = provider::EastMoneyNavHistoryProvider::kPageSize;
    int day = 20000 + rows; // newest first, as the service sends them
    for (int start = 0; start < rows; start += perPage) {
        std::string page = "{\"Data\":{\"LSJZList\":[";
        for (int i = start; i < std::min(rows, start + perPage); ++i, --day) {
            if (i > start)
                page += ',';
            page += "{\"FSRQ\":\"" + model::LocalDate::ofEpochDay(day).toString() + "\",\"DWJZ\":\"" +
                    number(1.0 + day * 0.0001) + "\",\"LJJZ\":\"" + number(2.0 + day * 0.0001) +
                    "\",\"SDATE\":null,\"ACTUALSYI\":\"\",\"NAVTYPE\":\"1\",\"JZZZL\":\"" +
                    number((day % 9) * 0.1 - 0.4) +
                    "\",\"SGZT\":\"开放申购\",\"SHZT\":\"开放赎回\",\"FHFCZ\":\"\",\"FHFCBZ\":\"\",\"DTYPE\":null,"
                    "\"FHSP\":\"\"}";
        }
        page += "],\"FundType\":\"002\",\"SYType\":null,\"isNewType\":false,\"Feature\":\"050,051,054\"},"
                "\"ErrCode\":0,\"ErrMsg\":null,\"TotalCount\":" +
                integer(rows) + ",\"Expansion\":null,\"PageSize\":20,\"PageIndex\":" + integer(start / perPage + 1) +
                "}";
        pages.push_back(std::move(page));
    }
    return pages;
}

void BM_NavHistoryWalk(benchmark::State& state)
{
    auto transport = std::make_shared<PagedTransport>(lsjzPages(4850));
    const provider::EastMoneyNavHistoryProvider provider(transport, config::MarketDataConfig());
    std::size_t points = 0;
    bool complete = false;
    for (auto _ : state) {
        const auto range = provider.fetchRangeProven("110022", std::nullopt, std::nullopt);
        points = range.points.size();
        complete = range.complete;
        benchmark::DoNotOptimize(range);
    }
    if (points != 4850 || !complete)
        state.SkipWithError("the walk lost rows");
}
BENCHMARK(BM_NavHistoryWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
