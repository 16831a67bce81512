#include "marketdata/provider/QuotePayload.h"

#include "core/common/DoubleText.h"
#include "marketdata/error/MarketDataError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    const void* hit = ::memmem(text.data(), text.size(), needle.data(), needle.size());
    if (!hit)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    std::size_t lineStart = at;
    while (lineStart > 0 && !isBreak(text[lineStart - 1]))
        --lineStart;
    std::size_t lineEnd = at + needle.size();
    while (lineEnd < text.size() && !isBreak(text[lineEnd]))
        ++lineEnd;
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
