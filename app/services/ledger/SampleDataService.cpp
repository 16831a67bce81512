#include "app/services/ledger/SampleDataService.h"

#include "app/models/StoreContext.h"

#include <array>

namespace larkspur::services {

namespace {

const std::array<HoldingInput, 4>& samples()
{
    using Type = HoldingInput::Type;
    static const std::array<HoldingInput, 4> list{{
        {.type = Type::fund, .code = "110022", .name = "易方达消费行业股票", .shares = 2000, .costPrice = 3.5},
        {.type = Type::fund, .code = "320007", .name = "诺安成长混合", .shares = 1500, .costPrice = 1.9},
        {.type = Type::stock, .code = "0.000001", .name = "平安银行", .shares = 1000, .costPrice = 11.5},
        {.type = Type::stock, .code = "1.600519", .name = "贵州茅台", .shares = 100, .costPrice = 1500},
    }};
    return list;
}

template <class R> std::int64_t countOrZero(models::StoreContext& context)
{
    try {
        return context.count<R>();
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

SampleDataService::SampleDataService(models::StoreContext& context, HoldingService& holdingService, LogLine info)
    : context_(context), holdingService_(holdingService), info_(std::move(info))
{
}

std::optional<models::Wallet> SampleDataService::defaultWallet() const
{
    std::vector<models::Wallet> wallets;
    try {
        wallets = context_.fetch<models::Wallet>({.orderBy = "rowid"});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (const auto& w : wallets)
        if (w.isDefault)
            return w;
    if (wallets.empty())
        return std::nullopt;
    return wallets.front();
}

void SampleDataService::importSamples()
{
    const auto wallet = defaultWallet();
    if (!wallet)
        throw SampleDataError::noWallet();
    if (countOrZero<models::Fund>(context_) + countOrZero<models::Stock>(context_) > 0) {
        if (info_)
            info_("📦 SampleDataService: 已有持仓，跳过示例导入");
        return;
    }
    for (const auto& sample : samples())
        holdingService_.create(sample, wallet);
}

} // namespace larkspur::services
