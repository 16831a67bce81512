#pragma once

#include "core/quotes/QuoteKey.h"
#include "core/quotes/QuoteSnapshots.h"

#include <functional>
#include <ostream>
#include <string>
#include <variant>

namespace lkx::quotes {

// One snapshot together with its key; the key follows from the snapshot and is fixed at construction.
class MarketQuote {
  public:
    class Fund {
      public:
        explicit Fund(FundQuoteSnapshot value) : value_(std::move(value)), key_{QuoteKind::FUND, value_.code} {}
        const FundQuoteSnapshot& value() const { return value_; }
        const QuoteKey& key() const { return key_; }
        Fund copy(FundQuoteSnapshot value) const { return Fund(std::move(value)); }
        std::string toString() const { return "Fund(value=" + value_.toString() + ")"; }
        friend bool operator==(const Fund& a, const Fund& b) { return a.value_ == b.value_; }

      private:
        FundQuoteSnapshot value_;
        QuoteKey key_;
    };

    class Stock {
      public:
        explicit Stock(StockQuoteSnapshot value) : value_(std::move(value)), key_{QuoteKind::STOCK, value_.secid} {}
        const StockQuoteSnapshot& value() const { return value_; }
        const QuoteKey& key() const { return key_; }
        Stock copy(StockQuoteSnapshot value) const { return Stock(std::move(value)); }
        std::string toString() const { return "Stock(value=" + value_.toString() + ")"; }
        friend bool operator==(const Stock& a, const Stock& b) { return a.value_ == b.value_; }

      private:
        StockQuoteSnapshot value_;
        QuoteKey key_;
    };

    MarketQuote(Fund fund) : value_(std::move(fund)) {}
    MarketQuote(Stock stock) : value_(std::move(stock)) {}

    const QuoteKey& key() const
    {
        return std::visit([](const auto& q) -> const QuoteKey& { return q.key(); }, value_);
    }
    const Fund* fund() const { return std::get_if<Fund>(&value_); }
    const Stock* stock() const { return std::get_if<Stock>(&value_); }
    std::string toString() const
    {
        return std::visit([](const auto& q) { return q.toString(); }, value_);
    }
    friend bool operator==(const MarketQuote& a, const MarketQuote& b) { return a.value_ == b.value_; }
    friend std::ostream& operator<<(std::ostream& os, const MarketQuote& q) { return os << q.toString(); }

  private:
    std::variant<Fund, Stock> value_;
};

} // namespace lkx::quotes

template <> struct std::hash<lkx::quotes::MarketQuote::Fund> {
    std::size_t operator()(const lkx::quotes::MarketQuote::Fund& q) const
    {
        return lkx::common::hashCombine(0xF0, lkx::common::recordHash(q.value()));
    }
};

template <> struct std::hash<lkx::quotes::MarketQuote::Stock> {
    std::size_t operator()(const lkx::quotes::MarketQuote::Stock& q) const
    {
        return lkx::common::hashCombine(0x57, lkx::common::recordHash(q.value()));
    }
};

template <> struct std::hash<lkx::quotes::MarketQuote> {
    std::size_t operator()(const lkx::quotes::MarketQuote& q) const
    {
        if (const auto* f = q.fund())
            return std::hash<lkx::quotes::MarketQuote::Fund>{}(*f);
        return std::hash<lkx::quotes::MarketQuote::Stock>{}(*q.stock());
    }
};
