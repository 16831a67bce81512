#pragma once

#include "core/ledger/FeeSchedule.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/FeeScheduleProviding.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// Reads a fund's fee page (HTML) into its purchase and redemption fee tiers, with substring
// searches over the markup. The redemption table is required, the purchase table optional.
class FundFeeScheduleProvider final : public FeeScheduleProviding {
  public:
    explicit FundFeeScheduleProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                     config::MarketDataConfig config);

    // Fails with ParseFailed "jjfl 赎回阶梯表未找到：" plus the code when the page has no readable
    // redemption table; transport failures pass out unchanged.
    ParsedSchedule fetchSchedule(const std::string& code, std::stop_token stop = {}) const override;

    static ParsedSchedule parseSchedule(const std::string& code, std::string_view page);

    // The markup rules of HtmlTableReader: tables and rows by lower-case tag text, a nested
    // table ending its outer one; the cleaned texts of a row's td and th cells.
    static std::vector<std::string_view> extractTables(std::string_view markup);
    static std::vector<std::string_view> tableRows(std::string_view table);
    static std::vector<std::string> cellsOf(std::string_view row);

    // The first table whose header names "适用期限" and "赎回费率" and gives at least one tier.
    static std::optional<std::vector<ledger::RedemptionFeeRule>> parseRedemptionRules(std::string_view page);
    // One holding period ("大于等于7天，小于1年", "7天≤持有期限<30天") with its rate ("0.50%",
    // "每笔5元"). Bounds in months and years become days (30 and 365 a unit); a bound reached
    // with "大于" is exclusive and one with "小于等于" inclusive, so neighbouring tiers meet
    // without overlap.
    static std::optional<ledger::RedemptionFeeRule> parseRule(std::string_view period, std::string_view rate);

    // The tiers under the front-end purchase heading; empty when there are none.
    static std::vector<ledger::PurchaseFeeRule> parsePurchaseRules(std::string_view page);
    static std::optional<ledger::PurchaseFeeRule> parsePurchaseRule(std::string_view amount, std::string_view rate);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
