#include "core/common/Sha256.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace lkx::common {

namespace {

Sha256::Digest hashBytes(const void* data, std::size_t size)
{
    Sha256::Digest out{};
    unsigned int length = 0;
    // EVP_Digest is one-shot and keeps no shared state, so any thread may hash at any time.
    if (EVP_Digest(data, size, out.data(), &length, EVP_sha256(), nullptr) != 1 || length != out.size())
        throw std::runtime_error("SHA-256 digest failed");
    return out;
}

std::string toHex(const Sha256::Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (std::uint8_t b : digest) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

} // namespace

Sha256::Digest Sha256::digest(std::span<const std::uint8_t> bytes)
{
    return hashBytes(bytes.data(), bytes.size());
}

Sha256::Digest Sha256::digest(std::string_view bytes)
{
    return hashBytes(bytes.data(), bytes.size());
}

std::string Sha256::hex(std::span<const std::uint8_t> bytes)
{
    return toHex(digest(bytes));
}

std::string Sha256::hex(std::string_view bytes)
{
    return toHex(digest(bytes));
}

struct Sha256::Stream::Context {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Stream::Stream() : context_(std::make_unique<Context>())
{
    context_->ctx = EVP_MD_CTX_new();
    if (context_->ctx == nullptr || EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context_->ctx);
        throw std::runtime_error("SHA-256 digest failed");
    }
}

Sha256::Stream::~Stream()
{
    EVP_MD_CTX_free(context_->ctx);
}

void Sha256::Stream::update(std::string_view bytes)
{
    if (EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 digest failed");
}

std::string Sha256::Stream::hexDigest()
{
    Digest out{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->ctx, out.data(), &length) != 1 || length != out.size())
        throw std::runtime_error("SHA-256 digest failed");
    return toHex(out);
}

} // namespace lkx::common
