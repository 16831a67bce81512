#include "marketdata/funddividend/FundDividendProvider.h"

#include "core/common/DoubleText.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/provider/FundSourceText.h"
#include "marketdata/provider/HtmlTableReader.h"

#include <algorithm>

namespace lkx::marketdata::funddividend {
namespace {

using common::Regex;
using error::MarketDataError;

constexpr std::string_view kEmptyNotice = "暂无分红信息";
constexpr std::string_view kPerTenHeader = "每10份分红";

bool contains(std::string_view text, std::string_view needle)
{
    return text.find(needle) != std::string_view::npos;
}

// The dividend table: the first whose header row names both the record day and the per-10 amount.
std::optional<std::string_view> dividendTable(std::string_view page)
{
    for (const auto table : FundDividendProvider::tables(page)) {
        const auto rows = FundDividendProvider::tableRows(table);
        const std::string header = rows.empty() ? std::string() : FundDividendProvider::cleanText(rows.front());
        if (contains(header, "权益登记日") && contains(header, kPerTenHeader))
            return table;
    }
    return std::nullopt;
}

// The cash per fund share of a plan text, when it names one that is a finite number.
std::optional<double> cashPerShare(const std::string& plan)
{
    static const Regex amount("每(?:10)?份派(?:现金)?([0-9]+(?:\\.[0-9]+)?)元");
    const auto m = amount.search(plan);
    if (!m)
        return std::nullopt;
    const auto value = common::parseDouble((*m)[1]);
    if (!value)
        return std::nullopt;
    return contains(plan, "每10份") ? *value / 10 : *value;
}

std::optional<FundDividendRecord> recordOf(const std::vector<std::string>& cells, const std::string& code)
{
    const auto exDividend = FundDividendProvider::parseEpochDay(cells[2]);
    if (!exDividend)
        return std::nullopt;
    const std::string plan = common::trimUnicodeWhiteSpace(cells[3]);
    if (plan.empty())
        return std::nullopt;

    FundDividendRecord record;
    record.fundCode = code;
    record.recordDate = FundDividendProvider::parseEpochDay(cells[1]);
    record.exDividendDate = *exDividend;
    record.paymentDate = cells.size() >= 5 ? FundDividendProvider::parseEpochDay(cells[4]) : std::nullopt;
    record.source = std::string(FundDividendProvider::kSourceTag);
    record.sourceRecordId = "fhsp:" + code + "@" + common::formatInt(*exDividend);
    if (const auto perShare = cashPerShare(plan)) {
        record.perShare = perShare;
        record.dividendPlan = plan;
        record.parseStatus = FundDividendParseStatus::PARSED;
    } else {
        record.rawPlanText = plan;
        record.parseStatus = FundDividendParseStatus::FAILED;
    }
    return record;
}

} // namespace

FundDividendProvider::FundDividendProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                           config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

FundDividendProvider::ParsedPage FundDividendProvider::fetchPage(const std::string& code, std::stop_token stop) const
{
    const infrastructure::HttpHeaders headers{{"User-Agent", std::string(config::MarketDataConfig::fundF10UserAgent)}};
    const std::string page = transport_->getText(config_.fundDividends(code), headers, stop);
    return parse(page, code);
}

FundDividendProvider::ParsedPage FundDividendProvider::parse(std::string_view page, const std::string& code)
{
    const auto table = dividendTable(page);
    if (!table)
        throw MarketDataError::ParseFailed("fhsp 分红表未找到：" + code);

    ParsedPage parsed;
    bool sawEmptyNotice = false;
    for (const auto row : tableRows(*table)) {
        // The notice means "no dividends" only when the table gives no record at all: a stray
        // notice row next to real rows must not throw those rows away.
        if (contains(cleanText(row), kEmptyNotice)) {
            sawEmptyNotice = true;
            continue;
        }
        const std::vector<std::string> cells = rowCells(row);
        if (cells.size() < 4)
            continue;
        std::string joined;
        for (std::size_t i = 0; i < cells.size(); ++i)
            joined += (i ? "|" : "") + cells[i];
        if (contains(joined, kPerTenHeader))
            continue;
        if (auto record = recordOf(cells, code))
            parsed.records.push_back(std::move(*record));
    }

    if (parsed.records.empty()) {
        if (sawEmptyNotice) {
            parsed.isEmptyNotice = true;
            return parsed;
        }
        throw MarketDataError::ParseFailed("fhsp 分红表无有效数据行：" + code);
    }
    std::stable_sort(parsed.records.begin(), parsed.records.end(),
                     [](const auto& a, const auto& b) { return a.exDividendDate > b.exDividendDate; });
    return parsed;
}

std::vector<std::string_view> FundDividendProvider::tables(std::string_view page)
{
    return provider::HtmlTableReader::tables(page);
}

std::vector<std::string_view> FundDividendProvider::tableRows(std::string_view table)
{
    return provider::HtmlTableReader::rows(table);
}

std::vector<std::string> FundDividendProvider::rowCells(std::string_view row)
{
    return provider::HtmlTableReader::cells(row);
}

std::string FundDividendProvider::cleanText(std::string_view text)
{
    return provider::fundtext::cleanCellText(text);
}

std::optional<std::int64_t> FundDividendProvider::parseEpochDay(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const std::string trimmed = common::trimUnicodeWhiteSpace(*text);
    if (trimmed.empty())
        return std::nullopt;
    const auto date = model::LocalDate::parse(trimmed);
    if (!date)
        return std::nullopt;
    return date->epochDay();
}

} // namespace lkx::marketdata::funddividend
