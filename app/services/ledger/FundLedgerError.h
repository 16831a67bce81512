#pragma once

#include "core/ledger/LedgerError.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace larkspur::services {

// A fund ledger failure as the app shows it: a LEDGER_ code and a message, both as the core or
// the service gave them, and the rule a core invalid input broke. what() is the user text
// LedgerMessages makes of code and rule, so the core's message table owns the wording.
class FundLedgerError : public std::runtime_error {
  public:
    FundLedgerError(std::string code, std::string message, lkx::ledger::InvalidInputReason reason = {});

    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    const lkx::ledger::InvalidInputReason& reason() const { return reason_; }

    static FundLedgerError from(const lkx::ledger::LedgerError& error);
    // The one conversion of a failure into the app's ledger error: a core LedgerError, thrown
    // directly or nested inside another exception (std::nested_exception), becomes a
    // FundLedgerError with its code and message; any other failure comes back unchanged.
    static std::exception_ptr from(std::exception_ptr error);

    friend bool operator==(const FundLedgerError& a, const FundLedgerError& b)
    {
        return a.code_ == b.code_ && a.message_ == b.message_;
    }

  private:
    std::string code_;
    std::string message_;
    lkx::ledger::InvalidInputReason reason_;
};

} // namespace larkspur::services
