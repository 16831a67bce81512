#pragma once

#include "core/common/Record.h"

#include <string>
#include <string_view>

namespace lkx::quotes {

LKX_ENUM(QuoteKind, FUND, STOCK)

// Names one quote by kind and its key at the provider (fund code or secid), taken exactly as given.
struct QuoteKey {
    QuoteKind kind{};
    std::string providerKey{};

    static constexpr std::string_view kTypeName = "QuoteKey";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("kind", &QuoteKey::kind),
                                      required("providerKey", &QuoteKey::providerKey)};
    }
    LKX_RECORD(QuoteKey)
};

// A key handed in by the host: the text is trimmed and must not end up empty
// (std::logic_error "providerKey must not be blank").
QuoteKey buildQuoteKey(QuoteKind kind, std::string_view providerKey);

} // namespace lkx::quotes
