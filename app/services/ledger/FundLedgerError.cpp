#include "app/services/ledger/FundLedgerError.h"

#include "core/ledger/LedgerMessages.h"

namespace larkspur::services {

FundLedgerError::FundLedgerError(std::string code, std::string message, lkx::ledger::InvalidInputReason reason)
    : std::runtime_error(lkx::ledger::LedgerMessages::userText(code, reason)), code_(std::move(code)),
      message_(std::move(message)), reason_(std::move(reason))
{
}

FundLedgerError FundLedgerError::from(const lkx::ledger::LedgerError& error)
{
    return {error.code(), error.message(), error.reason()};
}

namespace {

// The core failure a wrapper carries, searched down the chain of nested exceptions.
const lkx::ledger::LedgerError* carriedLedgerError(const std::exception& outer, std::exception_ptr& holder)
{
    if (auto* ledger = dynamic_cast<const lkx::ledger::LedgerError*>(&outer))
        return ledger;
    auto* nested = dynamic_cast<const std::nested_exception*>(&outer);
    if (!nested || !nested->nested_ptr())
        return nullptr;
    holder = nested->nested_ptr();
    try {
        std::rethrow_exception(holder);
    } catch (const std::exception& inner) {
        return carriedLedgerError(inner, holder);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

std::exception_ptr FundLedgerError::from(std::exception_ptr error)
{
    if (!error)
        return error;
    try {
        std::rethrow_exception(error);
    } catch (const FundLedgerError&) {
        return error;
    } catch (const std::exception& e) {
        std::exception_ptr holder;
        if (auto* ledger = carriedLedgerError(e, holder))
            return std::make_exception_ptr(from(*ledger));
        return error;
    } catch (...) {
        return error;
    }
}

} // namespace larkspur::services
