#include "marketdata/provider/QuotePayload.h"

#include "core/common/DoubleText.h"
#include "marketdata/error/MarketDataError.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace lkx::marketdata::provider {

std::string_view quotedPayload(std::string_view text, std::string_view sourceName, std::string_view secid)
{
    const auto start = text.find('"');
    const auto end = text.rfind('"');
    if (start == std::string_view::npos || end == std::string_view::npos || end <= start)
        throw error::MarketDataError::ParseFailed(std::string(sourceName) + " 响应格式异常: " + std::string(secid));
    return text.substr(start + 1, end - start - 1);
}

std::optional<std::string_view> findSymbolLine(std::string_view text, std::string_view symbol)
{
    if (symbol.empty())
        return std::nullopt;
    std::string needle(symbol);
    needle.push_back('=');
    // The first occurrence in the text lies in the first line that holds one.
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    const auto hit = std::search(text.begin(), text.end(), searcher);
    if (hit == text.end())
        return std::nullopt;
    const auto at = static_cast<std::size_t>(hit - text.begin());
    const auto before = text.find_last_of("\r\n", at);
    const std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
    const auto after = text.find_first_of("\r\n", at);
    const std::size_t lineEnd = after == std::string_view::npos ? text.size() : after;
    return text.substr(lineStart, lineEnd - lineStart);
}

std::vector<std::string_view> splitFields(std::string_view payload, char separator)
{
    std::vector<std::string_view> fields;
    fields.reserve(std::count(payload.begin(), payload.end(), separator) + 1);
    std::size_t start = 0;
    while (true) {
        const auto next = payload.find(separator, start);
        if (next == std::string_view::npos) {
            fields.push_back(payload.substr(start));
            return fields;
        }
        fields.push_back(payload.substr(start, next - start));
        start = next + 1;
    }
}

std::optional<double> decimalField(const std::vector<std::string_view>& fields, std::size_t index)
{
    if (index >= fields.size() || fields[index].empty())
        return std::nullopt;
    return common::parseDouble(fields[index]);
}

std::optional<std::string> textField(const std::vector<std::string_view>& fields, std::size_t index)
{
    if (index >= fields.size())
        return std::nullopt;
    return std::string(fields[index]);
}

std::optional<double> usablePrice(std::optional<double> value)
{
    if (value && std::isfinite(*value) && *value > 0.0)
        return value;
    return std::nullopt;
}

} // namespace lkx::marketdata::provider
