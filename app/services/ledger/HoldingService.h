#pragma once

#include "app/models/Fund.h"
#include "app/models/Stock.h"
#include "app/models/Wallet.h"
#include "core/common/Clock.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

class ServiceNotifier;

// A refusal of the holding forms, in Chinese.
class HoldingError : public std::runtime_error {
  public:
    enum class Kind { duplicateFundInWallet, duplicateStockInWallet, walletMissing, indexNotSupported };

    static HoldingError duplicateFundInWallet(const std::string& code, const std::string& walletName)
    {
        return {Kind::duplicateFundInWallet, "账户「" + walletName + "」已存在基金 " + code + "，请勿重复添加。"};
    }
    static HoldingError duplicateStockInWallet(const std::string& code, const std::string& walletName)
    {
        return {Kind::duplicateStockInWallet, "账户「" + walletName + "」已存在股票 " + code + "，请勿重复添加。"};
    }
    static HoldingError walletMissing() { return {Kind::walletMissing, "持仓未关联账户，无法操作。"}; }
    static HoldingError indexNotSupported()
    {
        return {Kind::indexNotSupported, "指数仅支持自选/查看，不支持作为持仓买入。"};
    }

    Kind kind() const { return kind_; }

  private:
    HoldingError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// What the add-holding forms hand in; `code` is a fund code or a stock's secid.
struct HoldingInput {
    enum class Type { fund, stock };
    Type type = Type::fund;
    std::string code{};
    std::string name{};
    double shares = 0.0;
    std::optional<double> costPrice{};
    std::optional<std::string> memo{};
};

using EditableHolding = std::variant<models::Fund, models::Stock>;

// Plain fund and stock holdings of an account: only the Fund or Stock row, no ledger rows.
// Saves each change at once; a failed save is the store's StoreSaveError.
class HoldingService {
  public:
    using EpochMillis = std::function<std::int64_t()>;

    HoldingService(models::StoreContext& context, ServiceNotifier& notifier,
                   EpochMillis now = lkx::common::systemEpochMillis);

    // HoldingError without an account, or when the account already holds the code.
    EditableHolding create(const HoldingInput& input, const std::optional<models::Wallet>& wallet);

    // Saves the new opening date, then asks for the account's history to be rebuilt from the
    // earlier of the old start and the new date.
    void updateStockOpeningDate(models::Stock stock, std::int64_t openingDate);

  private:
    models::StoreContext& context_;
    ServiceNotifier& notifier_;
    EpochMillis now_;
};

} // namespace larkspur::services
