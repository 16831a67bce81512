#include "app/services/stockledger/StockLedgerError.h"

namespace larkspur::services {

StockLedgerError::StockLedgerError(std::string code, std::string message, std::optional<Reason> reason)
    : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)), reason_(reason)
{
}

StockLedgerError::StockLedgerError(const lkx::ledger::stock::StockFactError& error)
    : StockLedgerError(error.code(), error.message(), error.reason())
{
}

StockLedgerError::StockLedgerError(const lkx::ledger::LedgerError& error)
    : StockLedgerError(error.code(), error.message())
{
}

namespace {

// The core failure an exception is or carries, searched down the chain of nested exceptions.
std::exception_ptr carriedCoreFailure(const std::exception& outer)
{
    if (auto* fact = dynamic_cast<const lkx::ledger::stock::StockFactError*>(&outer))
        return std::make_exception_ptr(StockLedgerError(*fact));
    if (auto* ledger = dynamic_cast<const lkx::ledger::LedgerError*>(&outer))
        return std::make_exception_ptr(StockLedgerError(*ledger));
    auto* nested = dynamic_cast<const std::nested_exception*>(&outer);
    if (!nested || !nested->nested_ptr())
        return nullptr;
    try {
        std::rethrow_exception(nested->nested_ptr());
    } catch (const std::exception& inner) {
        return carriedCoreFailure(inner);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

std::exception_ptr StockLedgerError::from(std::exception_ptr error)
{
    if (!error)
        return error;
    try {
        std::rethrow_exception(error);
    } catch (const StockLedgerError&) {
        return error;
    } catch (const std::exception& e) {
        if (auto mapped = carriedCoreFailure(e))
            return mapped;
        return error;
    } catch (...) {
        return error;
    }
}

} // namespace larkspur::services
