#include "app/services/ledger/DividendFundTypeGuard.h"

#include "core/common/Text.h"

#include <array>
#include <exception>
#include <string_view>

namespace larkspur::services {

std::optional<FundLedgerError> DividendFundTypeGuard::check(const TypeReference& fundTypeReference,
                                                            const ListedCapability& hasListedCapability,
                                                            const std::string& code)
{
    const FundLedgerError refusal("LEDGER_INVALID_INPUT", "该基金类型暂不支持分红录入（仅支持普通开放式基金）");
    const std::string trimmed(lkx::common::trimLedgerWhiteSpace(code));
    if (hasListedCapability && hasListedCapability(trimmed))
        return refusal;
    if (!fundTypeReference)
        return std::nullopt;
    std::optional<lkx::marketdata::model::FundTypeReference> reference;
    try {
        reference = fundTypeReference(trimmed);
    } catch (const std::exception&) {
        // A failed fetch must not block entry; the type is simply unknown.
        return std::nullopt;
    }
    if (!reference)
        return std::nullopt;
    const std::string label = reference->typeLabel.value_or("");
    static constexpr std::array<std::string_view, 3> kRefusedKinds{"货币", "理财", "封闭"};
    for (auto kind : kRefusedKinds)
        if (label.find(kind) != std::string::npos)
            return refusal;
    return std::nullopt;
}

} // namespace larkspur::services
