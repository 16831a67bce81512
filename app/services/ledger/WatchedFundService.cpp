#include "app/services/ledger/WatchedFundService.h"

#include "app/models/StoreContext.h"

namespace larkspur::services {

std::string_view holdingKindText(HoldingKind kind)
{
    switch (kind) {
    case HoldingKind::stock:
        return "stock";
    case HoldingKind::index:
        return "index";
    case HoldingKind::fund:
        break;
    }
    return "fund";
}

std::optional<models::WatchedFund> WatchedFundService::fetch(const std::string& code) const
{
    try {
        return context_.fetchOne<models::WatchedFund>({.where = "code = ?", .params = {code}, .orderBy = "storeId"});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void WatchedFundService::add(const std::string& code, const std::string& name, HoldingKind kind)
{
    if (fetch(code))
        throw WatchedFundError::duplicate();
    models::WatchedFund entry{
        .code = code, .name = name, .kind = std::string(holdingKindText(kind)), .createdAt = now_()};
    context_.insert(entry);
    context_.save();
}

void WatchedFundService::remove(const std::string& code)
{
    const auto entry = fetch(code);
    if (!entry)
        throw WatchedFundError::notFound();
    context_.remove(*entry);
    context_.save();
}

bool WatchedFundService::isWatched(const std::string& code) const
{
    return fetch(code).has_value();
}

std::vector<models::WatchedFund> WatchedFundService::all() const
{
    try {
        return context_.fetch<models::WatchedFund>({.orderBy = "createdAt, storeId"});
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<models::WatchedFund> WatchedFundService::all(HoldingKind kind) const
{
    try {
        return context_.fetch<models::WatchedFund>(
            {.where = "kind = ?", .params = {std::string(holdingKindText(kind))}, .orderBy = "createdAt, storeId"});
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace larkspur::services
