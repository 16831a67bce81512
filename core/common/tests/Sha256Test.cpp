#include "core/common/Sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using lkx::common::Sha256;

TEST(Sha256, KnownDigests)
{
    struct Case {
        std::string input;
        std::string hex;
    };
    // FIPS 180-4 examples, and inputs of 55 to 65 bytes around the padding boundaries.
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        // UTF-8 text is hashed byte for byte.
        {"净值", "53573a40c18d2ec5ddd7c81801be6b3fd5b9401ac7092f2c843867ec3881ecd5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha256::hex(c.input), c.hex) << c.input.size() << " bytes";
}

TEST(Sha256, ByteSpanAndTextAgree)
{
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(Sha256::hex(std::span<const std::uint8_t>(bytes)),
              "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880");
    EXPECT_EQ(Sha256::digest(std::span<const std::uint8_t>(bytes)), Sha256::digest(text));

    const auto raw = Sha256::digest("abc");
    EXPECT_EQ(raw.size(), 32u);
    EXPECT_EQ(raw[0], 0xba);
    EXPECT_EQ(raw[31], 0xad);
}

TEST(Sha256, StreamInPiecesEqualsOneShot)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "净值" + std::to_string(i * 7919) + "\n";
    for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{4096}, text.size()}) {
        Sha256::Stream stream;
        for (std::size_t pos = 0; pos < text.size(); pos += piece)
            stream.update(std::string_view(text).substr(pos, piece));
        EXPECT_EQ(stream.hexDigest(), Sha256::hex(text)) << piece;
    }
    Sha256::Stream empty;
    EXPECT_EQ(empty.hexDigest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}
