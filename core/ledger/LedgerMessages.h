#pragma once

#include "core/ledger/LedgerError.h"

#include <string>
#include <string_view>

namespace lkx::ledger {

// One short Chinese sentence for the user from a ledger failure. Invalid input names the field,
// record type or pair of days from the rule the error carries; every other code shows its fixed
// text. Never fails and never returns an empty text.
struct LedgerMessages {
    static constexpr std::string_view GENERIC_ERROR = "操作失败，请稍后重试";

    static std::string userText(const LedgerError& error);
    // For a failure kept as its code and, for invalid input, the rule it broke.
    static std::string userText(std::string_view code, const InvalidInputReason& reason = {});
};

} // namespace lkx::ledger
