#include "marketdata/facade/FacadeCall.h"

#include "marketdata/error/MarketDataError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lkx::marketdata::facade {
namespace {

using infrastructure::OperationCancelled;

TEST(FacadeCall, OneOutcomePerCall)
{
    std::stop_source caller;
    int runs = 0;
    EXPECT_EQ(answer(caller.get_token(),
                     [&](std::stop_token) {
                         ++runs;
                         return 42;
                     }),
              42);

    // The layer below's failure arrives unchanged, kind and message.
    try {
        answer(caller.get_token(),
               [](std::stop_token) -> int { throw error::MarketDataError::CachedQuoteFailure("1.600000"); });
        FAIL() << "expected a failure";
    } catch (const error::MarketDataError::CachedQuoteFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), "行情暂不可用（冷却中）：1.600000");
    }

    // A caller that leaves while the work runs gets a cancellation, whether the work then
    // answered or failed because of the abort.
    EXPECT_THROW(answer(caller.get_token(),
                        [&](std::stop_token) {
                            caller.request_stop();
                            return 1;
                        }),
                 OperationCancelled);
    std::stop_source leaving;
    EXPECT_THROW(answer(leaving.get_token(),
                        [&](std::stop_token) -> int {
                            leaving.request_stop();
                            throw std::runtime_error("connection aborted");
                        }),
                 OperationCancelled);

    // A caller already gone starts nothing.
    EXPECT_THROW(answer(caller.get_token(),
                        [&](std::stop_token) {
                            ++runs;
                            return 0;
                        }),
                 OperationCancelled);
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace lkx::marketdata::facade
