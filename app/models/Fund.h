#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// One fund held in one account. Shares and cost are the fund ledger's projection, written by the
// ledger services only. Deleting it deletes its alerts.
struct Fund {
    std::string id{};
    std::string code{};
    std::string name{};
    double shares = 0.0;
    std::optional<double> costPrice{};
    std::optional<std::string> memo{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    // The owning account (Wallet.id); absent for a holding the restore could not place.
    std::optional<std::string> walletId{};

    static constexpr std::string_view kTypeName = "Fund";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = Fund;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("code", &R::code),
                                      required("name", &R::name),
                                      required("shares", &R::shares),
                                      field("costPrice", &R::costPrice),
                                      field("memo", &R::memo),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt),
                                      field("walletId", &R::walletId)};
    }
    LKX_RECORD(Fund)
};

} // namespace larkspur::models
