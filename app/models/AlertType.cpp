#include "app/models/AlertType.h"

#include <optional>

namespace larkspur::models {

namespace {

std::optional<AlertType> typeOf(std::string_view raw)
{
    return lkx::common::enumFromName<AlertType>(raw);
}

} // namespace

std::string_view AlertTypeTexts::displayName(std::string_view raw)
{
    const auto type = typeOf(raw);
    if (!type)
        return "提醒";
    switch (*type) {
    case AlertType::profit:
        return "盈利提醒";
    case AlertType::loss:
        return "亏损提醒";
    case AlertType::gainRate:
        return "涨幅提醒";
    case AlertType::lossRate:
        return "跌幅提醒";
    case AlertType::nav:
        return "净值提醒";
    }
    return "提醒";
}

std::string_view AlertTypeTexts::unitHint(std::string_view raw)
{
    const auto type = typeOf(raw);
    if (!type)
        return "";
    switch (*type) {
    case AlertType::profit:
    case AlertType::loss:
        return "金额（元）";
    case AlertType::gainRate:
    case AlertType::lossRate:
        return "百分比（%）";
    case AlertType::nav:
        return "净值/价格";
    }
    return "";
}

double AlertTypeTexts::defaultThreshold(std::string_view raw)
{
    const auto type = typeOf(raw);
    if (!type)
        return 0.0;
    switch (*type) {
    case AlertType::profit:
    case AlertType::loss:
        return 500.0;
    case AlertType::gainRate:
    case AlertType::lossRate:
        return 3.0;
    case AlertType::nav:
        return 1.0;
    }
    return 0.0;
}

} // namespace larkspur::models
