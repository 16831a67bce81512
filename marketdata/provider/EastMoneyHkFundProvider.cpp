#include "marketdata/provider/EastMoneyHkFundProvider.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/quotes/HkMutualFundCapability.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/HkFundJsonFields.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using hkjson::Json;

model::LocalDate localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return model::LocalDate::of(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(model::LocalDate{});
}

std::optional<std::string> trimmedText(const Json& object, std::string_view key)
{
    auto value = hkjson::text(object, key);
    if (value)
        value = common::trimUnicodeWhiteSpace(*value);
    return value;
}

// Missing, empty or not a number: nothing. Never fails.
std::optional<double> lenientDouble(const Json& object, std::string_view key)
{
    const auto value = trimmedText(object, key);
    if (!value || value->empty())
        return std::nullopt;
    return hkjson::decimal(*value);
}

model::HkFundDirectoryEntry directoryEntry(const Json& row)
{
    model::HkFundDirectoryEntry entry;
    entry.code = trimmedText(row, "FCODE").value_or(std::string());
    entry.hkfcode = trimmedText(row, "HKFCODE").value_or(std::string());
    if (entry.code.empty() || entry.hkfcode.empty())
        throw MarketDataError::ParseFailed("目录行缺 FCODE/HKFCODE");
    if (auto name = hkjson::text(row, "SHORTNAME"))
        entry.name = std::move(*name);
    else if (auto fullName = hkjson::text(row, "FULLNAME"))
        entry.name = std::move(*fullName);
    else
        entry.name = entry.code;
    entry.currencyRaw = trimmedText(row, "CURRENCY").value_or(std::string());
    entry.currency = quotes::hkFundCurrencyFromRaw(entry.currencyRaw);
    if (const auto date = trimmedText(row, "JZRQ"); date && !date->empty())
        entry.navDateEpochDay = hkjson::isoEpochDay(*date);
    entry.nav = lenientDouble(row, "NAV");
    entry.navChangeRate = lenientDouble(row, "NAVCHGRT");
    entry.purchasableRaw = hkjson::text(row, "ISBUY").value_or(std::string());
    return entry;
}

double navOf(const Json& row)
{
    const auto it = row.find("NAV");
    if (it == row.end() || it->is_null() || it->is_object() || it->is_array())
        throw MarketDataError::ParseFailed("净值行 NAV 缺失或类型漂移");
    if (it->is_string())
        throw MarketDataError::ParseFailed("NAV 类型漂移（字符串数字）");
    const std::optional<double> nav = it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
    if (!nav || !std::isfinite(*nav))
        throw MarketDataError::ParseFailed("NAV 非法数字");
    if (!(*nav > 0))
        throw MarketDataError::ParseFailed("净值行 NAV 非正");
    return *nav;
}

std::optional<double> changeRateOf(const Json& row)
{
    const auto it = row.find("NAVCHGRT");
    if (it == row.end() || it->is_null() || it->is_object() || it->is_array())
        return std::nullopt;
    if (!it->is_string()) {
        if (!it->is_number())
            return std::nullopt;
        const double value = it->get<double>();
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    const std::string trimmed = common::trimUnicodeWhiteSpace(it->get<std::string>());
    if (trimmed.empty())
        return std::nullopt;
    if (const auto value = hkjson::decimal(trimmed))
        return value;
    throw MarketDataError::ParseFailed("NAVCHGRT 类型漂移");
}

} // namespace

EastMoneyHkFundProvider::EastMoneyHkFundProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                 config::MarketDataConfig config, Today today)
    : transport_(std::move(transport)), config_(std::move(config)), today_(std::move(today))
{
    if (!today_)
        today_ = localToday;
}

HkFundDirectory EastMoneyHkFundProvider::fetchDirectory(std::stop_token stop) const
{
    const model::LocalDate today = today_();
    const std::string first = model::LocalDate::ofEpochDay(today.epochDay() - 365).toString();
    const std::string last = today.toString();

    HkFundDirectory directory;
    std::int32_t total = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t pageIndex = 0;; ++pageIndex) {
        if (directory.entries.size() >= static_cast<std::size_t>(total)) {
            directory.isComplete = true;
            break;
        }
        if (pageIndex > kDirectoryMaxPageIndex)
            break; // cut short: more rows may exist than were read
        const std::string body = transport_->getText(
            config_.hkFundDirectory(pageIndex, kDirectoryPageSize, first, last), config_.hkFundHeaders(), stop);
        HkFundDirectoryPage page = parseDirectoryPage(body);
        if (pageIndex == 0) {
            directory.reportedTotalCount = page.totalCount;
            if (page.totalCount)
                total = *page.totalCount;
        }
        if (page.entries.empty()) {
            directory.isComplete = true;
            break;
        }
        for (auto& entry : page.entries)
            directory.entries.push_back(std::move(entry));
    }
    return directory;
}

