#include "marketdata/model/MarketCentre.h"

#include "core/common/DoubleText.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"

namespace lkx::marketdata::model {

std::optional<double> LossyDoubleSerializer::read(const nlohmann::ordered_json& element)
{
    if (element.is_number()) {
        const double v = element.get<double>();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    if (!element.is_string())
        return std::nullopt; // null, booleans, objects and arrays carry no number
    return common::parseDouble(common::trimUnicodeWhiteSpace(element.get_ref<const std::string&>()));
}

nlohmann::ordered_json LossyDoubleSerializer::write(const std::optional<double>& value)
{
    return nlohmann::ordered_json(value ? common::formatDouble(*value) : std::string());
}

std::optional<double> LossyDoubleSerializer::decode(const nlohmann::ordered_json& element, std::string_view)
{
    return read(element);
}

nlohmann::ordered_json LossyDoubleSerializer::encode(const std::optional<double>& value)
{
    return write(value);
}

std::string_view rateCodeLabel(RateCode code)
{
    switch (code) {
    case RateCode::USDCNY:
        return "美元/人民币";
    case RateCode::EURCNY:
        return "欧元/人民币";
    case RateCode::JPYCNY:
        return "日元/人民币";
    case RateCode::HKDCNY:
        return "港币/人民币";
    case RateCode::GBPCNY:
        return "英镑/人民币";
    }
    return "";
}

} // namespace lkx::marketdata::model
