#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace larkspur {

class Preferences;

// The account default a first launch creates.
struct DefaultWallet {
    QUuid id;
    QString name;
    QString icon;
    bool isDefault = true;
    double availableBalance = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
};

// What the bootstrap needs of the local store.
class WalletStore {
  public:
    virtual ~WalletStore() = default;
    // Nothing when the accounts cannot be counted.
    virtual std::optional<long long> countWallets() = 0;
    // Inserts and saves; throws std::exception when saving fails.
    virtual void insertDefaultWallet(const DefaultWallet& wallet) = 0;
};

// Makes sure the user has an account and decides once whether onboarding is still to come.
class BootstrapService {
  public:
    static constexpr const char* kOnboardingKey = "hasCompletedOnboarding";

    BootstrapService(WalletStore& store, Preferences& preferences) : store_(store), preferences_(preferences) {}

    // True when it created the default account "主力账户". An account count that fails skips the
    // whole step: creating an account on a guess could add a second one to a store that has them.
    bool bootstrap();

  private:
    std::optional<bool> ensureDefaultWallet();

    WalletStore& store_;
    Preferences& preferences_;
};

} // namespace larkspur
