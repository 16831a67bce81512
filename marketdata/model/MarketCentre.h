#pragma once

#include "marketdata/model/SerialForm.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::marketdata::model {

// Tolerant reader of an optional number in outside answers: a JSON number, or a string, boolean or
// number whose text (trimmed) is a decimal number; anything else (placeholders such as "-" or
// "--", null, objects, arrays) reads as absent without failing the enclosing object.
// Attach it to a field with codecField<LossyDoubleSerializer>(...).
struct LossyDoubleSerializer {
    static constexpr std::string_view kSerialName = "LossyDouble";

    static std::optional<double> read(const nlohmann::ordered_json& element);
    // A present value becomes a JSON string of its decimal text; an absent one the empty string.
    static nlohmann::ordered_json write(const std::optional<double>& value);

    // As the codec of a record field.
    static std::optional<double> decode(const nlohmann::ordered_json& element, std::string_view fieldName);
    static nlohmann::ordered_json encode(const std::optional<double>& value);
};

LKX_ENUM(SectorType, INDUSTRY, CONCEPT)
LKX_SERIAL_NAMES(SectorType, "industry", "concept")

LKX_ENUM(SectorSort, DESC, ASC)
LKX_SERIAL_NAMES(SectorSort, "desc", "asc")

// Foreign currencies against the renminbi, in the order the market centre fetches them.
LKX_ENUM(RateCode, USDCNY, EURCNY, JPYCNY, HKDCNY, GBPCNY)
LKX_SERIAL_NAMES(RateCode, "usdcny", "eurcny", "jpycny", "hkdcny", "gbpcny")

// The pair's display label, such as "美元/人民币".
std::string_view rateCodeLabel(RateCode code);

struct SectorQuote {
    std::string code{};
    std::string name{};
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "SectorQuote";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("code", &SectorQuote::code), field("name", &SectorQuote::name),
                                      field("changeRate", &SectorQuote::changeRate)};
    }
    LKX_RECORD(SectorQuote)
};

// Net inflow of main funds into a board today, yuan (negative: outflow).
struct SectorFundFlow {
    std::string code{};
    std::string name{};
    std::optional<double> mainNetIn{};

    static constexpr std::string_view kTypeName = "SectorFundFlow";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("code", &SectorFundFlow::code), field("name", &SectorFundFlow::name),
                                      field("mainNetIn", &SectorFundFlow::mainNetIn)};
    }
    LKX_RECORD(SectorFundFlow)
};

// One exchange rate; price, change and time all absent stands for a pair without a quote.
struct RateQuote {
    std::string code{};
    std::string name{};
    std::optional<double> price{};
    std::optional<double> changeRate{};
    std::optional<std::int64_t> quoteTimeEpochMs{};

    static constexpr std::string_view kTypeName = "RateQuote";
    static constexpr auto fields()
    {
        using common::field;
        using Q = RateQuote;
        return lkx::common::FieldList{field("code", &Q::code), field("name", &Q::name), field("price", &Q::price),
                                      field("changeRate", &Q::changeRate),
                                      field("quoteTimeEpochMs", &Q::quoteTimeEpochMs)};
    }
    LKX_RECORD(RateQuote)
};

// Size of one limit pool on one day ("yyyyMMdd").
struct LimitPoolStats {
    std::int32_t count = 0;
    std::string date{};

    static constexpr std::string_view kTypeName = "LimitPoolStats";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("count", &LimitPoolStats::count), field("date", &LimitPoolStats::date)};
    }
    LKX_RECORD(LimitPoolStats)
};

struct NorthBoundInfo {
    std::optional<double> shNetIn{};
    std::optional<double> szNetIn{};

    static constexpr std::string_view kTypeName = "NorthBoundInfo";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("shNetIn", &NorthBoundInfo::shNetIn),
                                      field("szNetIn", &NorthBoundInfo::szNetIn)};
    }
    LKX_RECORD(NorthBoundInfo)
};

// Rising, falling and unchanged stocks of Shanghai and Shenzhen together.
struct MarketStats {
    std::int32_t up = 0;
    std::int32_t down = 0;
    std::int32_t flat = 0;

    static constexpr std::string_view kTypeName = "MarketStats";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("up", &MarketStats::up), field("down", &MarketStats::down),
                                      field("flat", &MarketStats::flat)};
    }
    LKX_RECORD(MarketStats)
};

} // namespace lkx::marketdata::model
