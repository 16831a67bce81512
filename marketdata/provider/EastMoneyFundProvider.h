#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/FundType.h"
#include "marketdata/provider/FundQuoteProviding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// The date, NAV and change of one NAV point of the detail script's trend.
struct NavTriple {
    std::optional<model::LocalDate> navDate{};
    std::optional<double> unitNAV{};
    std::optional<double> navChangeRate{};

    static constexpr std::string_view kTypeName = "NavTriple";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("navDate", &NavTriple::navDate), field("unitNAV", &NavTriple::unitNAV),
                                      field("navChangeRate", &NavTriple::navChangeRate)};
    }
    LKX_RECORD(NavTriple)
};

// The source of a fund's latest official NAV: the mobile fund API first, the fund's detail
// script as the second road. Stateless; every call sends one request with no headers.
class EastMoneyFundProvider final : public FundQuoteProviding {
  public:
    explicit EastMoneyFundProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                   config::MarketDataConfig config);

    // Fails with ParseFailed "最新净值字段缺失" (reason NavMissing) when the answer has no usable NAV; transport and
    // JSON reader failures pass out unchanged.
    FundLatestNavParsed fetchLatestQuoteParsed(const std::string& code, std::stop_token stop = {}) const override;

    // Fails only when the transport fails; missing parts of the script leave values absent.
    model::FundQuote fetchQuote(const std::string& code, std::stop_token stop = {}) const override;

    // Fails with ParseFailed "申购费率字段缺失" when the answer has no fund block.
    PurchaseFeeReference fetchPurchaseFeeReference(const std::string& code, std::stop_token stop = {}) const override;

    // The readers of the two answers, on text already fetched.
    static FundLatestNavParsed parseLatestQuote(const std::string& code, std::string_view body);
    static PurchaseFeeReference parsePurchaseFeeReference(const std::string& code, std::string_view body,
                                                          std::int64_t fetchedAt);
    static model::FundQuote parseScriptQuote(const std::string& code, std::string_view script);

    // The last point of the trend array's contents that has both a date and a unit NAV; its
    // change is its own (absent when the point has none). Nothing when no point qualifies.
    static std::optional<NavTriple> lastCompleteNavPoint(std::string_view trendText);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
