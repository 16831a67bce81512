#include "marketdata/provider/QuoteFallbackSupport.h"

#include "marketdata/time/ExchangeTime.h"

#include <array>

namespace lkx::marketdata::provider {
namespace {

using time::ExchangeTime;

struct IndexAlias {
    std::string_view alias;
    std::string_view tencent;
    std::string_view sina;
};

// "NDX" and "NDX100" share Tencent's Nasdaq Composite symbol but have a Sina symbol of their own.
constexpr std::array<IndexAlias, 8> kIndexAliases{{
    {"DJI", "usDJI", "gb_$dji"},
    {"DJIA", "usDJI", "gb_$dji"},
    {"HSI", "hkHSI", "rt_hkHSI"},
    {"INX", "usINX", "gb_$inx"},
    {"SPX", "usINX", "gb_$inx"},
    {"IXIC", "usIXIC", "gb_$ixic"},
    {"NDX", "usIXIC", "gb_$ndx"},
    {"NDX100", "usIXIC", "gb_$ndx"},
}};

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::optional<std::string> QuoteFallbackSupport::secidSymbol(std::string_view secid)
{
    const auto point = secid.find('.');
    if (point == std::string_view::npos)
        return std::nullopt;
    const std::string_view market = secid.substr(0, point);
    const std::string_view code = secid.substr(point + 1);
    if (code.empty())
        return std::nullopt;
    std::string_view prefix;
    if (market == "1")
        prefix = "sh";
    else if (market == "0")
        prefix = "sz";
    else if (market == "116")
        prefix = "hk";
    else
        return std::nullopt;
    std::string symbol(prefix);
    symbol += code;
    return symbol;
}

std::optional<std::string> QuoteFallbackSupport::usSymbol(std::string_view secid, bool forSina)
{
    constexpr std::string_view kBoard = "100.";
    if (!secid.starts_with(kBoard))
        return std::nullopt;
    const std::string_view alias = secid.substr(kBoard.size());
    for (const auto& row : kIndexAliases)
        if (row.alias == alias)
            return std::string(forSina ? row.sina : row.tencent);
    return std::nullopt;
}

std::optional<model::Instant> QuoteFallbackSupport::parseLocalDateTime(std::string_view text)
{
    return parseLocalDateTime(text, ExchangeTime::kShanghai);
}

std::optional<model::Instant> QuoteFallbackSupport::parseLocalDateTime(std::string_view text, std::string_view timeZone)
{
    std::string iso(text);
    for (char& c : iso)
        if (c == ' ')
            c = 'T';
    return ExchangeTime::parseIsoLocal(iso, timeZone);
}

bool QuoteFallbackSupport::isSafeSecid(std::string_view secid)
{
    // ^[0-9]{1,3}\.[0-9A-Za-z]{1,12}$
    const auto point = secid.find('.');
    if (point == std::string_view::npos || point < 1 || point > 3)
        return false;
    for (std::size_t i = 0; i < point; ++i)
        if (secid[i] < '0' || secid[i] > '9')
            return false;
    const std::string_view code = secid.substr(point + 1);
    if (code.empty() || code.size() > 12)
        return false;
    for (char c : code)
        if (!isAsciiAlnum(c))
            return false;
    return true;
}

std::optional<std::string> QuoteFallbackSupport::portalSymbol(std::string_view secid, bool forSina, bool withAliases)
{
    if (!isSafeSecid(secid))
        return std::nullopt;
    if (auto symbol = secidSymbol(secid))
        return symbol;
    if (withAliases)
        return usSymbol(secid, forSina);
    return std::nullopt;
}

} // namespace lkx::marketdata::provider
