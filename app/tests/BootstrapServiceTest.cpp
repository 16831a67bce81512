#include "app/services/BootstrapService.h"

#include "app/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace larkspur;
using larkspur::testing::TempPreferences;

namespace {

class MemoryWalletStore final : public WalletStore {
  public:
    std::optional<long long> countWallets() override
    {
        if (failCount)
            return std::nullopt;
        return static_cast<long long>(wallets.size());
    }
    void insertDefaultWallet(const DefaultWallet& wallet) override
    {
        if (failSave)
            throw std::runtime_error("disk full");
        wallets.push_back(wallet);
    }

    std::vector<DefaultWallet> wallets;
    bool failCount = false;
    bool failSave = false;
};

} // namespace

TEST(BootstrapService, FirstLaunchCreatesTheDefaultAccountAndLeavesOnboardingPending)
{
    MemoryWalletStore store;
    TempPreferences prefs;
    EXPECT_TRUE(BootstrapService(store, *prefs).bootstrap());
    ASSERT_EQ(store.wallets.size(), 1u);
    const auto& w = store.wallets.front();
    EXPECT_EQ(w.name, "主力账户");
    EXPECT_EQ(w.icon, "0");
    EXPECT_TRUE(w.isDefault);
    EXPECT_EQ(w.availableBalance, 0.0);
    EXPECT_FALSE(w.id.isNull());
    EXPECT_LE(w.createdAt, w.updatedAt);
    EXPECT_EQ(prefs->boolValue(BootstrapService::kOnboardingKey), false);

    EXPECT_FALSE(BootstrapService(store, *prefs).bootstrap());
    EXPECT_EQ(store.wallets.size(), 1u);
    EXPECT_EQ(prefs->boolValue(BootstrapService::kOnboardingKey), false);
}

TEST(BootstrapService, OutcomesByStoreState)
{
    struct Case {
        const char* name;
        int existing;
        bool failCount;
        bool failSave;
        std::optional<bool> storedFlag;
        bool created;
        std::size_t walletsAfter;
        std::optional<bool> flagAfter;
    } cases[] = {
        {"three accounts, no flag", 3, false, false, std::nullopt, false, 3, true},
        {"empty store, flag already true", 0, false, false, true, true, 1, true},
        {"save fails", 0, false, true, std::nullopt, false, 0, true},
        // A count that cannot be taken is no empty store: no second default account, no flag.
        {"count fails", 2, true, false, std::nullopt, false, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        MemoryWalletStore store;
        store.wallets.resize(static_cast<std::size_t>(c.existing));
        store.failCount = c.failCount;
        store.failSave = c.failSave;
        TempPreferences prefs;
        if (c.storedFlag)
            prefs->setBool(BootstrapService::kOnboardingKey, *c.storedFlag);
        EXPECT_EQ(BootstrapService(store, *prefs).bootstrap(), c.created) << c.name;
        EXPECT_EQ(store.wallets.size(), c.walletsAfter) << c.name;
        EXPECT_EQ(prefs->boolValue(BootstrapService::kOnboardingKey), c.flagAfter) << c.name;
    }
}
