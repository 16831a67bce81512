#include "app/services/BootstrapService.h"

#include "app/services/AppLog.h"
#include "app/services/Preferences.h"

#include <exception>

namespace larkspur {

bool BootstrapService::bootstrap()
{
    const auto created = ensureDefaultWallet();
    if (!created)
        return false;
    if (!preferences_.contains(kOnboardingKey))
        preferences_.setBool(kOnboardingKey, !*created);
    return *created;
}

std::optional<bool> BootstrapService::ensureDefaultWallet()
{
    const auto count = store_.countWallets();
    if (!count) {
        LKX_LOG_ERROR(QStringLiteral("❌ BootstrapService: 无法读取账户数量，跳过默认账户创建"));
        return std::nullopt;
    }
    if (*count > 0) {
        LKX_LOG_INFO(QStringLiteral("📦 BootstrapService: 已有 %1 个账户，跳过默认账户创建").arg(*count));
        return false;
    }
    DefaultWallet wallet;
    wallet.id = QUuid::createUuid();
    wallet.name = QStringLiteral("主力账户");
    wallet.icon = QStringLiteral("0");
    wallet.isDefault = true;
    wallet.availableBalance = 0;
    wallet.createdAt = QDateTime::currentDateTimeUtc();
    wallet.updatedAt = QDateTime::currentDateTimeUtc();
    try {
        store_.insertDefaultWallet(wallet);
    } catch (const std::exception& e) {
        LKX_LOG_ERROR(QStringLiteral("❌ BootstrapService: 创建默认账户失败: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    LKX_LOG_INFO(QStringLiteral("✅ BootstrapService: 首次启动，自动创建默认账户「主力账户」"));
    return true;
}

} // namespace larkspur
