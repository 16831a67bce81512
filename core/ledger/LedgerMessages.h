#pragma once

#include "core/ledger/LedgerError.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::ledger {

// One short Chinese sentence for the user from a ledger failure. Invalid input is decoded from
// the validator's machine message to name the field, record type or pair of days; every other
// code shows its fixed text. Never fails and never returns an empty text.
struct LedgerMessages {
    static constexpr std::string_view GENERIC_ERROR = "操作失败，请稍后重试";

    static std::string userText(const LedgerError& error);
    static std::string userText(std::string_view code, std::optional<std::string_view> message);
};

} // namespace lkx::ledger
