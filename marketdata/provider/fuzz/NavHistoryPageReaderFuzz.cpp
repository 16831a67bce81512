// The NAV history page reader walks JSON text itself, for speed; it must agree with the JSON
// library's document reader on every input: the same pages fail, the others read the same.
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/NavHistoryPageReader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace lkx;

struct Row {
    std::optional<std::string> fsrq{};
    std::optional<std::string> dwjz{};
    std::optional<std::string> ljjz{};
    std::optional<std::string> jzzzl{};
    static constexpr std::string_view kTypeName = "LsjzRow";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("FSRQ", &Row::fsrq), field("DWJZ", &Row::dwjz), field("LJJZ", &Row::ljjz),
                                      field("JZZZL", &Row::jzzzl)};
    }
};

struct Data {
    std::optional<std::vector<Row>> rows{};
    static constexpr std::string_view kTypeName = "LsjzData";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("LSJZList", &Data::rows)}; }
};

struct Response {
    std::optional<Data> data{};
    std::int32_t totalCount = 0;
    static constexpr std::string_view kTypeName = "LsjzResponse";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("Data", &Response::data),
                                      common::field("TotalCount", &Response::totalCount)};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using marketdata::provider::NavHistoryPage;
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    std::optional<NavHistoryPage> fast;
    try {
        fast = marketdata::provider::NavHistoryPageReader::read(body);
    } catch (const common::JsonDecodeError&) {
    }
    std::optional<NavHistoryPage> reference;
    try {
        const auto r = marketdata::model::readJsonText<Response>(body, {.ignoreUnknownKeys = true});
        NavHistoryPage page;
        page.hasData = r.data.has_value();
        page.totalCount = r.totalCount;
        if (r.data && r.data->rows) {
            page.rows.emplace();
            for (const auto& row : *r.data->rows)
                page.rows->push_back({row.fsrq, row.dwjz, row.ljjz, row.jzzzl});
        }
        reference = page;
    } catch (const common::JsonDecodeError&) {
    }
    if (fast != reference)
        std::abort();
    return 0;
}
