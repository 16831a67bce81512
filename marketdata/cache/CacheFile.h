#pragma once

// The one form of a versioned cache file and the functions that read and write cache files.
// Include only in .cpp files: it brings in the JSON library.

#include "marketdata/cache/JsonFiles.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/model/MarketDataJson.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::cache {

// A JSON key given as a template argument.
template <std::size_t N> struct EnvelopeKey {
    char text[N]{};
    constexpr EnvelopeKey(const char (&key)[N]) { std::copy_n(key, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// One versioned cache file: "schemaVersion", then "providerVersion" and "code" for caches that
// keep them, the payload under its own key, "fetchedAtEpochMs", and "source" for caches that
// keep the payload's source. Keys are written in that order and absent ones left out, so every
// cache's files keep the form they always had.
template <EnvelopeKey PayloadKey, class Payload> struct CacheEnvelope {
    std::int32_t schemaVersion = 0;
    std::optional<std::int32_t> providerVersion{};
    std::optional<std::string> code{};
    Payload payload{};
    std::int64_t fetchedAtEpochMs = 0;
    std::optional<std::string> source{};

    static constexpr std::string_view kTypeName = "CacheEnvelope";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using E = CacheEnvelope;
        return lkx::common::FieldList{required("schemaVersion", &E::schemaVersion),
                                      field("providerVersion", &E::providerVersion),
                                      field("code", &E::code),
                                      required(PayloadKey.view(), &E::payload),
                                      required("fetchedAtEpochMs", &E::fetchedAtEpochMs),
                                      field("source", &E::source)};
    }
    LKX_RECORD(CacheEnvelope)
};

// What a file must say of itself to be used.
struct EnvelopeStamp {
    std::int32_t schemaVersion = 1;
    std::optional<std::int32_t> providerVersion{};
    std::optional<std::string_view> code{};
};

// "<folder>/<code>.json", or nothing for a code that could leave the cache folder.
inline std::optional<std::string> codeFileKey(std::string_view folder, std::string_view code)
{
    if (!infrastructure::isSafeFileNamePart(code))
        return std::nullopt;
    return std::string(folder) + "/" + std::string(code) + ".json";
}

// A file's record; nothing when the bytes cannot be read as one. Unknown keys are skipped, so
// files written by a later version still read.
template <common::Record R> std::optional<R> decodeRecordFile(const std::vector<std::uint8_t>& bytes)
{
    try {
        return model::readJsonText<R>(utf8TextOf(bytes), {.ignoreUnknownKeys = true});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Nothing for a missing file too.
template <common::Record R>
std::optional<R> readRecordFile(const infrastructure::FileStore& store, const std::string& key)
{
    const auto bytes = store.read(key);
    return bytes ? decodeRecordFile<R>(*bytes) : std::nullopt;
}

// False when the file could not be written; a record without a JSON form throws
// common::JsonEncodeError.
template <common::Record R> bool writeRecordFile(infrastructure::FileStore& store, const std::string& key, const R& r)
{
    return store.write(key, bytesOf(model::writeJsonText(r)));
}

// A versioned file whose stamp matches (the provider version and code only where the stamp names
// them). A file that cannot be read or carries another stamp is deleted: it could never be used.
template <class Envelope>
std::optional<Envelope> loadEnvelope(infrastructure::FileStore& store, const std::string& key,
                                     const EnvelopeStamp& stamp)
{
    const auto bytes = store.read(key);
    if (!bytes)
        return std::nullopt;
    auto envelope = decodeRecordFile<Envelope>(*bytes);
    const bool usable = envelope && envelope->schemaVersion == stamp.schemaVersion &&
                        (!stamp.providerVersion || envelope->providerVersion == stamp.providerVersion) &&
                        (!stamp.code || envelope->code == std::optional<std::string>(*stamp.code));
    if (!usable) {
        store.remove(key);
        return std::nullopt;
    }
    return envelope;
}

} // namespace lkx::marketdata::cache
