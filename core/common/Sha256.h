#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lkx::common {

// SHA-256 (FIPS 180-4) of bytes held in memory: the one hash behind the core's checksums and
// fingerprints. Texts are hashed as their UTF-8 bytes, exactly as given.
struct Sha256 {
    using Digest = std::array<std::uint8_t, 32>;

    static Digest digest(std::span<const std::uint8_t> bytes);
    static Digest digest(std::string_view bytes);

    // The digest as 64 lower-case hexadecimal digits, high nibble first.
    static std::string hex(std::span<const std::uint8_t> bytes);
    static std::string hex(std::string_view bytes);

    // The digest of bytes fed in pieces, for texts too long to hold whole: the same result as
    // hex() of the pieces joined.
    class Stream {
      public:
        Stream();
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        void update(std::string_view bytes);
        // Ends the stream; nothing may be added afterwards.
        std::string hexDigest();

      private:
        struct Context;
        std::unique_ptr<Context> context_;
    };
};

} // namespace lkx::common
