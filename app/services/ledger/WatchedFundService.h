#pragma once

#include "app/models/WatchedFund.h"
#include "core/common/Clock.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// What a watch-list entry is; stored in WatchedFund.kind as "fund", "stock" or "index".
enum class HoldingKind { fund, stock, index };
std::string_view holdingKindText(HoldingKind kind);

// The texts say 基金 for stocks and indices too.
class WatchedFundError : public std::runtime_error {
  public:
    enum class Kind { duplicate, notFound };
    static WatchedFundError duplicate() { return {Kind::duplicate, "该基金已在自选中"}; }
    static WatchedFundError notFound() { return {Kind::notFound, "自选中不存在该基金"}; }
    Kind kind() const { return kind_; }

  private:
    WatchedFundError(Kind kind, const char* message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// The watch list, keyed by code (exact text). Reads give nothing when the store cannot be read;
// add and remove save at once and pass a failed save on as the store's error.
class WatchedFundService {
  public:
    using EpochMillis = std::function<std::int64_t()>;

    explicit WatchedFundService(models::StoreContext& context, EpochMillis now = lkx::common::systemEpochMillis)
        : context_(context), now_(std::move(now))
    {
    }

    void add(const std::string& code, const std::string& name, HoldingKind kind);
    void remove(const std::string& code);
    bool isWatched(const std::string& code) const;
    // Oldest first.
    std::vector<models::WatchedFund> all() const;
    std::vector<models::WatchedFund> all(HoldingKind kind) const;

  private:
    std::optional<models::WatchedFund> fetch(const std::string& code) const;

    models::StoreContext& context_;
    EpochMillis now_;
};

} // namespace larkspur::services
