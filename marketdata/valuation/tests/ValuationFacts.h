#pragma once

// Small builders of valuation facts shared by the assembler's tests.

#include "core/ledger/stock/TradingCalendar.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/time/TradingSessionClock.h"
#include "marketdata/valuation/TrustedValuationFactsInput.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>

namespace lkx::marketdata::valuation::testing {

using model::FundQuote;
using model::FundReferenceObservation;
using model::Instant;
using model::LocalDate;
using model::StockQuote;

// Monday to Friday, less the listed holidays; counts how often it is asked.
class WeekdayCalendar : public ledger::stock::TradingCalendar {
  public:
    explicit WeekdayCalendar(std::set<std::int64_t> holidays = {}) : holidays_(std::move(holidays)) {}

    bool isTradingDay(std::int64_t epochDay) const override
    {
        ++calls;
        return time::TradingSessionClock::isoWeekday(epochDay) <= 5 && !holidays_.contains(epochDay);
    }

    mutable std::atomic<int> calls{0};

  private:
    std::set<std::int64_t> holidays_;
};

inline std::int64_t epochDay(int year, int month, int day)
{
    return LocalDate::of(year, month, day)->epochDay();
}

// A Wednesday, its week's Monday and Saturday.
inline const std::int64_t kWednesday = epochDay(2024, 3, 13);
inline const std::int64_t kMonday = epochDay(2024, 3, 11);
inline const std::int64_t kSaturday = epochDay(2024, 3, 16);

// Epoch milliseconds of a wall-clock time in Beijing (UTC+8 all year).
inline std::int64_t beijingMillis(std::int64_t day, int hour, int minute)
{
    return (day * 86'400 + hour * 3'600 + minute * 60 - 8 * 3'600) * 1'000;
}

inline Instant beijingInstant(std::int64_t day, int hour, int minute)
{
    return Instant::ofEpochMilli(beijingMillis(day, hour, minute));
}

inline TrustedValuationFactsInput scopeAt(std::int64_t nowEpochMillis,
                                          std::shared_ptr<const WeekdayCalendar> calendar = nullptr)
{
    TrustedValuationFactsInput in;
    in.nowEpochMillis = nowEpochMillis;
    in.tradingCalendar = calendar ? std::move(calendar) : std::make_shared<const WeekdayCalendar>();
    return in;
}

inline TrustedValuationHoldingFacts fundHolding(const std::string& code, double units = 1000.0,
                                                std::optional<double> costPrice = 1.5)
{
    return {.holdingId = "h-" + code,
            .code = code,
            .name = "基金" + code,
            .kind = performance::TrustedValuationHoldingKind::FUND,
            .channel = ValuationPricingChannel::OTC,
            .units = units,
            .costPrice = costPrice};
}

inline TrustedValuationHoldingFacts exchangeHolding(const std::string& code, const std::string& secid,
                                                    double units = 100.0, std::optional<double> costPrice = 3.0)
{
    return {.holdingId = "h-" + code,
            .code = code,
            .name = "证券" + code,
            .kind = performance::TrustedValuationHoldingKind::STOCK,
            .channel = ValuationPricingChannel::EXCHANGE,
            .pricingSecid = secid,
            .units = units,
            .costPrice = costPrice};
}

inline FundQuote fundQuote(const std::string& code, std::optional<double> nav, std::optional<std::int64_t> navDay,
                           std::optional<double> rate)
{
    FundQuote q;
    q.code = code;
    q.unitNAV = nav;
    if (navDay)
        q.navDate = LocalDate::ofEpochDay(*navDay);
    q.navChangeRate = rate;
    return q;
}

inline StockQuote stockQuote(const std::string& secid, std::optional<double> latest,
                             std::optional<double> previousClose, std::optional<double> changeRate,
                             std::optional<Instant> quoteTime)
{
    StockQuote q;
    q.secid = secid;
    q.latest = latest;
    q.previousClose = previousClose;
    q.changeRate = changeRate;
    q.quoteTime = quoteTime;
    return q;
}

inline FundReferenceObservation
observation(const std::string& code, double nav, double rate, std::int64_t day,
            performance::ReferenceBasis basis = performance::ReferenceBasis::LINKED_ETF,
            std::optional<std::string> referenceCode = "1.510300",
            performance::ValuationFetchState fetchState = performance::ValuationFetchState::FRESH)
{
    return {.code = code,
            .basis = basis,
            .referenceNAV = nav,
            .referenceChangeRate = rate,
            .dataEpochDay = day,
            .quoteTimeMillis = std::nullopt,
            .referenceCode = std::move(referenceCode),
            .referenceName = std::string("示例ETF"),
            .fetchState = fetchState};
}

} // namespace lkx::marketdata::valuation::testing
