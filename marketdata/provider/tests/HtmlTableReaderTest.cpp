#include "marketdata/provider/HtmlTableReader.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using Cells = std::vector<std::string>;

TEST(HtmlTableReader, TablesEndAtTheirFirstCloseAndNeedOne)
{
    const std::string markup = "<table id='a'><tr><td>a</td></tr><table><tr><td>b</td></tr></table>c</table>"
                               "<TABLE></TABLE><table><tr><td>open";
    const auto tables = HtmlTableReader::tables(markup);
    ASSERT_EQ(tables.size(), 1u); // the nested one ends the outer one; the last never closes
    EXPECT_EQ(tables[0], "<table id='a'><tr><td>a</td></tr><table><tr><td>b</td></tr></table>");
    EXPECT_EQ(HtmlTableReader::rows(tables[0]).size(), 2u);
}

TEST(HtmlTableReader, CellsAreTheCleanedTextsOfTdAndTh)
{
    EXPECT_EQ(HtmlTableReader::cells("<tr class='x'><th>甲</th><td class=\"last\"><span>&nbsp;乙&amp;lt;</span></td>"
                                     "<td></td><TD>upper</TD></tr>"),
              (Cells{"甲", "乙<", ""}));
    // Other tags between cells are stepped over; a cell without its close ends the row.
    EXPECT_EQ(HtmlTableReader::cells("<tr><tbody><td>1</td><td>2"), (Cells{"1"}));
    EXPECT_EQ(HtmlTableReader::cells("<tr><td"), Cells{});
}

} // namespace
} // namespace lkx::marketdata::provider
