#include "marketdata/provider/EastMoneySearchProvider.h"

#include "core/common/Text.h"
#include "core/quotes/HkMutualFundCapability.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/FundSourceText.h"

namespace lkx::marketdata::provider {
namespace {

struct FundBaseInfo {
    std::optional<std::string> ftype{};
    std::optional<std::string> fundType{};

    static constexpr std::string_view kTypeName = "FundBaseInfo";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("FTYPE", &FundBaseInfo::ftype),
                                      common::field("FUNDTYPE", &FundBaseInfo::fundType)};
    }
    LKX_RECORD(FundBaseInfo)
};

struct FundSearchData {
    std::optional<std::string> code{};
    std::optional<std::string> name{};
    std::optional<std::string> type{};
    std::optional<std::int32_t> category{};
    std::optional<std::string> stockMarket{};
    std::optional<FundBaseInfo> fundBaseInfo{};

    static constexpr std::string_view kTypeName = "FundSearchData";
    static constexpr auto fields()
    {
        using common::field;
        using D = FundSearchData;
        return lkx::common::FieldList{field("CODE", &D::code),
                                      field("NAME", &D::name),
                                      field("TYPE", &D::type),
                                      field("CATEGORY", &D::category),
                                      field("STOCKMARKET", &D::stockMarket),
                                      field("FundBaseInfo", &D::fundBaseInfo)};
    }
    LKX_RECORD(FundSearchData)
};

struct FundSearchResponse {
    std::optional<std::vector<FundSearchData>> datas{};

    static constexpr std::string_view kTypeName = "FundSearchResponse";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("Datas", &FundSearchResponse::datas)};
    }
    LKX_RECORD(FundSearchResponse)
};

constexpr std::int32_t kExchangeTraded = 100;
constexpr std::int32_t kExchangeTradedFund = 150;
constexpr std::int32_t kHongKongMutualFund = 780;

FundSearchResponse readResponse(std::string_view body)
{
    return model::readJsonText<FundSearchResponse>(body, {.ignoreUnknownKeys = true});
}

std::optional<model::SearchResult> resultOf(const FundSearchData& hit)
{
    using model::HoldingKind;
    using model::SearchResult;
    if (!hit.code || !hit.name)
        return std::nullopt;
    if (hit.fundBaseInfo)
        return SearchResult::of(HoldingKind::FUND, *hit.code, *hit.name);
    if (!hit.category)
        return std::nullopt;
    if (*hit.category == kExchangeTraded || *hit.category == kExchangeTradedFund) {
        const std::string market = hit.stockMarket == std::optional<std::string>("2") ? "0" : "1";
        return SearchResult::of(HoldingKind::STOCK, market + "." + *hit.code, *hit.name);
    }
    if (*hit.category == kHongKongMutualFund && quotes::HkMutualFundCandidate::isCandidate(*hit.code))
        return SearchResult::of(HoldingKind::FUND, *hit.code, *hit.name);
    return std::nullopt;
}

} // namespace

EastMoneySearchProvider::EastMoneySearchProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                 config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

std::vector<model::SearchResult> EastMoneySearchProvider::search(const std::string& keyword, std::stop_token stop) const
{
    // A request that failed is a failure: answered as no hits it would read as "no match".
    const std::string body = transport_->getText(config_.fundSearch(keyword), {}, stop);
    try {
        return parseSearch(body);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<model::FundTypeReference> EastMoneySearchProvider::findFundType(const std::string& code,
                                                                              std::stop_token stop) const
{
    const std::string trimmed = common::trimUnicodeWhiteSpace(code);
    if (trimmed.empty())
        return std::nullopt;
    try {
        return parseFundType(trimmed, transport_->getText(config_.fundSearch(trimmed), {}, stop));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<model::SearchResult> EastMoneySearchProvider::parseSearch(std::string_view body)
{
    std::vector<model::SearchResult> out;
    const auto response = readResponse(body);
    if (!response.datas)
        return out;
    for (const auto& hit : *response.datas)
        if (auto result = resultOf(hit))
            out.push_back(std::move(*result));
    return out;
}

std::optional<model::FundTypeReference> EastMoneySearchProvider::parseFundType(const std::string& trimmedCode,
                                                                               std::string_view body)
{
    const auto response = readResponse(body);
    if (!response.datas)
        return std::nullopt;
    for (const auto& hit : *response.datas) {
        if (hit.code != std::optional<std::string>(trimmedCode) || !hit.fundBaseInfo)
            continue;
        model::FundTypeReference reference;
        reference.code = trimmedCode;
        reference.typeLabel = fundtext::normalizedText(hit.fundBaseInfo->ftype);
        reference.typeCode = fundtext::normalizedText(hit.fundBaseInfo->fundType);
        return reference;
    }
    return std::nullopt;
}

} // namespace lkx::marketdata::provider
