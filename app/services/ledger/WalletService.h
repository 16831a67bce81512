#pragma once

#include "app/models/Wallet.h"
#include "core/common/Clock.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// A refusal of the account editor, in Chinese.
class WalletError : public std::runtime_error {
  public:
    enum class Kind {
        duplicateName,
        cannotDeleteDefault,
        cannotDeleteLast,
        nameEmpty,
        nameTooLong,
        stockLedgerActive,
        stockLedgerHistory
    };

    static WalletError duplicateName(const std::string& name)
    {
        return {Kind::duplicateName, "已存在同名账户「" + name + "」。"};
    }
    static WalletError cannotDeleteDefault()
    {
        return {Kind::cannotDeleteDefault, "默认账户不可删除。请先在另一个账户的右键菜单中将其设为默认。"};
    }
    static WalletError cannotDeleteLast() { return {Kind::cannotDeleteLast, "至少需要保留一个账户。"}; }
    static WalletError nameEmpty() { return {Kind::nameEmpty, "账户名不能为空。"}; }
    static WalletError nameTooLong() { return {Kind::nameTooLong, "账户名过长（最多 20 字符）。"}; }
    // The stock ledger keeps an account as the fund ledger does: deleting it would orphan facts.
    static WalletError stockLedgerActive()
    {
        return {Kind::stockLedgerActive, "存在活动持仓或待确认交易，禁止删除账户"};
    }
    static WalletError stockLedgerHistory()
    {
        return {Kind::stockLedgerHistory, "存在历史周期，账户只能归档（余额须为 0）"};
    }

    Kind kind() const { return kind_; }

  private:
    WalletError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// Accounts: list, create, edit, delete, choose the default. Saves each change at once; store
// failures are the store's own errors.
class WalletService {
  public:
    using EpochMillis = std::function<std::int64_t()>;
    static constexpr std::size_t kMaxNameLength = 20;

    explicit WalletService(models::StoreContext& context, EpochMillis now = lkx::common::systemEpochMillis);

    // Default accounts first, each group oldest first.
    std::vector<models::Wallet> fetchAll() const;
    models::Wallet create(const std::string& name, const std::string& icon, bool isDefault, double availableBalance);
    void update(models::Wallet wallet, const std::string& name, const std::string& icon, double availableBalance);
    // Deletes the account with its holdings. Refused for the default account, the last account,
    // and an account that still has stock cycles or stock facts.
    void remove(const models::Wallet& wallet);
    void setAsDefault(const models::Wallet& wallet);

    // Trimmed; at most 20 user-perceived characters.
    static std::string validateName(const std::string& name);

  private:
    bool isNameExists(const std::string& name, const std::optional<std::string>& excludingId) const;
    void requireCanDelete(const models::Wallet& wallet) const;

    models::StoreContext& context_;
    EpochMillis now_;
};

} // namespace larkspur::services
