#include "core/ledger/FundDividendEntryPolicy.h"

#include <string>

namespace lkx::ledger {

std::optional<LedgerError> FundDividendEntryPolicy::check(std::int64_t todayEpochDay, std::int64_t exDividendDate)
{
    if (exDividendDate < windowStart(todayEpochDay))
        return LedgerError::invalidInput(std::string(OUT_OF_WINDOW_MESSAGE));
    return std::nullopt;
}

} // namespace lkx::ledger
