#pragma once

#include "core/holdings/DailyCycleProjection.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lkx::holdings {

// Projects a stock holding known only by its shares and cost price (no trade facts) onto the days
// with a close, so that the day replay can value it on past days. Stateless; judging how old a
// close may be is the caller's.
class StockDayProjector {
  public:
    static const StockDayProjector& shared();

    // One projection per day with a usable close, ascending. A close that is not a positive finite
    // number is no price: the day gets no projection (the replay carries the day before), and the
    // next day is measured against the last usable close. freshAtStart: the first day's profit is
    // measured against the cost price.
    std::vector<DailyCycleProjection> project(const std::string& stockId, double shares,
                                              std::optional<double> costPrice,
                                              const std::map<std::int64_t, double>& priceByDay,
                                              std::optional<double> leadingAnchorClose, bool freshAtStart) const;

    // Shares finite and above the share threshold; cost price absent or finite and not negative.
    bool replayFactsValid(double shares, std::optional<double> costPrice) const;

  private:
    StockDayProjector() = default;
};

} // namespace lkx::holdings
