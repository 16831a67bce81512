#include "core/ledger/stock/StockFactError.h"

namespace lkx::ledger::stock {

StockFactError::StockFactError(StockFactOutOfRangeReason reason, std::string message)
    : std::runtime_error(message), reason_(reason), code_(StockFactErrorCodes::STOCK_FACT_OUT_OF_RANGE),
      message_(std::move(message))
{
}

std::string StockFactError::toString() const
{
    return "StockFactError(" + code_ + "/" + std::string(common::enumName(reason_)) + "): " + message_;
}

} // namespace lkx::ledger::stock
