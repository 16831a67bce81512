#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <string>

namespace larkspur::models {

// One account of the user with the cash kept in it. Its funds and stocks (and their alerts) are
// deleted with it; rows that only carry its id as walletId are not.
struct Wallet {
    std::string id{};
    std::string name{};
    // Number of the account's icon image, as decimal text.
    std::string icon{};
    bool isDefault = false;
    double availableBalance = 0.0;
    // Epoch milliseconds.
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    static constexpr std::string_view kTypeName = "Wallet";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = Wallet;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("name", &R::name),
                                      required("icon", &R::icon),
                                      required("isDefault", &R::isDefault),
                                      field("availableBalance", &R::availableBalance),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt)};
    }
    LKX_RECORD(Wallet)
};

} // namespace larkspur::models
