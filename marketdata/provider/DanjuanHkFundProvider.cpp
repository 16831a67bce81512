#include "marketdata/provider/DanjuanHkFundProvider.h"

#include "core/common/DoubleText.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/HkFundJsonFields.h"

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using hkjson::Json;

constexpr std::int32_t kUnknownCode = 600001;

std::optional<std::string> trimmedText(const Json& object, std::string_view key)
{
    auto value = hkjson::text(object, key);
    if (value)
        value = common::trimUnicodeWhiteSpace(*value);
    return value;
}

// Missing, null, an object or an array: nothing. Otherwise the trimmed text must be a number.
std::optional<double> stringNumberOrNull(const Json& object, std::string_view key)
{
    const auto value = trimmedText(object, key);
    if (!value)
        return std::nullopt;
    if (const auto number = hkjson::decimal(*value))
        return number;
    throw MarketDataError::ParseFailed(std::string(key) + " 非法数字");
}

} // namespace

DanjuanHkFundProvider::DanjuanHkFundProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                             config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

std::optional<model::HkFundIdentityObservation>
DanjuanHkFundProvider::fetchIdentityObservation(const std::string& code, std::stop_token stop) const
{
    const std::string body = transport_->getText(config_.danjuanFundDetail(code), config_.danjuanHeaders(), stop);
    return parseIdentity(body, code);
}

model::HkFundNavPage DanjuanHkFundProvider::fetchNavPage(const std::string& code, std::int32_t page, std::int32_t size,
                                                         std::stop_token stop) const
{
    const std::string body =
        transport_->getText(config_.danjuanNavHistory(code, page, size), config_.danjuanHeaders(), stop);
    return parseNavPage(body, code, page, size);
}

std::optional<model::HkFundIdentityObservation> DanjuanHkFundProvider::parseIdentity(std::string_view body,
                                                                                     const std::string& code)
{
    const Json answer = hkjson::parseObject(body);
    const auto resultCode = hkjson::int32(answer, "result_code");
    if (!resultCode)
        throw MarketDataError::ParseFailed("detail 响应缺 result_code");
    if (*resultCode == kUnknownCode)
        return std::nullopt;
    if (*resultCode != 0)
        throw MarketDataError::ParseFailed("detail 响应 result_code=" + common::formatInt(*resultCode));
    const Json* data = hkjson::objectMember(answer, "data");
    if (!data)
        throw MarketDataError::ParseFailed("detail 响应缺 data");

    const std::string fdCode = trimmedText(*data, "fd_code").value_or(std::string());
    if (fdCode.empty())
        throw MarketDataError::ParseFailed("detail 响应缺 fd_code");
    if (fdCode != code)
        throw MarketDataError::ParseFailed("detail 代码与请求不一致");

    const auto fdType = trimmedText(*data, "fd_type");
    const auto typeDesc = trimmedText(*data, "type_desc");
    if (!fdType && !typeDesc)
        throw MarketDataError::ParseFailed("detail 响应缺身份字段（fd_type/type_desc）");
    const bool typeMark = fdType == "11";
    const bool labelMark = typeDesc == "互认基金";
    if (typeMark && typeDesc && !labelMark)
        throw MarketDataError::ParseFailed("detail 身份字段矛盾（fd_type=11 但 type_desc 非互认）");

    model::HkFundIdentityObservation observation;
    observation.source = model::HkFundSource::DANJUAN;
    observation.code = code;
    observation.state = typeMark || labelMark ? model::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND
                                              : model::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND;
    if (const auto found = trimmedText(*data, "found_date"); found && !found->empty()) {
        const auto epochDay = hkjson::isoEpochDay(*found);
        if (!epochDay)
            throw MarketDataError::ParseFailed("found_date 非法：日期 '" + *found + "' 不是 yyyy-MM-dd 格式的有效日期");
        observation.foundDateEpochDay = epochDay;
    }
    return observation;
}

model::HkFundNavPage DanjuanHkFundProvider::parseNavPage(std::string_view body, const std::string& code,
                                                         std::int32_t page, std::int32_t size)
{
    const Json answer = hkjson::parseObject(body);
    const auto resultCode = hkjson::int32(answer, "result_code");
    if (!resultCode)
        throw MarketDataError::ParseFailed("nav 响应缺 result_code");
    if (*resultCode != 0)
        throw MarketDataError::ParseFailed("nav 响应 result_code=" + common::formatInt(*resultCode));
    const Json* data = hkjson::objectMember(answer, "data");
    if (!data)
        throw MarketDataError::ParseFailed("nav 响应缺 data");
    const Json* items = hkjson::arrayMember(*data, "items");
    if (!items)
        throw MarketDataError::ParseFailed("nav 响应缺 items");

    model::HkFundNavPage navPage;
    navPage.source = model::HkFundSource::DANJUAN;
    navPage.code = code;
    navPage.totalCount = hkjson::int32(*data, "total_items").value_or(0);
    navPage.totalPages = hkjson::int32(*data, "total_pages");
    navPage.pageIndex = page;
    navPage.pageSize = size;
    for (const auto& item : *items) {
        if (!item.is_object())
            hkjson::throwNotAnObject("items");
        const std::string date = trimmedText(item, "date").value_or(std::string());
        if (date.empty())
            throw MarketDataError::ParseFailed("nav 行缺 date");
        const auto epochDay = hkjson::isoEpochDay(date);
        if (!epochDay)
            throw MarketDataError::ParseFailed("nav 行日期非法：" + date);
        const auto nav = stringNumberOrNull(item, "nav");
        if (!nav)
            throw MarketDataError::ParseFailed("nav 缺失或非法");
        if (!(*nav > 0))
            throw MarketDataError::ParseFailed("nav 行 NAV 非正");
        model::HkFundNavRow row;
        row.dateEpochDay = *epochDay;
        row.nav = *nav;
        row.changeRate = stringNumberOrNull(item, "percentage");
        navPage.rows.push_back(row);
    }
    return navPage;
}

} // namespace lkx::marketdata::provider
