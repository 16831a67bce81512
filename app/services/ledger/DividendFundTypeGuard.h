#pragma once

#include "app/services/ledger/FundLedgerError.h"
#include "marketdata/model/FundType.h"

#include <functional>
#include <optional>
#include <string>

namespace larkspur::services {

// Dividends are entered here only for ordinary open-end funds: listed funds and money-market,
// wealth-management and closed-end funds report theirs differently.
struct DividendFundTypeGuard {
    using TypeReference =
        std::function<std::optional<lkx::marketdata::model::FundTypeReference>(const std::string& code)>;
    using ListedCapability = std::function<bool(const std::string& code)>;

    // The refusal, or nothing when the fund may take dividends. Both look-ups get the trimmed
    // code; a listed-capable code is refused before its type is asked; a type that cannot be
    // found allows the fund.
    static std::optional<FundLedgerError> check(const TypeReference& fundTypeReference,
                                                const ListedCapability& hasListedCapability, const std::string& code);
};

} // namespace larkspur::services