HkFundDirectoryPage EastMoneyHkFundProvider::parseDirectoryPage(std::string_view body)
{
    const Json answer = hkjson::parseObject(body);
    const auto code = hkjson::text(answer, "Code");
    if (code != "1")
        throw MarketDataError::ParseFailed("目录响应 Code=" + code.value_or("null"));
    const Json* data = hkjson::arrayMember(answer, "Data");
    if (!data)
        throw MarketDataError::ParseFailed("目录响应缺 Data");

    HkFundDirectoryPage page;
    page.totalCount = hkjson::int32(answer, "TotalCount");
    for (const auto& row : *data) {
        if (!row.is_object())
            hkjson::throwNotAnObject("Data");
        page.entries.push_back(directoryEntry(row));
    }
    return page;
}

model::HkFundNavPage EastMoneyHkFundProvider::fetchNavPage(const std::string& hkfcode, std::int32_t pageIndex,
                                                           std::int32_t pageSize,
                                                           const std::optional<std::string>& startDate,
                                                           const std::optional<std::string>& endDate,
                                                           const std::optional<std::string>& expectedCode,
                                                           std::stop_token stop) const
{
    const std::string url = config_.hkFundNav(hkfcode, pageIndex, pageSize, startDate.value_or(std::string()),
                                              endDate.value_or(std::string()));
    const std::string body = transport_->getText(url, config_.hkFundHeaders(), stop);
    return parseNavPage(body, hkfcode, pageIndex, pageSize, expectedCode);
}

model::HkFundNavPage EastMoneyHkFundProvider::parseNavPage(std::string_view body, const std::string& hkfcode,
                                                           std::int32_t pageIndex, std::int32_t pageSize,
                                                           const std::optional<std::string>& expectedCode)
{
    const Json answer = hkjson::parseObject(body);
    const auto code = hkjson::text(answer, "Code");
    if (code != "1") {
        throw MarketDataError::ParseFailed("净值响应 Code=" + code.value_or("null") +
                                           " Message=" + hkjson::text(answer, "Message").value_or("null"));
    }
    const Json* data = hkjson::arrayMember(answer, "Data");
    if (!data)
        throw MarketDataError::ParseFailed("净值响应缺 Data");

    model::HkFundNavPage page;
    page.source = model::HkFundSource::EAST_MONEY_OVERSEAS;
    page.code = expectedCode.value_or(hkfcode);
    page.pageIndex = pageIndex;
    page.pageSize = pageSize;
    const auto total = hkjson::int32(answer, "TotalCount");
    page.totalCount =
        total
            ? *total
            : static_cast<std::int32_t>(std::min<std::size_t>(data->size(), std::numeric_limits<std::int32_t>::max()));

    for (const auto& row : *data) {
        if (!row.is_object())
            hkjson::throwNotAnObject("Data");
        const std::string fundCode = trimmedText(row, "FCODE").value_or(std::string());
        if (fundCode.empty())
            throw MarketDataError::ParseFailed("净值行缺 FCODE");
        if (expectedCode && fundCode != *expectedCode)
            throw MarketDataError::ParseFailed("净值行代码与请求不一致");
        const std::string date = trimmedText(row, "PDATE").value_or(std::string());
        if (date.empty())
            throw MarketDataError::ParseFailed("净值行缺 PDATE");
        const auto epochDay = hkjson::isoEpochDay(date);
        if (!epochDay)
            throw MarketDataError::ParseFailed("净值行日期非法：" + date);

        model::HkFundNavRow navRow;
        navRow.dateEpochDay = *epochDay;
        navRow.nav = navOf(row);
        navRow.changeRate = changeRateOf(row);
        if (!page.currency) {
            if (const auto currency = hkjson::text(row, "CURRENCY"))
                page.currency = quotes::hkFundCurrencyFromRaw(*currency);
        }
        page.rows.push_back(navRow);
    }
    return page;
}

} // namespace lkx::marketdata::provider
