#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// The tables of the fund archive's pages (fee tiers, dividends), read with plain substring
// searches, no HTML parser. Tags are found as the pages write them, in lower case. A table runs
// from "<table" through the first "</table>" after it, so a nested table ends its outer one; a
// row runs from "<tr" through the first "</tr>" after it. Stateless; never fails on content.
class HtmlTableReader {
  public:
    // The tables of the markup, in order.
    static std::vector<std::string_view> tables(std::string_view markup);
    // The rows of one table, in order.
    static std::vector<std::string_view> rows(std::string_view table);
    // The texts of a row's td and th cells, in order, each cleaned by fundtext::cleanCellText.
    static std::vector<std::string> cells(std::string_view row);
};

} // namespace lkx::marketdata::provider
