#pragma once

#include "core/ledger/LedgerError.h"
#include "core/ledger/stock/StockFactError.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace larkspur::services {

// The one failure of the stock ledger service: a LEDGER_ or STOCK_FACT_ code, the service's
// Chinese text or the core's machine message, and the out-of-range reason when the core's range
// check gave it. what() is the message. A failed commit is not one of these: the store's
// LedgerStoreError reaches the caller as it is.
class StockLedgerError : public std::runtime_error {
  public:
    using Reason = lkx::ledger::stock::StockFactOutOfRangeReason;

    StockLedgerError(std::string code, std::string message, std::optional<Reason> reason = std::nullopt);
    explicit StockLedgerError(const lkx::ledger::stock::StockFactError& error);
    explicit StockLedgerError(const lkx::ledger::LedgerError& error);

    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    const std::optional<Reason>& reason() const { return reason_; }

    // A core StockFactError or LedgerError, thrown directly or nested inside another exception
    // (std::nested_exception), becomes a StockLedgerError; any other failure comes back unchanged.
    static std::exception_ptr from(std::exception_ptr error);

    friend bool operator==(const StockLedgerError& a, const StockLedgerError& b)
    {
        return a.code_ == b.code_ && a.message_ == b.message_ && a.reason_ == b.reason_;
    }

    static constexpr const char* kInvalidInput = "LEDGER_INVALID_INPUT";
    static constexpr const char* kCycleClosed = "LEDGER_CYCLE_CLOSED";
    static constexpr const char* kCycleNotFound = "LEDGER_CYCLE_NOT_FOUND";
    static constexpr const char* kActiveCycleConflict = "LEDGER_ACTIVE_CYCLE_CONFLICT";
    static constexpr const char* kAccountMoveDenied = "LEDGER_ACCOUNT_MOVE_DENIED";

  private:
    std::string code_;
    std::string message_;
    std::optional<Reason> reason_;
};

} // namespace larkspur::services
