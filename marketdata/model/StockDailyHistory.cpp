#include "marketdata/model/StockDailyHistory.h"

#include "core/common/DoubleText.h"
#include "core/common/Sha256.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lkx::marketdata::model {

bool StockExecutionNormalization::PriceTransform::isValid() const
{
    return std::isfinite(multiplier) && multiplier > 0.0 && std::isfinite(offset);
}

StockExecutionNormalization StockExecutionNormalization::ofFactors(const std::map<std::int64_t, double>& factors)
{
    StockExecutionNormalization out;
    for (const auto& [day, factor] : factors)
        out.transforms.emplace(day, PriceTransform{factor, 0.0});
    return out;
}

std::optional<StockExecutionNormalization>
StockExecutionNormalization::ofOffsets(const std::map<std::int64_t, double>& offsets)
{
    StockExecutionNormalization out;
    std::optional<double> previous;
    for (const auto& [day, offset] : offsets) {
        if (!std::isfinite(offset))
            return std::nullopt;
        // Each day against the day before it, so several small falls may pass one after another.
        if (previous && offset < *previous - 0.001)
            return std::nullopt;
        previous = offset;
        out.transforms.emplace(day, PriceTransform{1.0, offset});
    }
    return out;
}

std::optional<double> StockExecutionNormalization::normalizeExecutionPrice(std::int64_t tradeDate,
                                                                           double rawPrice) const
{
    if (!std::isfinite(rawPrice) || !(rawPrice > 0.0))
        return std::nullopt;
    const auto it = transforms.find(tradeDate);
    if (it == transforms.end() || !it->second.isValid())
        return std::nullopt;
    // Two rounded operations, never a fused multiply-add (the build sets -ffp-contract=off).
    const double scaled = rawPrice * it->second.multiplier;
    const double result = scaled + it->second.offset;
    if (!std::isfinite(result) || !(result > 0.0))
        return std::nullopt;
    return result;
}

std::string canonicalPriceText(double value)
{
    if (!std::isfinite(value))
        throw std::logic_error("non-finite number " + common::formatDouble(value));
    if (value == 0.0)
        return "0.0";
    return common::formatDouble(value);
}

std::string computeStockPriceSeriesFingerprint(const std::vector<StockDailyPoint>& points,
                                               std::string_view adjustmentMode, std::string_view source,
                                               const std::optional<StockExecutionNormalization>& normalization)
{
    std::string text;
    text.append("mode=").append(adjustmentMode).push_back('\n');
    text.append("source=").append(source).push_back('\n');

    std::vector<StockDailyPoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const StockDailyPoint& a, const StockDailyPoint& b) { return a.epochDay < b.epochDay; });
    for (const auto& p : sorted) {
        if (!std::isfinite(p.close))
            throw std::logic_error("股票日线 close 非有限：" + common::formatDouble(p.close));
        text.append(common::formatInt(p.epochDay)).append(":").append(canonicalPriceText(p.close)).push_back('\n');
    }
    if (normalization) {
        for (const auto& [day, transform] : normalization->transforms) {
            if (!transform.isValid())
                throw std::logic_error("归一化变换非法: " + common::formatInt(day) + " " + transform.toString());
            text.append("norm:")
                .append(common::formatInt(day))
                .append(":")
                .append(canonicalPriceText(transform.multiplier))
                .append(":")
                .append(canonicalPriceText(transform.offset))
                .push_back('\n');
        }
    }
    return common::Sha256::hex(std::string_view(text));
}

namespace {

std::vector<std::string_view> splitAtPoints(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

} // namespace

std::optional<std::string> normalizeReplayStockSecid(std::string_view raw)
{
    const std::string text = quotes::toUpperCase(common::trimUnicodeWhiteSpace(raw));
    const auto parts = splitAtPoints(text);
    if (parts.size() == 2) {
        const auto first = parts[0];
        const auto second = parts[1];
        if (first == "1" || first == "0") {
            if (quotes::isDecimalDigits(second, 6))
                return std::string(first) + "." + std::string(second);
            return std::nullopt;
        }
        if (quotes::isDecimalDigits(first, 6)) {
            if (second == "SH" || second == "SSE")
                return "1." + std::string(first);
            if (second == "SZ" || second == "SZSE")
                return "0." + std::string(first);
        }
        return std::nullopt;
    }
    const std::string_view t = text;
    if (t.starts_with("SH")) {
        const auto rest = t.substr(2);
        if (quotes::isDecimalDigits(rest, 6) && rest.front() == '6')
            return "1." + std::string(rest);
        return std::nullopt;
    }
    if (t.starts_with("SZ")) {
        const auto rest = t.substr(2);
        if (quotes::isDecimalDigits(rest, 6) && (rest.front() == '0' || rest.front() == '3'))
            return "0." + std::string(rest);
        return std::nullopt;
    }
    if (quotes::isDecimalDigits(t, 6)) {
        if (t.front() == '0' || t.front() == '3')
            return "0." + text;
        if (t.front() == '6')
            return "1." + text;
    }
    return std::nullopt;
}

} // namespace lkx::marketdata::model
