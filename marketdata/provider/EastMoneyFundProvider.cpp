#include "marketdata/provider/EastMoneyFundProvider.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/FundSourceText.h"

#include <vector>

namespace lkx::marketdata::provider {
namespace {

using common::Regex;
using error::MarketDataError;

// The fund block of the mobile API's basic-information answer; every value is text or null.
struct FundLatestNavData {
    std::optional<std::string> fsrq{};
    std::optional<std::string> dwjz{};
    std::optional<std::string> rzdf{};
    std::optional<std::string> shortName{};
    std::optional<std::string> ftype{};
    std::optional<std::string> fundType{};
    std::optional<std::string> riskLevel{};
    std::optional<std::string> confirmationLag{};
    std::optional<std::string> indexCode{};
    std::optional<std::string> indexName{};
    std::optional<std::string> indexExchange{};
    std::optional<std::string> rate{};
    std::optional<std::string> sourceRate{};
    std::optional<std::string> isexchg{};
    std::optional<std::string> listTexch{};

    static constexpr std::string_view kTypeName = "FundLatestNavData";
    static constexpr auto fields()
    {
        using common::field;
        using D = FundLatestNavData;
        return lkx::common::FieldList{field("FSRQ", &D::fsrq),
                                      field("DWJZ", &D::dwjz),
                                      field("RZDF", &D::rzdf),
                                      field("SHORTNAME", &D::shortName),
                                      field("FTYPE", &D::ftype),
                                      field("FUNDTYPE", &D::fundType),
                                      field("RISKLEVEL", &D::riskLevel),
                                      field("SSBCFMDATA", &D::confirmationLag),
                                      field("INDEXCODE", &D::indexCode),
                                      field("INDEXNAME", &D::indexName),
                                      field("INDEXTEXCH", &D::indexExchange),
                                      field("RATE", &D::rate),
                                      field("SOURCERATE", &D::sourceRate),
                                      field("ISEXCHG", &D::isexchg),
                                      field("LISTTEXCH", &D::listTexch)};
    }
    LKX_RECORD(FundLatestNavData)
};

struct FundLatestNavResponse {
    std::optional<FundLatestNavData> datas{};

    static constexpr std::string_view kTypeName = "FundLatestNavResponse";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("Datas", &FundLatestNavResponse::datas)};
    }
    LKX_RECORD(FundLatestNavResponse)
};

FundLatestNavResponse readResponse(std::string_view body)
{
    return model::readJsonText<FundLatestNavResponse>(body, {.ignoreUnknownKeys = true});
}

std::optional<std::string> nonEmptyNonDash(const std::optional<std::string>& text)
{
    if (!text || text->empty() || *text == "--")
        return std::nullopt;
    return text;
}

std::optional<std::int32_t> withinRange(std::optional<std::int32_t> value, std::int32_t low, std::int32_t high)
{
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

std::optional<double> percentText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string t = common::trimUnicodeWhiteSpace(*text);
    if (t.ends_with('%'))
        t.pop_back();
    return fundtext::parseDecimal(t);
}

// The text between `marker` and the next `terminator` after it.
std::optional<std::string_view> textAfter(std::string_view text, std::string_view marker, char terminator)
{
    const auto start = text.find(marker);
    if (start == std::string_view::npos)
        return std::nullopt;
    const auto from = start + marker.size();
    const auto end = text.find(terminator, from);
    if (end == std::string_view::npos)
        return std::nullopt;
    return text.substr(from, end - from);
}

// The objects of the trend array's contents, in order. Strings are skipped with their escapes,
// so a brace inside a text never splits a point; an unclosed last object runs to the end.
std::vector<std::string_view> trendPoints(std::string_view trend)
{
    std::vector<std::string_view> points;
    std::size_t i = 0;
    while (i < trend.size()) {
        const auto open = trend.find('{', i);
        if (open == std::string_view::npos)
            break;
        int depth = 0;
        bool inString = false;
        std::size_t j = open;
        for (; j < trend.size(); ++j) {
            const char c = trend[j];
            if (inString) {
                if (c == '\\')
                    ++j;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                break;
            }
        }
        const std::size_t end = j < trend.size() ? j + 1 : trend.size();
        points.push_back(trend.substr(open, end - open));
        i = end;
    }
    return points;
}

std::optional<std::string_view> lastCapture(std::string_view text, const Regex& pattern)
{
    std::optional<std::string_view> last;
    std::size_t pos = 0;
    while (auto m = pattern.search(text, pos)) {
        if (auto g = m->group(1))
            last = *g;
        pos = m->end() > m->begin() ? m->end() : m->begin() + 1;
    }
    return last;
}

} // namespace

EastMoneyFundProvider::EastMoneyFundProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                             config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

FundLatestNavParsed EastMoneyFundProvider::fetchLatestQuoteParsed(const std::string& code, std::stop_token stop) const
{
    const std::string body = transport_->getText(config_.fundLatestNav(code), {}, stop);
    return parseLatestQuote(code, body);
}

