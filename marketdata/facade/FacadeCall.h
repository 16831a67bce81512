#pragma once

#include "marketdata/infrastructure/OperationCancelled.h"

#include <exception>
#include <stop_token>
#include <type_traits>

namespace lkx::marketdata::facade {

// How every blocking operation of the facade answers. The caller runs it on a worker with its
// own stop token and gets exactly one of three outcomes:
//   - the answer (an absent optional where an operation may answer nothing);
//   - a failure: the exception of the layer below, unchanged, so its what() is the message the
//     app shows (MarketDataError's Chinese texts among them) and its type tells the kind;
//   - OperationCancelled, whenever the caller's stop token fired: never an answer that arrived
//     too late, never a failure the abort itself caused.
// A payload twin calls its core form and converts the answer; a failure converts nothing.
// Operations whose failures are part of their answer (fetch results, outcomes, cached reads)
// rely on their repositories to turn failures into answers; only a cancellation escapes them.
template <class Body> auto answer(std::stop_token stop, Body&& body) -> std::invoke_result_t<Body&, std::stop_token>
{
    infrastructure::throwIfStopRequested(stop);
    try {
        auto value = body(stop);
        infrastructure::throwIfStopRequested(stop);
        return value;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
        throw;
    }
}

} // namespace lkx::marketdata::facade
