#pragma once

#include "app/services/ledger/HoldingService.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

class SampleDataError : public std::runtime_error {
  public:
    static SampleDataError noWallet() { return SampleDataError("无可用账户，无法导入示例数据"); }

  private:
    using std::runtime_error::runtime_error;
};

// Two sample funds and two sample stocks for a new user's default account, as plain holdings.
class SampleDataService {
  public:
    using LogLine = std::function<void(const std::string&)>;

    SampleDataService(models::StoreContext& context, HoldingService& holdingService, LogLine info = {});

    // SampleDataError without an account; skipped (logged) when the store holds any holding.
    // Each sample is saved by itself: on the first failure the samples before it stay.
    void importSamples();

  private:
    std::optional<models::Wallet> defaultWallet() const;

    models::StoreContext& context_;
    HoldingService& holdingService_;
    LogLine info_;
};

} // namespace larkspur::services
