#include "marketdata/provider/HtmlTableReader.h"

#include "marketdata/provider/FundSourceText.h"

namespace lkx::marketdata::provider {
namespace {

// Each element from `open` through the first `close` after it; stops when either is missing.
std::vector<std::string_view> elements(std::string_view text, std::string_view open, std::string_view close)
{
    std::vector<std::string_view> out;
    std::size_t cursor = 0;
    while (true) {
        const auto start = text.find(open, cursor);
        if (start == std::string_view::npos)
            break;
        const auto end = text.find(close, start);
        if (end == std::string_view::npos)
            break;
        out.push_back(text.substr(start, end + close.size() - start));
        cursor = end + close.size();
    }
    return out;
}

} // namespace

std::vector<std::string_view> HtmlTableReader::tables(std::string_view markup)
{
    return elements(markup, "<table", "</table>");
}

std::vector<std::string_view> HtmlTableReader::rows(std::string_view table)
{
    return elements(table, "<tr", "</tr>");
}

std::vector<std::string> HtmlTableReader::cells(std::string_view row)
{
    std::vector<std::string> out;
    std::size_t cursor = 0;
    while (cursor < row.size()) {
        const auto tagStart = row.find("<t", cursor);
        if (tagStart == std::string_view::npos)
            break;
        const auto tagEnd = row.find('>', tagStart);
        if (tagEnd == std::string_view::npos)
            break;
        const std::string_view tag = row.substr(tagStart, tagEnd + 1 - tagStart);
        if (!tag.starts_with("<td") && !tag.starts_with("<th")) {
            // "<tr", "<tbody" and the like.
            cursor = tagEnd + 1;
            continue;
        }
        const auto close = row.find("</t", tagEnd);
        if (close == std::string_view::npos)
            break;
        out.push_back(fundtext::cleanCellText(row.substr(tagEnd + 1, close - tagEnd - 1)));
        cursor = close + 4;
    }
    return out;
}

} // namespace lkx::marketdata::provider
