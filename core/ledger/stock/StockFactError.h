#pragma once

#include "core/common/Enum.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace lkx::ledger::stock {

// Why a stock fact lies outside its place in time or in its cycle.
LKX_ENUM(StockFactOutOfRangeReason, BEFORE_CYCLE_START, FUTURE_DATE, NOT_TRADING_DAY, OVERSELL, DIVIDEND_AFTER_CLOSE,
         DUPLICATE_SEQUENCE)

struct StockFactErrorCodes {
    static constexpr std::string_view STOCK_FACT_OUT_OF_RANGE = "STOCK_FACT_OUT_OF_RANGE";
};

// A stock fact's range check or cycle attribution failed: one code, a reason and a machine
// message. The user's Chinese text is chosen by code and reason elsewhere.
class StockFactError : public std::runtime_error {
  public:
    StockFactError(StockFactOutOfRangeReason reason, std::string message);

    StockFactOutOfRangeReason reason() const { return reason_; }
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    // "StockFactError(<code>/<reason>): <message>"
    std::string toString() const;

  private:
    StockFactOutOfRangeReason reason_;
    std::string code_;
    std::string message_;
};

} // namespace lkx::ledger::stock
