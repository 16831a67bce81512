#include "app/services/ledger/HoldingService.h"

#include "app/models/StoreContext.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "core/common/Uuid.h"

#include <algorithm>

namespace larkspur::services {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// The UTC epoch day a year before an instant: where an undated holding's history starts.
std::int64_t yearBefore(std::int64_t epochMs)
{
    return epochMs / kMsPerDay - 365;
}

} // namespace

HoldingService::HoldingService(models::StoreContext& context, ServiceNotifier& notifier, EpochMillis now)
    : context_(context), notifier_(notifier), now_(std::move(now))
{
}

EditableHolding HoldingService::create(const HoldingInput& input, const std::optional<models::Wallet>& wallet)
{
    if (!wallet)
        throw HoldingError::walletMissing();
    const std::int64_t now = now_();
    if (input.type == HoldingInput::Type::stock) {
        if (context_.count<models::Stock>({.where = "walletId = ? AND secid = ?", .params = {wallet->id, input.code}}))
            throw HoldingError::duplicateStockInWallet(input.code, wallet->name);
        models::Stock stock{.id = lkx::common::randomUuidV4(),
                            .secid = input.code,
                            .name = input.name,
                            .shares = input.shares,
                            .costPrice = input.costPrice,
                            .openingDate = std::nullopt,
                            .approximationStartEpochDay = yearBefore(now),
                            .memo = input.memo,
                            .createdAt = now,
                            .updatedAt = now,
                            .walletId = wallet->id};
        context_.upsert(stock);
        context_.save();
        return stock;
    }
    if (context_.count<models::Fund>({.where = "walletId = ? AND code = ?", .params = {wallet->id, input.code}}))
        throw HoldingError::duplicateFundInWallet(input.code, wallet->name);
    models::Fund fund{.id = lkx::common::randomUuidV4(),
                      .code = input.code,
                      .name = input.name,
                      .shares = input.shares,
                      .costPrice = input.costPrice,
                      .memo = input.memo,
                      .createdAt = now,
                      .updatedAt = now,
                      .walletId = wallet->id};
    context_.upsert(fund);
    context_.save();
    return fund;
}

void HoldingService::updateStockOpeningDate(models::Stock stock, std::int64_t openingDate)
{
    const std::int64_t previousStart =
        stock.openingDate.value_or(stock.approximationStartEpochDay.value_or(yearBefore(stock.createdAt)));
    stock.openingDate = openingDate;
    stock.updatedAt = now_();
    context_.update(stock);
    context_.save();
    notifier_.ledgerAccountRebuildNeeded(stock.walletId.value_or(lkx::common::randomUuidV4()),
                                         std::min(previousStart, openingDate));
}

} // namespace larkspur::services
