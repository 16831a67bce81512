#pragma once

#include "DomainTestSupport.h"
#include "app/domain/SharedMarketDataAdapter.h"
#include "marketdata/facade/tests/FacadeBench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace larkspur::domain::testing {

using lkx::marketdata::facade::testing::BenchOptions;
using lkx::marketdata::facade::testing::FacadeBench;
using lkx::marketdata::facade::testing::kStartMillis;
using lkx::marketdata::repository::testing::PlayedQuote;
using lkx::marketdata::repository::testing::QuoteService;

// A fixture of a market-data package's tests/data, read from the source tree.
inline std::string marketDataFixture(const std::string& package, const std::string& name)
{
    // LKX_TEST_DATA_DIR is <root>/app/domain/tests/data; the folder itself need not exist.
    const auto root = std::filesystem::path(LKX_TEST_DATA_DIR).parent_path().parent_path().parent_path().parent_path();
    std::ifstream in(root / "marketdata" / package / "tests" / "data" / name, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + package + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The adapter over a real facade whose outside services are loopback servers; the stored
// preference and the info log are the test's own.
class AdapterBench {
  public:
    explicit AdapterBench(BenchOptions options = {})
        : bench(options),
          adapter(
              std::shared_ptr<lkx::marketdata::facade::MarketDataFacade>(bench.facade.get(), [](auto*) {}),
              [this] {
                  std::lock_guard lock(mutex_);
                  return stored_;
              },
              [this](const std::string& line) {
                  std::lock_guard lock(mutex_);
                  log_.push_back(line);
              })
    {
    }

    void storePreferredSource(std::optional<std::string> text)
    {
        std::lock_guard lock(mutex_);
        stored_ = std::move(text);
    }
    std::vector<std::string> logLines() const
    {
        std::lock_guard lock(mutex_);
        return log_;
    }
    lkx::marketdata::config::PreferredDataSource facadeSource() const
    {
        return bench.facade->repositories().stock->preferredDataSource();
    }

    FacadeBench bench;
    SharedMarketDataAdapter adapter;

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> stored_;
    std::vector<std::string> log_;
};

// Runs a test body with the machine's zone set to each given zone: the adapter's days must not
// depend on it.
class InEveryZone : public ZoneSwitchingTest {};

inline PlayedQuote quoteAt(double latest)
{
    return {.latest = latest, .previousClose = latest - 0.1, .changeRate = 1.0, .timeMs = kStartMillis - 60'000};
}

} // namespace larkspur::domain::testing
