#pragma once

#include "core/common/Record.h"
#include "core/ledger/stock/TradingCalendar.h"
#include "core/performance/TrustedValuationInput.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/FundReferenceObservation.h"
#include "marketdata/model/StockQuote.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lkx::marketdata::valuation {

// How a holding is priced: over the counter from its fund quote, or on the exchange from the
// quote of its pricing secid (stocks and exchange-listed funds alike).
LKX_ENUM(ValuationPricingChannel, OTC, EXCHANGE)

// One holding of a valuation scope as the app knows it.
struct TrustedValuationHoldingFacts {
    std::string holdingId{};
    // The fund or security code; an OTC holding's key into the fund maps.
    std::string code{};
    std::string name{};
    // The app's classification; carried, never consulted: the channel decides.
    performance::TrustedValuationHoldingKind kind = performance::TrustedValuationHoldingKind::FUND;
    ValuationPricingChannel channel = ValuationPricingChannel::OTC;
    // Required for an EXCHANGE holding: the secid whose quote prices it.
    std::optional<std::string> pricingSecid{};
    double units = 0.0;
    // Average cost per unit.
    std::optional<double> costPrice{};
    // Trading days by which the fund's latest official NAV is expected to trail today.
    std::optional<std::int32_t> navLagTradingDays{};

    static constexpr std::string_view kTypeName = "TrustedValuationHoldingFacts";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationHoldingFacts;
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
    LKX_RECORD(TrustedValuationHoldingFacts)
};

// The app's trading calendar as a scope's facts carry it: shared, and the same calendar only when
// it is the same object.
class TradingCalendarRef {
  public:
    TradingCalendarRef() = default;
    // Implicit, so that any shared calendar can be assigned as it is.
    template <class Calendar>
    requires std::convertible_to<std::shared_ptr<Calendar>, std::shared_ptr<const ledger::stock::TradingCalendar>>
    TradingCalendarRef(std::shared_ptr<Calendar> calendar) : calendar_(std::move(calendar))
    {
    }

    const ledger::stock::TradingCalendar* get() const { return calendar_.get(); }
    explicit operator bool() const { return calendar_ != nullptr; }

    std::string toString() const { return calendar_ ? "TradingCalendar" : "null"; }
    friend bool operator==(const TradingCalendarRef&, const TradingCalendarRef&) = default;

  private:
    std::shared_ptr<const ledger::stock::TradingCalendar> calendar_{};
};

// Everything one valuation scope needs: its holdings and the facts the refresh collected.
// Keys match exactly as given (no trimming, no case folding).
struct TrustedValuationFactsInput {
    std::int64_t nowEpochMillis = 0;
    // Every output list follows this order.
    std::vector<TrustedValuationHoldingFacts> holdings{};
    // By fund code.
    std::map<std::string, model::FundQuote> fundQuotes{};
    std::map<std::string, model::FundQuoteFetchState> fundFetchStates{};
    std::map<std::string, model::FundReferenceObservation> references{};
    // By secid.
    std::map<std::string, model::StockQuote> stockQuotes{};
    double cashAmount = 0.0;
    double savingsAssets = 0.0;
    std::optional<double> cumulativeProfit{};
    // Per cent.
    std::optional<double> cumulativeProfitRate{};
    TradingCalendarRef tradingCalendar{};

    static constexpr std::string_view kTypeName = "TrustedValuationFactsInput";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationFactsInput;
        return lkx::common::FieldList{field("nowEpochMillis", &R::nowEpochMillis),
                                      field("holdings", &R::holdings),
                                      field("fundQuotes", &R::fundQuotes),
                                      field("fundFetchStates", &R::fundFetchStates),
                                      field("references", &R::references),
                                      field("stockQuotes", &R::stockQuotes),
                                      field("cashAmount", &R::cashAmount),
                                      field("savingsAssets", &R::savingsAssets),
                                      field("cumulativeProfit", &R::cumulativeProfit),
                                      field("cumulativeProfitRate", &R::cumulativeProfitRate),
                                      field("tradingCalendar", &R::tradingCalendar)};
    }
    LKX_RECORD(TrustedValuationFactsInput)
};

} // namespace lkx::marketdata::valuation

template <> struct std::hash<lkx::marketdata::valuation::TradingCalendarRef> {
    std::size_t operator()(const lkx::marketdata::valuation::TradingCalendarRef& c) const
    {
        return std::hash<const void*>{}(c.get());
    }
};
