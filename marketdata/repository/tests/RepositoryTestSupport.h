#pragma once

#include "marketdata/provider/tests/FundSourceTestServer.h"
#include "marketdata/testsupport/Sync.h"

#include <chrono>
#include <string>
#include <thread>

namespace lkx::marketdata::repository::testing {

// A fixture of the fund and quote sources' own tests.
inline std::string providerFixture(const std::string& relativePath)
{
    return provider::testing::fixture("../../../provider/tests/data/" + relativePath);
}

using testsupport::Gate;

using testsupport::eventually;

} // namespace lkx::marketdata::repository::testing
