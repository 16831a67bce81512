#include "marketdata/provider/HkFundJsonFields.h"

#include "core/common/DoubleText.h"
#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/Temporal.h"

#include <limits>

namespace lkx::marketdata::provider::hkjson {

Json parseObject(std::string_view body)
{
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw error::MarketDataError::ParseFailed("响应不是 JSON 对象");
    return parsed;
}

std::optional<std::string> text(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null() || it->is_object() || it->is_array())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    return it->dump();
}

std::optional<std::int32_t> int32(const Json& object, std::string_view key)
{
    const auto value = text(object, key);
    if (!value)
        return std::nullopt;
    std::string_view digits = *value;
    if (!digits.empty() && digits.front() == '+' && digits.size() > 1 && digits[1] != '-')
        digits.remove_prefix(1);
    const auto parsed = common::parseInt(digits);
    if (!parsed || *parsed < std::numeric_limits<std::int32_t>::min() ||
        *parsed > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*parsed);
}

const Json* objectMember(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

const Json* arrayMember(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

std::optional<double> decimal(std::string_view text)
{
    // A second sign after the optional "+" is not a number.
    if (!text.empty() && text.front() == '+' && text.size() > 1 && (text[1] == '-' || text[1] == '+'))
        return std::nullopt;
    return common::parseDouble(text);
}

std::optional<std::int64_t> isoEpochDay(std::string_view text)
{
    const auto date = model::LocalDate::parse(text);
    if (!date)
        return std::nullopt;
    return date->epochDay();
}

void throwNotAnObject(std::string_view arrayKey)
{
    throw common::JsonDecodeError("Element of '" + std::string(arrayKey) + "' expects an object");
}

} // namespace lkx::marketdata::provider::hkjson
