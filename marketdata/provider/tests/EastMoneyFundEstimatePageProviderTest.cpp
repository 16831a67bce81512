#include "marketdata/provider/EastMoneyFundEstimatePageProvider.h"

#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/FundSourceText.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using testing::fixture;

std::int64_t epochDay(int y, int m, int d)
{
    return model::LocalDate::of(y, m, d)->epochDay();
}

class EastMoneyFundEstimatePageProviderTest : public ::testing::Test {
  protected:
    void servePage(int number, const std::string& file)
    {
        server_.serve("/lof_fundguzhi" + std::to_string(number) + ".html",
                      {fixture("estimatepage/" + file), "text/html"});
    }

    testing::FundSourceTestServer server_;
    std::shared_ptr<const infrastructure::TextDecoder> decoder_ = infrastructure::createPlatformTextDecoder();
    EastMoneyFundEstimatePageProvider provider_{server_.transport(), decoder_, server_.config()};
};

TEST_F(EastMoneyFundEstimatePageProviderTest, AcceptsWellFormedRowsAndCountsRejectedOnes)
{
    servePage(3, "page-ok.html");
    const auto page = provider_.fetchPage(3);

    EXPECT_TRUE(page.pageAvailable);
    EXPECT_EQ(page.estimateEpochDay, epochDay(2024, 5, 17));
    EXPECT_EQ(page.prevNavEpochDay, epochDay(2024, 5, 16));
    // Rejected: codes of five or seven digits or with letters, estimates missing, "--", 0 or
    // negative, changes beyond 20 %, and one change 0.6 away from the implied one. The header
    // row and the row of nine cells are not counted.
    EXPECT_EQ(page.skippedRowCount, 10);

    struct Expected {
        std::string code;
        double nav;
        double change;
    };
    const std::vector<Expected> expected = {{"110022", 3.9415, 0.52}, {"161725", 1.055, 5.2}, {"000005", 1.2, 20.0},
                                            {"000009", 1.055, 4.9},   {"110022", 3.95, 0.74}, {"000011", 2.0, -0.5}};
    ASSERT_EQ(page.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = page.rows[i];
        EXPECT_EQ(row.code, expected[i].code);
        EXPECT_EQ(row.referenceNAV, expected[i].nav) << row.code;
        EXPECT_EQ(row.referenceChangeRate, expected[i].change) << row.code;
        EXPECT_EQ(row.dataEpochDay, epochDay(2024, 5, 17));
        EXPECT_EQ(row.basis, model::ReferenceBasis::EASTMONEY_STATIC_ESTIMATE);
        EXPECT_EQ(row.fetchState, model::ValuationFetchState::FRESH);
        EXPECT_FALSE(row.quoteTimeMillis || row.referenceCode || row.referenceName);
    }

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.find("User-Agent")->second, config::MarketDataConfig::fundEstimatePageUserAgent);
    EXPECT_NE(requests[0].headers.find("Referer")->second.find("/fundguzhi.html"), std::string::npos);
}

TEST_F(EastMoneyFundEstimatePageProviderTest, PageWithoutItsDatesOrTableIsUnavailable)
{
    for (const std::string file :
         {"page-no-estimate-date.html", "page-date-too-far.html", "page-bad-date.html", "page-no-table-marker.html",
          "page-no-tbody.html", "page-no-closing-tbody.html", "page-empty.html", "page-not-gb18030.html"}) {
        servePage(1, file);
        EXPECT_EQ(provider_.fetchPage(1), ParsedEstimatePage{}) << file;
    }
    // An error page of the service is no estimate page either.
    EXPECT_EQ(provider_.fetchPage(2), ParsedEstimatePage{});
}

TEST_F(EastMoneyFundEstimatePageProviderTest, PageNumberIsClampedByTheAddressBuilder)
{
    servePage(30, "page-ok.html");
    EXPECT_TRUE(provider_.fetchPage(99).pageAvailable);
}

TEST_F(EastMoneyFundEstimatePageProviderTest, ACodeWithAStrayByteIsNoCode)
{
    const auto bytes = fixture("estimatepage/page-ok.html");
    std::string text = decoder_->decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                        infrastructure::TextEncoding::GB18030);
    const auto at = text.find("<td>110022</td>");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15,
                 "<td>\xff"
                 "110022</td>");
    const auto page = EastMoneyFundEstimatePageProvider::parsePage(text);
    EXPECT_EQ(page.skippedRowCount, 11);
    EXPECT_EQ(page.rows.front().code, "161725");
}

TEST_F(EastMoneyFundEstimatePageProviderTest, CellTextLosesTagsAndDecodesEntitiesInOrder)
{
    EXPECT_EQ(fundtext::cleanCellText("<td>&amp;lt;</td>"), "<");
    EXPECT_EQ(fundtext::cleanCellText("<td> <a href=\"/x\">161725</a>&nbsp;</td>"), "161725");
    EXPECT_EQ(fundtext::cleanCellText("<td>A&amp;B &gt; C</td>"), "A&B > C");
}

TEST_F(EastMoneyFundEstimatePageProviderTest, TransportFailuresAndCancellationPassOut)
{
    config::MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.fundData = "127.0.0.1:1";
    const EastMoneyFundEstimatePageProvider unreachable(server_.transport(), decoder_,
                                                        config::MarketDataConfig(settings));
    EXPECT_THROW(unreachable.fetchPage(1), infrastructure::TransportError);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(provider_.fetchPage(1, stop.get_token()), infrastructure::OperationCancelled);
}

} // namespace
} // namespace lkx::marketdata::provider
