#pragma once

#include "core/common/Record.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/funddividend/FundDividendRecord.h"
#include "marketdata/infrastructure/HttpTransport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::funddividend {

// Reads one fund's dividend page of the fund archive into dividend records, newest ex-dividend
// day first, or recognises the page's notice that the fund has paid none. The table is read by
// the fund sources' HtmlTableReader; no HTML parser. Stateless.
class FundDividendProvider {
  public:
    struct ParsedPage {
        std::vector<FundDividendRecord> records{};
        // The page says the fund has paid no dividends; `records` is empty then.
        bool isEmptyNotice = false;

        static constexpr std::string_view kTypeName = "ParsedPage";
        static constexpr auto fields()
        {
            using common::required;
            return lkx::common::FieldList{required("records", &ParsedPage::records),
                                          required("isEmptyNotice", &ParsedPage::isEmptyNotice)};
        }
        LKX_RECORD(ParsedPage)
    };

    static constexpr std::string_view kSourceTag = "eastmoney-fhsp";

    explicit FundDividendProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                  config::MarketDataConfig config);

    // `code` is already trimmed. Fails with ParseFailed when the page has no dividend table or the
    // table gives no record; transport failures pass out unchanged.
    ParsedPage fetchPage(const std::string& code, std::stop_token stop = {}) const;

    // The whole reading of a page already fetched.
    static ParsedPage parse(std::string_view page, const std::string& code);
    // The markup rules of HtmlTableReader: the tables of a page (each from "<table" through the
    // first "</table>" after it), in order.
    static std::vector<std::string_view> tables(std::string_view page);
    // The rows of one table, in order.
    static std::vector<std::string_view> tableRows(std::string_view table);
    // The cleaned texts of a row's td and th cells, in order.
    static std::vector<std::string> rowCells(std::string_view row);
    // Markup removed, "&nbsp;" "&amp;" "&lt;" "&gt;" decoded in that order, then trimmed.
    static std::string cleanText(std::string_view text);
    // A trimmed strict "yyyy-MM-dd" date as its epoch day; nothing for anything else.
    static std::optional<std::int64_t> parseEpochDay(const std::optional<std::string>& text);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::funddividend
