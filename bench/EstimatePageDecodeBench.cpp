// One 200-row official estimate page (GB18030, as the fund data service sends it) decoded and
// walked row by row with PCRE2 patterns, the way the estimate page source reads it. The budget
// is 5 ms per page.
#include "core/common/Regex.h"
#include "marketdata/infrastructure/TextDecoder.h"

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lkx::common::Regex;
using lkx::marketdata::infrastructure::TextEncoding;

std::string estimatePageUtf8()
{
    std::string page = "<html><head><title>基金净值估算</title></head><body>"
                       "<span id=\"gsdata\">估算日期：2024-03-01</span><span id=\"dwjzdata\">2024-02-29</span>"
                       "<table><tbody id=\"tableContent\">";
    for (int i = 0; i < 200; ++i) {
        const std::string code = std::to_string(100000 + i);
        page += "<tr><td>" + std::to_string(i + 1) + "</td><td><input type=\"checkbox\"></td><td>" + code +
                "</td><td><a href=\"/" + code + ".html\">华夏成长混合型证券投资基金" + std::to_string(i) +
                "</a></td><td data-gz=\"1.2345\">1.2345</td><td data-gz=\"0.52%\">0.52%</td>"
                "<td>1.2281</td><td>0.0064</td><td>&nbsp;估算&amp;净值</td><td>1.2281</td><td>申购开放</td></tr>";
    }
    page += "</tbody></table></body></html>";
    return page;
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

void BM_DecodeAndParseEstimatePage(benchmark::State& state)
{
    const auto bytes = toGb18030(estimatePageUtf8());
    const auto decoder = lkx::marketdata::infrastructure::createPlatformTextDecoder();
    const Regex row("<tr[^>]*>(.*?)</tr>", {.dotAll = true});
    const Regex cell("<td[^>]*>(.*?)</td>", {.dotAll = true});
    const Regex gz(R"re(data-gz\s*=\s*"([^"]*)")re");
    const Regex tag("<[^>]+>");
    const Regex code(R"(\d{6})");
    std::size_t accepted = 0;
    for (auto _ : state) {
        const std::string text = decoder->decode(bytes, TextEncoding::GB18030);
        accepted = 0;
        for (const auto& r : row.findAll(text)) {
            const auto cells = cell.findAll(r[1]);
            if (cells.size() < 10)
                continue;
            std::string codeText(cells[2][1]);
            for (const auto& t : tag.findAll(cells[2][1]))
                codeText.erase(codeText.find(t[0]), t[0].size());
            if (!code.fullMatch(codeText) || !gz.search(cells[4][0]) || !gz.search(cells[5][0]))
                continue;
            ++accepted;
        }
        benchmark::DoNotOptimize(accepted);
    }
    if (accepted != 200)
        state.SkipWithError("rows were lost");
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeAndParseEstimatePage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
