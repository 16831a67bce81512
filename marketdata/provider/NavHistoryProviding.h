#pragma once

#include "core/common/Record.h"
#include "marketdata/model/NavHistory.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::provider {

// A fund's NAV points over a range, oldest first, and whether the whole range was delivered.
struct ProvenNavRange {
    std::vector<model::NavPoint> points{};
    bool complete = false;

    static constexpr std::string_view kTypeName = "ProvenNavRange";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("points", &ProvenNavRange::points),
                                      field("complete", &ProvenNavRange::complete)};
    }
    LKX_RECORD(ProvenNavRange)
};

// A fund's official NAVs over a range of days.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class NavHistoryProviding {
  public:
    virtual ~NavHistoryProviding() = default;

    virtual ProvenNavRange fetchRangeProven(const std::string& code, const std::optional<model::LocalDate>& from,
                                            const std::optional<model::LocalDate>& to,
                                            std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
