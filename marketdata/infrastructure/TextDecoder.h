#pragma once

#include "core/common/Enum.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lkx::marketdata::infrastructure {

LKX_ENUM(TextEncoding, UTF8, GB18030)

// Turns response bytes into UTF-8 text, strictly: bytes that are not valid in the encoding
// (a truncated sequence included) give "", never a partial text and never an error.
class TextDecoder {
  public:
    virtual ~TextDecoder() = default;
    virtual std::string decode(std::span<const std::uint8_t> bytes, TextEncoding encoding) const = 0;
};

// The shared, stateless decoder (glibc iconv for GB18030).
std::shared_ptr<const TextDecoder> createPlatformTextDecoder();

// The "charset" parameter of a Content-Type header value, lower-cased and unquoted.
std::optional<std::string> charsetOf(std::string_view contentType);

// Decodes a response body in the named charset (UTF-8 when absent or unknown), as HTTP
// clients do: malformed sequences become U+FFFD instead of failing the whole text.
std::string decodeCharset(std::span<const std::uint8_t> bytes, const std::optional<std::string>& charset);

} // namespace lkx::marketdata::infrastructure
