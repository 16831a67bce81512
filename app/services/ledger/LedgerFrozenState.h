#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace larkspur::services {

// Which funds, positions and accounts wait on a draft whose NAV day has passed, and per account
// how many of its open funds are free of such drafts.
struct LedgerFrozenState {
    struct Coverage {
        std::int64_t confirmed = 0;
        std::int64_t total = 0;
        friend bool operator==(const Coverage&, const Coverage&) = default;
    };

    std::set<std::string> frozenFundCodes{};
    std::set<std::string> frozenPositionKeys{};
    std::set<std::string> frozenWalletIds{};
    std::map<std::string, Coverage> confirmedCoverage{};

    // "<wallet id in lower case>|<fund code>"
    static std::string positionKey(const std::string& walletId, const std::string& fundCode);

    bool isFrozen(const std::optional<std::string>& walletId, const std::string& fundCode) const
    {
        return walletId && frozenPositionKeys.contains(positionKey(*walletId, fundCode));
    }
};

} // namespace larkspur::services
