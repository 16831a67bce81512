#include "core/quotes/QuoteKey.h"

#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"

#include <stdexcept>

namespace lkx::quotes {

QuoteKey buildQuoteKey(QuoteKind kind, std::string_view providerKey)
{
    std::string trimmed = common::trimUnicodeWhiteSpace(providerKey);
    if (trimmed.empty())
        throw std::logic_error("providerKey must not be blank");
    return QuoteKey{kind, std::move(trimmed)};
}

} // namespace lkx::quotes
