// Response bodies are outside input: decoding must never crash, and strict decoding gives
// either the whole text or nothing.
#include "marketdata/infrastructure/TextDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata::infrastructure;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto decoder = createPlatformTextDecoder();
    const std::string gb = decoder->decode(bytes, TextEncoding::GB18030);
    const std::string utf8 = decoder->decode(bytes, TextEncoding::UTF8);
    if (!utf8.empty() && utf8 != std::string_view(reinterpret_cast<const char*>(data), size))
        std::abort();
    // The first line doubles as a Content-Type header.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto charset = charsetOf(text.substr(0, text.find('\n')));
    (void)decodeCharset(bytes, charset);
    (void)gb;
    return 0;
}
