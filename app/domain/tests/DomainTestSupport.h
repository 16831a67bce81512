#pragma once

#include "app/domain/MarketClock.h"
#include "core/ledger/stock/TradingCalendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace larkspur::domain::testing {

inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::int64_t kHourMs = 3'600'000;

// China market day 19724 is Tuesday 2024-01-02; 19729 is Sunday 2024-01-07.
inline constexpr std::int64_t kTuesday = 19724;
inline constexpr std::int64_t kSunday = 19729;

// Epoch ms of a China market day at an hour of Beijing time.
constexpr std::int64_t beijing(std::int64_t epochDay, std::int64_t hour)
{
    return epochDay * kDayMs - 8 * kHourMs + hour * kHourMs;
}

class FixedCalendar : public lkx::ledger::stock::TradingCalendar {
  public:
    explicit FixedCalendar(bool trades) : trades_(trades) {}
    bool isTradingDay(std::int64_t) const override { return trades_; }

  private:
    bool trades_;
};

inline MarketClock fixedClock(std::int64_t nowMs, bool trades)
{
    return MarketClock{[nowMs] { return nowMs; }, std::make_shared<FixedCalendar>(trades)};
}

// Runs each test with the machine's zone set to the parameter: the app's days must not depend on it.
class ZoneSwitchingTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override
    {
        hadTz_ = std::getenv("TZ") != nullptr;
        if (hadTz_)
            saved_ = std::getenv("TZ");
        ::setenv("TZ", GetParam(), 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (hadTz_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::string saved_;
    bool hadTz_ = false;
};

} // namespace larkspur::domain::testing
