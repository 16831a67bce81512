#pragma once

#include "marketdata/model/Trend.h"

#include <stop_token>
#include <string>

namespace lkx::marketdata::provider {

// One outside service's price trends. The answer carries the requested secid and period; an
// empty item list is a valid answer (the fallback treats it like a failure). A source that cannot
// serve a period fails. Blocking; a triggered stop token ends a call with OperationCancelled.
class TrendDataProviding {
  public:
    virtual ~TrendDataProviding() = default;

    virtual model::TrendData fetchTrend(const std::string& secid, model::TrendPeriod period,
                                        std::stop_token stop = {}) = 0;
};

} // namespace lkx::marketdata::provider
