#include "app/domain/ZuzuroVaroDar.h"

#include "app/domain/ZuzuroVaroDarJson.h"
#include "core/common/Json.h"

namespace larkspur::domain::ZuzuroVaroDar {

SearchResult SearchResult::make(HoldingKind kind, std::string code, std::string name)
{
    SearchResult result;
    result.id = std::string(rawText(kind)) + "_" + code;
    result.kind = kind;
    result.code = std::move(code);
    result.name = std::move(name);
    return result;
}

std::optional<SectorType> sectorTypeFromRaw(std::string_view raw)
{
    return lkx::common::fromSerialName<SectorType>(raw);
}

std::optional<HoldingKind> holdingKindFromRaw(std::string_view raw)
{
    return lkx::common::enumFromName<HoldingKind>(raw);
}

std::string_view rawText(SectorType type)
{
    return lkx::common::serialName(type);
}

std::string_view rawText(HoldingKind kind)
{
    return lkx::common::enumName(kind);
}

namespace {

const lkx::common::JsonReadOptions kReadOptions{.ignoreUnknownKeys = true, .coerceInputValues = false};

lkx::common::Json parse(std::string_view text)
{
    try {
        return lkx::common::parseJson(text);
    } catch (const nlohmann::json::exception& e) {
        throw lkx::common::JsonDecodeError(std::string("Malformed JSON: ") + e.what());
    }
}

} // namespace

template <class T> std::string encodeJson(const T& value)
{
    if constexpr (std::is_same_v<T, HoldingKind>)
        return lkx::common::Json(std::string(rawText(value))).dump();
    else
        return lkx::common::toJsonText(value);
}

template <class T> T decodeJson(std::string_view text)
{
    const auto json = parse(text);
    if constexpr (std::is_same_v<T, HoldingKind>) {
        if (!json.is_string())
            throw lkx::common::JsonDecodeError("HoldingKind expects a string");
        const auto kind = holdingKindFromRaw(json.get_ref<const std::string&>());
        if (!kind)
            throw lkx::common::JsonDecodeError("Unknown HoldingKind '" + json.get<std::string>() + "'");
        return *kind;
    } else {
        return lkx::common::decodeRecord<T>(json, kReadOptions);
    }
}

#define LKX_ZVD_JSON(T)                                                                                                \
    template std::string encodeJson<T>(const T&);                                                                      \
    template T decodeJson<T>(std::string_view);

LKX_ZVD_JSON(FundDetail)
LKX_ZVD_JSON(NavPoint)
LKX_ZVD_JSON(ReturnRates)
LKX_ZVD_JSON(AssetAllocation)
LKX_ZVD_JSON(ScalePoint)
LKX_ZVD_JSON(FundManager)
LKX_ZVD_JSON(RankPoint)
LKX_ZVD_JSON(HoldingQuote)
LKX_ZVD_JSON(HoldingKind)

#undef LKX_ZVD_JSON

} // namespace larkspur::domain::ZuzuroVaroDar
