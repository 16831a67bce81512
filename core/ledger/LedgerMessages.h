#pragma once

#include "core/ledger/LedgerError.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::ledger {

// One short Chinese sentence for the user from a ledger failure. Invalid input names the field,
// record type or pair of days from the rule the error carries; every other code shows its fixed
// text. Never fails and never returns an empty text.
struct LedgerMessages {
    static constexpr std::string_view GENERIC_ERROR = "操作失败，请稍后重试";

    static std::string userText(const LedgerError& error);
    // For a code and message kept as text without their reason: the message is read back into the
    // rule it states, and the same texts follow.
    static std::string userText(std::string_view code, std::optional<std::string_view> message);
};

} // namespace lkx::ledger
