// One 60-code batch answer of each quote service read into quotes the way its source reads it:
// Sina and Tencent text decoded from GB18030 with every symbol's line looked up and parsed, the
// Eastmoney batch JSON decoded and keyed. The budget is 1 ms per answer.
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/provider/EastMoneyStockProvider.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/provider/SinaStockProvider.h"
#include "marketdata/provider/TencentStockProvider.h"

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace lkx::marketdata;

constexpr int kCodes = 60;

std::string code(int i)
{
    return std::to_string(600000 + i * 7);
}

std::vector<std::uint8_t> toGb18030(const std::string& utf8)
{
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no GB18030 converter");
    std::vector<std::uint8_t> out(utf8.size() * 2);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string sinaAnswer()
{
    std::string text;
    for (int i = 0; i < kCodes; ++i) {
        text += "var hq_str_sh" + code(i) + "=\"贵州茅台" + std::to_string(i) +
                ",1700.000,1690.000,1710.500,1720.000,1695.000,1710.400,1710.500,2345678,4012345678.000";
        for (int j = 0; j < 10; ++j)
            text += ",100,1710.400";
        text += ",2024-03-01,15:00:03,00\";\n";
    }
    return text;
}

std::string tencentAnswer()
{
    std::string text;
    for (int i = 0; i < kCodes; ++i) {
        text += "v_sh" + code(i) + "=\"1~贵州茅台" + std::to_string(i) + "~" + code(i) +
                "~1710.50~1690.00~1700.00~23456~12000~11456";
        for (int j = 9; j < 30; ++j)
            text += "~0";
        text += "~20240301150003~20.50~1.21~1720.00~1695.00~1710.50/23456/4012345678~23456~401234~0.19~36.06~~"
                "1720.00~1695.00~1.48~21487.15~21487.15~10.97~1859.00~1521.00~0.99~44~1710.50~36.06~36.06\";\n";
    }
    return text;
}

std::string eastMoneyAnswer()
{
    std::string text = "{\"rc\":0,\"rt\":11,\"svr\":181669449,\"lt\":1,\"full\":1,\"data\":{\"total\":60,\"diff\":[";
    for (int i = 0; i < kCodes; ++i) {
        if (i)
            text += ",";
        text += "{\"f2\":1710.5,\"f3\":1.21,\"f4\":20.5,\"f5\":23456,\"f6\":4012345678.0,\"f12\":\"" + code(i) +
                "\",\"f13\":1,\"f14\":\"贵州茅台" + std::to_string(i) +
                "\",\"f15\":1720.0,\"f16\":1695.0,\"f17\":1700.0,\"f18\":1690.0,\"f124\":1709276403}";
    }
    return text + "]}}";
}

std::vector<std::pair<std::string, std::string>> pairs(const std::string& prefix)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < kCodes; ++i)
        out.emplace_back("1." + code(i), prefix + code(i));
    return out;
}

template <class Parse>
void readPortalBatch(benchmark::State& state, const std::vector<std::uint8_t>& bytes, Parse parse)
{
    const auto decoder = infrastructure::createPlatformTextDecoder();
    const auto wanted = pairs("sh");
    std::size_t quotes = 0;
    for (auto _ : state) {
        const std::string text = decoder->decode(bytes, infrastructure::TextEncoding::GB18030);
        quotes = 0;
        for (const auto& [secid, symbol] : wanted)
            if (const auto line = provider::findSymbolLine(text, symbol)) {
                benchmark::DoNotOptimize(parse(*line, secid));
                ++quotes;
            }
    }
    if (quotes != kCodes)
        state.SkipWithError("quotes were lost");
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_SinaBatchAnswer(benchmark::State& state)
{
    readPortalBatch(state, toGb18030(sinaAnswer()), [](std::string_view line, const std::string& secid) {
        return provider::SinaStockProvider::parse(line, secid);
    });
}
BENCHMARK(BM_SinaBatchAnswer)->Unit(benchmark::kMicrosecond);

void BM_TencentBatchAnswer(benchmark::State& state)
{
    readPortalBatch(state, toGb18030(tencentAnswer()), [](std::string_view line, const std::string& secid) {
        return provider::TencentStockProvider::parse(line, secid);
    });
}
BENCHMARK(BM_TencentBatchAnswer)->Unit(benchmark::kMicrosecond);

void BM_EastMoneyBatchAnswer(benchmark::State& state)
{
    const std::string body = eastMoneyAnswer();
    std::vector<std::string> requested;
    for (const auto& p : pairs(""))
        requested.push_back(p.first);
    std::size_t quotes = 0;
    for (auto _ : state) {
        const auto map = provider::EastMoneyStockProvider::parseBatch(body, requested);
        quotes = map.size();
        benchmark::DoNotOptimize(map);
    }
    if (quotes != kCodes)
        state.SkipWithError("quotes were lost");
    state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_EastMoneyBatchAnswer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
