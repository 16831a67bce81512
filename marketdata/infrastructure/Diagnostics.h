#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace lkx::marketdata::infrastructure {

// Diagnostic lines of the market-data stack: one line each on standard output. Lines never
// carry addresses or secrets, only fixed prefixes and failure messages.
void diagnosticLine(std::string_view line);

// The prefix followed by the failure's message, or "null" when it has none.
void diagnosticFailure(std::string_view prefix, const std::exception& failure);

// The message of a failure for a diagnostic line: "null" when empty.
std::string diagnosticMessage(const std::exception& failure);

// Tests: lines go to `sink` instead of standard output while it is set; an empty function
// restores standard output.
void setDiagnosticSink(std::function<void(const std::string&)> sink);

} // namespace lkx::marketdata::infrastructure
