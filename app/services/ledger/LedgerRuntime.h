#pragma once

#include "core/ledger/stock/TradingCalendar.h"
#include "marketdata/time/TradingSessionClock.h"

#include <cstddef>
#include <map>
#include <memory>

namespace larkspur::services {

// The app's answer to the core's trading-day question: Monday to Friday and not a holiday off day.
// Holidays come from the predicate the app shell installs once its holiday data are loaded; until
// then every weekday trades.
class PlatformTradingCalendar : public lkx::ledger::stock::TradingCalendar {
  public:
    explicit PlatformTradingCalendar(
        lkx::marketdata::time::OffDayPredicate isOffDay = lkx::marketdata::time::TradingSessionClock::noOffDays)
        : isOffDay_(std::move(isOffDay))
    {
    }
    void setOffDayPredicate(lkx::marketdata::time::OffDayPredicate isOffDay) { isOffDay_ = std::move(isOffDay); }
    bool isTradingDay(std::int64_t epochDay) const override
    {
        return lkx::marketdata::time::TradingSessionClock::shared().isTradingEpochDay(epochDay, isOffDay_);
    }

  private:
    lkx::marketdata::time::OffDayPredicate isOffDay_;
};

// One service per store context object, remembered without being kept alive: everyone asking while
// the service is held gets the same one, and a new one is made once nobody holds it. Dead entries
// are pruned when more than 8 are held. GUI thread only.
template <class Service> class PerContextServices {
  public:
    static constexpr std::size_t kPruneAbove = 8;

    template <class Make> std::shared_ptr<Service> get(const void* context, Make make)
    {
        if (auto it = entries_.find(context); it != entries_.end())
            if (auto live = it->second.lock())
                return live;
        std::shared_ptr<Service> service = make();
        if (entries_.size() > kPruneAbove)
            std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
        entries_[context] = service;
        return service;
    }

    std::size_t size() const { return entries_.size(); }

  private:
    std::map<const void*, std::weak_ptr<Service>> entries_;
};

// The process's one trading calendar, created on first use.
PlatformTradingCalendar& sharedTradingCalendar();

} // namespace larkspur::services
