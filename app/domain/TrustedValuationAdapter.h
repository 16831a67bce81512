#pragma once

#include "app/domain/TrustedValuation.h"
#include "app/models/Fund.h"
#include "app/models/Stock.h"
#include "app/models/Wallet.h"
#include "core/ledger/stock/TradingCalendar.h"
#include "marketdata/bridge/TrustedValuationPayloads.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lkx::marketdata::facade {
class MarketDataFacade;
}

namespace larkspur::domain {

LKX_ENUM(MacTrustedValuationHoldingFactKind, fund, stock)
LKX_SERIAL_NAMES(MacTrustedValuationHoldingFactKind, "FUND", "STOCK")
// otc: an over-the-counter fund priced by its NAV; exchange: priced by an exchange quote.
LKX_ENUM(MacTrustedValuationHoldingFactChannel, otc, exchange)
LKX_SERIAL_NAMES(MacTrustedValuationHoldingFactChannel, "OTC", "EXCHANGE")

// What the core is told of one holding.
struct MacTrustedValuationHoldingFact {
    using Kind = MacTrustedValuationHoldingFactKind;
    using Channel = MacTrustedValuationHoldingFactChannel;

    // Lower-case UUID text.
    std::string holdingId{};
    // A fund code, or a stock's secid as stored.
    std::string code{};
    std::string name{};
    Kind kind = Kind::fund;
    Channel channel = Channel::otc;
    // Absent for otc.
    std::optional<std::string> pricingSecid{};
    double units = 0.0;
    std::optional<double> costPrice{};
    // NAV publication lag of an otc fund, in trading days.
    std::optional<std::int64_t> navLagTradingDays{};

    // Throws TRUSTED_VALUATION_INVALID_NAV_LAG for a lag outside the 32-bit range.
    lkx::marketdata::bridge::TrustedValuationHoldingFactsPayload payload() const;

    static constexpr std::string_view kTypeName = "MacTrustedValuationHoldingFact";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacTrustedValuationHoldingFact;
        return lkx::common::FieldList{field("holdingId", &R::holdingId),
                                      field("code", &R::code),
                                      field("name", &R::name),
                                      field("kind", &R::kind),
                                      field("channel", &R::channel),
                                      field("pricingSecid", &R::pricingSecid),
                                      field("units", &R::units),
                                      field("costPrice", &R::costPrice),
                                      field("navLagTradingDays", &R::navLagTradingDays)};
    }
    LKX_RECORD(MacTrustedValuationHoldingFact)
};

// Stored holdings and one refresh's market data into the core's trusted valuation, once for all
// accounts and once per account, decoded into one snapshot. Stateless: each call builds its
// facts, payloads and snapshot from its arguments; the core calls run one after another on the
// calling thread. Every failure is a TrustedValuationAdapterError and yields no snapshot.
class TrustedValuationAdapter {
  public:
    // Asked once per scope: with nothing for all accounts, else with the account id (lower case).
    using ScopeFacts = std::function<MacTrustedValuationScopeFacts(const std::optional<std::string>& walletId)>;
    using InfoLog = std::function<void(const std::string&)>;

    TrustedValuationAdapter(std::shared_ptr<const lkx::marketdata::facade::MarketDataFacade> facade,
                            std::shared_ptr<const lkx::ledger::stock::TradingCalendar> tradingCalendar,
                            InfoLog logInfo = {});

    // listedFundSecids: fund id -> the secid of its listing; navLagTradingDaysByCode: fund code ->
    // lag. The allocation is left unavailable ("资产配置尚未计算") for the caller to put in.
    MacTrustedValuationSnapshot
    snapshot(const std::vector<models::Wallet>& wallets, const std::vector<models::Fund>& funds,
             const std::vector<models::Stock>& stocks, const std::map<std::string, std::string>& listedFundSecids,
             const lkx::marketdata::bridge::FundValuationBatchPayload& fundBatch,
             const std::vector<lkx::marketdata::bridge::StockQuotePayload>& stockQuotes,
             const std::map<std::string, std::int64_t>& navLagTradingDaysByCode, std::int64_t nowMs,
             std::optional<std::int64_t> lastSuccessfulRefreshAt, MacTrustedValuationRefreshState refreshState,
             const ScopeFacts& scopeFacts) const;

    // Funds first, then stocks, each in the given order.
    static std::vector<MacTrustedValuationHoldingFact>
    holdingFacts(const std::vector<const models::Fund*>& funds, const std::vector<const models::Stock*>& stocks,
                 const std::map<std::string, std::string>& listedFundSecids,
                 const std::map<std::string, std::int64_t>& navLagTradingDaysByCode);

    // Nothing stays nothing; a candidate is trimmed and must not be blank
    // (TRUSTED_VALUATION_MISSING_PRICING_SECID).
    static std::optional<std::string> validatedPricingSecid(const std::optional<std::string>& candidate,
                                                            const std::string& name, const std::string& code);

  private:
    lkx::marketdata::bridge::TrustedValuationAssemblyResultPayload
    calculate(const lkx::marketdata::bridge::TrustedValuationAssemblyPayload& payload) const;

    std::shared_ptr<const lkx::marketdata::facade::MarketDataFacade> facade_;
    std::shared_ptr<const lkx::ledger::stock::TradingCalendar> tradingCalendar_;
    InfoLog logInfo_;
};

} // namespace larkspur::domain
