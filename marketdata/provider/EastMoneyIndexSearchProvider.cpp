#include "marketdata/provider/EastMoneyIndexSearchProvider.h"

#include "marketdata/model/MarketDataJson.h"

namespace lkx::marketdata::provider {
namespace {

struct SuggestRow {
    std::optional<std::string> name{};
    std::optional<std::string> quoteId{};

    static constexpr std::string_view kTypeName = "Row";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("Name", &SuggestRow::name),
                                      common::field("QuoteID", &SuggestRow::quoteId)};
    }
    LKX_RECORD(SuggestRow)
};

struct SuggestTable {
    std::optional<std::vector<SuggestRow>> data{};

    static constexpr std::string_view kTypeName = "SuggestTable";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("Data", &SuggestTable::data)}; }
    LKX_RECORD(SuggestTable)
};

struct SuggestResponse {
    std::optional<SuggestTable> table{};

    static constexpr std::string_view kTypeName = "SuggestResponse";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("QuotationCodeTable", &SuggestResponse::table)};
    }
    LKX_RECORD(SuggestResponse)
};

} // namespace

EastMoneyIndexSearchProvider::EastMoneyIndexSearchProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                           config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

std::vector<model::SearchResult> EastMoneyIndexSearchProvider::search(const std::string& keyword,
                                                                      std::stop_token stop) const
{
    try {
        return parseSuggest(transport_->getText(config_.indexSearch(keyword), {}, stop));
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<model::SearchResult> EastMoneyIndexSearchProvider::parseSuggest(std::string_view body)
{
    std::vector<model::SearchResult> out;
    const auto response = model::readJsonText<SuggestResponse>(body, {.ignoreUnknownKeys = true});
    if (!response.table || !response.table->data)
        return out;
    for (const auto& row : *response.table->data) {
        if (!row.name || !row.quoteId || row.quoteId->empty())
            continue;
        out.push_back(model::SearchResult::of(model::HoldingKind::INDEX, *row.quoteId, *row.name));
    }
    return out;
}

} // namespace lkx::marketdata::provider
