#include "core/holdings/AlertContent.h"

#include "core/common/DoubleText.h"
#include "core/common/Saturating.h"

#include <cmath>

namespace lkx::holdings {

namespace {

std::string fixedOrDashes(const AlertContent& content, std::optional<double> value, std::int32_t decimals,
                          bool plusSign)
{
    if (!value)
        return "--";
    const auto text = content.formatFixed(*value, decimals);
    if (!text)
        return "--";
    return plusSign && *value > 0.0 ? "+" + *text : *text;
}

} // namespace

const AlertContent& AlertContent::shared()
{
    static const AlertContent instance;
    return instance;
}

std::string AlertContent::displayName(std::string_view typeRaw) const
{
    if (typeRaw == "profit")
        return "盈利提醒";
    if (typeRaw == "loss")
        return "亏损提醒";
    if (typeRaw == "gainRate")
        return "涨幅提醒";
    if (typeRaw == "lossRate")
        return "跌幅提醒";
    if (typeRaw == "nav")
        return "净值提醒";
    return "提醒";
}

std::string AlertContent::unitHint(std::string_view typeRaw) const
{
    if (typeRaw == "profit" || typeRaw == "loss")
        return "金额（元）";
    if (typeRaw == "gainRate" || typeRaw == "lossRate")
        return "百分比（%）";
    if (typeRaw == "nav")
        return "净值/价格";
    return "";
}

double AlertContent::defaultThreshold(std::string_view typeRaw) const
{
    if (typeRaw == "profit" || typeRaw == "loss")
        return 500.0;
    if (typeRaw == "gainRate" || typeRaw == "lossRate")
        return 3.0;
    if (typeRaw == "nav")
        return 1.0;
    return 0.0;
}

std::string AlertContent::notificationBody(std::string_view typeRaw, std::string_view name, double threshold,
                                           std::optional<double> currentProfit, std::optional<double> changeRate,
                                           std::optional<double> currentPrice) const
{
    std::string out = "「";
    out += name;
    out += "」";
    const std::string thresholdText = fixedOrDashes(*this, threshold, 2, false);
    if (typeRaw == "profit" || typeRaw == "loss") {
        out += "当前收益 " + fixedOrDashes(*this, currentProfit, 2, true) + " 元（阈值 " + thresholdText + "）";
    } else if (typeRaw == "gainRate" || typeRaw == "lossRate") {
        out += "当前涨跌幅 " + fixedOrDashes(*this, changeRate, 2, true) + "%（阈值 " + thresholdText + "）";
    } else if (typeRaw == "nav") {
        out += "当前净值/价格 " + fixedOrDashes(*this, currentPrice, 4, false) + "（目标 " + thresholdText + "）";
    } else {
        out += "提醒";
    }
    return out;
}

std::optional<std::string> AlertContent::formatFixed(double value, std::int32_t decimals) const
{
    if (!std::isfinite(value))
        return std::nullopt;
    const std::int64_t scale = decimals == 4 ? 10'000 : 100;
    const double scaled = std::floor(std::fabs(value) * static_cast<double>(scale) + 0.5);
    // A magnitude beyond 2^63 saturates instead of overflowing.
    const std::int64_t n = common::saturatingInt64(scaled);
    std::string fraction = common::formatInt(n % scale);
    fraction.insert(0, static_cast<std::size_t>(decimals == 4 ? 4 : 2) - fraction.size(), '0');
    std::string out = value < 0.0 ? "-" : "";
    out += common::formatInt(n / scale);
    out += '.';
    out += fraction;
    return out;
}

const AlertTriggerRules& AlertTriggerRules::shared()
{
    static const AlertTriggerRules instance;
    return instance;
}

std::optional<bool> AlertTriggerRules::isTriggered(std::string_view typeRaw, double threshold,
                                                   std::optional<double> currentProfit,
                                                   std::optional<double> changeRate, std::optional<double> currentPrice,
                                                   std::optional<double> basePrice) const
{
    if (typeRaw == "profit")
        return currentProfit ? std::optional(*currentProfit >= threshold) : std::nullopt;
    if (typeRaw == "loss")
        return currentProfit ? std::optional(*currentProfit <= -threshold) : std::nullopt;
    if (typeRaw == "gainRate")
        return changeRate ? std::optional(*changeRate >= threshold) : std::nullopt;
    if (typeRaw == "lossRate")
        return changeRate ? std::optional(*changeRate <= -threshold) : std::nullopt;
    if (typeRaw == "nav") {
        if (!currentPrice || !basePrice)
            return std::nullopt;
        // The target above the base fires on the way up, below it on the way down.
        if (*basePrice < threshold)
            return *currentPrice >= threshold;
        if (*basePrice > threshold)
            return *currentPrice <= threshold;
        return false;
    }
    return std::nullopt;
}

} // namespace lkx::holdings
