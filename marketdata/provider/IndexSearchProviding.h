#pragma once

#include "marketdata/model/SearchResult.h"

#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::provider {

// Index search by keyword.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class IndexSearchProviding {
  public:
    virtual ~IndexSearchProviding() = default;

    virtual std::vector<model::SearchResult> search(const std::string& keyword, std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