model::FundQuote EastMoneyFundProvider::fetchQuote(const std::string& code, std::stop_token stop) const
{
    const std::string script = transport_->getText(config_.fundDetail(code), {}, stop);
    return parseScriptQuote(code, script);
}

PurchaseFeeReference EastMoneyFundProvider::fetchPurchaseFeeReference(const std::string& code,
                                                                      std::stop_token stop) const
{
    const std::string body = transport_->getText(config_.fundLatestNav(code), {}, stop);
    return parsePurchaseFeeReference(code, body, common::systemEpochMillis());
}

FundLatestNavParsed EastMoneyFundProvider::parseLatestQuote(const std::string& code, std::string_view body)
{
    const auto response = readResponse(body);
    if (!response.datas)
        throw MarketDataError::ParseFailed("最新净值字段缺失", MarketDataError::ParseFailed::Reason::NavMissing);
    const FundLatestNavData& d = *response.datas;
    const auto unitNav = d.dwjz ? fundtext::parseDecimal(*d.dwjz) : std::nullopt;
    if (!unitNav)
        throw MarketDataError::ParseFailed("最新净值字段缺失", MarketDataError::ParseFailed::Reason::NavMissing);

    FundLatestNavParsed out;
    model::FundQuote& q = out.quote;
    q.code = code;
    q.name = d.shortName;
    q.navDate = d.fsrq ? model::LocalDate::parse(*d.fsrq) : std::nullopt;
    q.unitNAV = unitNav;
    q.navChangeRate = d.rzdf ? fundtext::parseDecimal(*d.rzdf) : std::nullopt;
    q.indexCode = nonEmptyNonDash(d.indexCode);
    q.indexName = nonEmptyNonDash(d.indexName);
    if (d.indexExchange && !d.indexExchange->empty())
        q.indexExch = d.indexExchange;

    model::FundTypeReference& t = out.typeReference;
    t.code = code;
    t.typeLabel = fundtext::normalizedText(d.ftype);
    t.typeCode = fundtext::normalizedText(d.fundType);
    t.indexCode = nonEmptyNonDash(d.indexCode);
    t.indexName = fundtext::normalizedText(d.indexName);
    t.riskLevel = withinRange(d.riskLevel ? fundtext::parseInt32(*d.riskLevel) : std::nullopt, 1, 5);
    t.subscriptionConfirmationLagTradingDays = withinRange(
        d.confirmationLag ? fundtext::parseInt32(common::trimUnicodeWhiteSpace(*d.confirmationLag)) : std::nullopt, 1,
        10);

    out.isexchg = d.isexchg;
    out.listTexch = d.listTexch;
    return out;
}

PurchaseFeeReference EastMoneyFundProvider::parsePurchaseFeeReference(const std::string& code, std::string_view body,
                                                                      std::int64_t fetchedAt)
{
    const auto response = readResponse(body);
    if (!response.datas)
        throw MarketDataError::ParseFailed("申购费率字段缺失");
    return {code, percentText(response.datas->rate), percentText(response.datas->sourceRate), fetchedAt};
}

model::FundQuote EastMoneyFundProvider::parseScriptQuote(const std::string& code, std::string_view script)
{
    model::FundQuote q;
    q.code = code;
    if (auto name = textAfter(script, "var fS_name = \"", '"'))
        q.name = std::string(*name);
    if (auto trend = textAfter(script, "var Data_netWorthTrend = [", ']')) {
        if (auto triple = lastCompleteNavPoint(*trend)) {
            q.navDate = triple->navDate;
            q.unitNAV = triple->unitNAV;
            q.navChangeRate = triple->navChangeRate;
        }
    }
    return q;
}

std::optional<NavTriple> EastMoneyFundProvider::lastCompleteNavPoint(std::string_view trendText)
{
    static const Regex unitNavPattern(R"("y":([\d.]+))");
    static const Regex datePattern(R"("x":([0-9]+))");
    static const Regex changePattern(R"("equityReturn":([\d.-]+))");
    const auto points = trendPoints(trendText);
    // Date, NAV and change all come from one point, so a last point without a usable NAV can
    // never pair an earlier day's NAV with a later date.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        const auto navText = lastCapture(*it, unitNavPattern);
        const auto millisText = lastCapture(*it, datePattern);
        const auto nav = navText ? fundtext::parseDecimal(*navText) : std::nullopt;
        const auto millis = millisText ? fundtext::parseInt64(*millisText) : std::nullopt;
        if (!nav || !millis)
            continue;
        NavTriple triple;
        triple.navDate = model::LocalDate::ofEpochDay(common::chinaEpochDay(*millis));
        triple.unitNAV = nav;
        if (const auto change = lastCapture(*it, changePattern))
            triple.navChangeRate = fundtext::parseDecimal(*change);
        return triple;
    }
    return std::nullopt;
}

} // namespace lkx::marketdata::provider
