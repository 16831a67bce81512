#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace lkx::marketdata::model {

// A web address the app may load (a fund manager's photo): "http://" or "https://" (scheme in any
// letter case), a host, and no blanks or control characters. Anything else (file:, data:,
// javascript:, relative paths) is refused, since the address comes from outside.
bool isWebAddress(std::string_view text);

// JSON codec of an optional web address: a string that is no web address reads as absent, so one
// bad photo address neither fails a cached file nor reaches the app; a non-string still fails.
struct WebAddressCodec {
    static std::optional<std::string> decode(const nlohmann::ordered_json& j, std::string_view fieldName);
    static nlohmann::ordered_json encode(const std::optional<std::string>& value);
};

} // namespace lkx::marketdata::model
