#include "app/services/ledger/WalletService.h"

#include "app/models/StockPositionCycleDO.h"
#include "app/models/StockTransactionDO.h"
#include "app/models/StoreContext.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/quotes/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace larkspur::services {

namespace {

std::size_t graphemeCount(const std::string& text)
{
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return static_cast<std::size_t>(unicode.countChar32());
    it->setText(unicode);
    std::size_t count = 0;
    for (std::int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        ++count;
    return count;
}

std::string lowerCase(const std::string& text)
{
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

double balanceOrZero(double balance)
{
    return std::isnan(balance) || balance < 0 ? 0.0 : balance;
}

} // namespace

WalletService::WalletService(models::StoreContext& context, EpochMillis now) : context_(context), now_(std::move(now))
{
}

std::string WalletService::validateName(const std::string& name)
{
    std::string trimmed = lkx::common::trimUnicodeWhiteSpace(name);
    if (trimmed.empty())
        throw WalletError::nameEmpty();
    if (graphemeCount(trimmed) > kMaxNameLength)
        throw WalletError::nameTooLong();
    return trimmed;
}

bool WalletService::isNameExists(const std::string& name, const std::optional<std::string>& excludingId) const
{
    const std::string wanted = lowerCase(name);
    for (const auto& w : context_.fetch<models::Wallet>())
        if (w.id != excludingId && lowerCase(w.name) == wanted)
            return true;
    return false;
}

std::vector<models::Wallet> WalletService::fetchAll() const
{
    auto all = context_.fetch<models::Wallet>({.orderBy = "createdAt"});
    std::stable_partition(all.begin(), all.end(), [](const models::Wallet& w) { return w.isDefault; });
    return all;
}

models::Wallet WalletService::create(const std::string& name, const std::string& icon, bool isDefault,
                                     double availableBalance)
{
    const std::string trimmed = validateName(name);
    if (isNameExists(trimmed, std::nullopt))
        throw WalletError::duplicateName(trimmed);
    models::Wallet wallet{.id = lkx::common::randomUuidV4(),
                          .name = trimmed,
                          .icon = icon,
                          .isDefault = isDefault,
                          .availableBalance = balanceOrZero(availableBalance),
                          .createdAt = now_(),
                          .updatedAt = now_()};
    context_.upsert(wallet);
    context_.save();
    return wallet;
}

void WalletService::update(models::Wallet wallet, const std::string& name, const std::string& icon,
                           double availableBalance)
{
    const std::string trimmed = validateName(name);
    if (isNameExists(trimmed, wallet.id))
        throw WalletError::duplicateName(trimmed);
    wallet.name = trimmed;
    wallet.icon = icon;
    wallet.availableBalance = balanceOrZero(availableBalance);
    wallet.updatedAt = now_();
    context_.update(wallet);
    context_.save();
}

void WalletService::requireCanDelete(const models::Wallet& wallet) const
{
    // The stored flag decides: the caller's copy may predate a change of the default.
    const auto stored = context_.fetchOne<models::Wallet>({.where = "id = ?", .params = {wallet.id}});
    if (stored ? stored->isDefault : wallet.isDefault)
        throw WalletError::cannotDeleteDefault();
    std::int64_t accounts = 0;
    try {
        accounts = context_.count<models::Wallet>();
    } catch (const std::exception&) {
        throw WalletError::cannotDeleteLast();
    }
    if (accounts <= 1)
        throw WalletError::cannotDeleteLast();
    // Stock rows carry the account only as an id: nothing would delete them with it.
    const models::RowQuery ofWallet{.where = "walletId = ?", .params = {wallet.id}};
    if (context_.count<models::StockPositionCycleDO>(
            {.where = "walletId = ? AND closedAt IS NULL AND deletedAt IS NULL", .params = {wallet.id}}) > 0)
        throw WalletError::stockLedgerActive();
    if (context_.count<models::StockPositionCycleDO>(ofWallet) > 0 ||
        context_.count<models::StockTransactionDO>(ofWallet) > 0)
        throw WalletError::stockLedgerHistory();
}

void WalletService::remove(const models::Wallet& wallet)
{
    requireCanDelete(wallet);
    context_.remove(wallet);
    context_.save();
}

void WalletService::setAsDefault(const models::Wallet& wallet)
{
    for (auto w : fetchAll()) {
        if (w.isDefault && w.id != wallet.id) {
            w.isDefault = false;
            context_.update(w);
        }
    }
    auto chosen = context_.fetchOne<models::Wallet>({.where = "id = ?", .params = {wallet.id}}).value_or(wallet);
    chosen.isDefault = true;
    context_.upsert(chosen);
    context_.save();
}

} // namespace larkspur::services
