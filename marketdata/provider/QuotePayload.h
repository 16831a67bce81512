#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// Reading the plain-text answers of the portal quote services (Sina and Tencent): one line per
// symbol, `...<symbol>="<fields>";`, fields separated by one character.

// The text strictly between the first and the last double quote. Throws
// MarketDataError::ParseFailed "<sourceName> 响应格式异常: <secid>" when there is no such pair.
std::string_view quotedPayload(std::string_view text, std::string_view sourceName, std::string_view secid);

// The first line (ended by "\n", "\r" or "\r\n") that contains the symbol immediately followed by
// "="; nothing when no line does. Case-sensitive.
std::optional<std::string_view> findSymbolLine(std::string_view text, std::string_view symbol);

// Every field, empty ones included: an empty payload is one empty field.
std::vector<std::string_view> splitFields(std::string_view payload, char separator);

// The field as a decimal number; nothing beyond the end, for an empty field, for anything that is
// not a finite decimal number.
std::optional<double> decimalField(const std::vector<std::string_view>& fields, std::size_t index);

// The field's text unchanged; nothing only beyond the end.
std::optional<std::string> textField(const std::vector<std::string_view>& fields, std::size_t index);

// A price a quote may carry: finite and above zero.
std::optional<double> usablePrice(std::optional<double> value);

} // namespace lkx::marketdata::provider
