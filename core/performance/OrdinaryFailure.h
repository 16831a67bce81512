#pragma once

#include "core/ledger/LedgerError.h"
#include "core/ledger/stock/StockFactError.h"

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace lkx::performance {

// Runs one cycle's ledger computation and turns the failures that invalid ledger data raises (a
// ledger or stock-fact error, an invalid argument or state, a missing value) into an absent
// result, so that one bad cycle only marks its own days. Anything else (out of memory, a
// cancellation) is not about the data and reaches the caller.
template <class F> auto runOrdinary(F&& computation) -> std::optional<std::invoke_result_t<F>>
{
    try {
        return std::forward<F>(computation)();
    } catch (const ledger::LedgerError&) {
    } catch (const ledger::stock::StockFactError&) {
    } catch (const std::logic_error&) {
    } catch (const std::bad_optional_access&) {
    }
    return std::nullopt;
}

} // namespace lkx::performance
