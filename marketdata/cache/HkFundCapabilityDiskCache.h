#pragma once

#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/model/HkFundRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::cache {

// The capability file's record; enumerations are kept as their names so that a name this
// version does not know can be told apart from a broken file.
struct CapabilityRecord {
    std::string code{};
    std::string identity{};
    std::string currency{};
    std::optional<std::string> hkfcode{};
    std::optional<std::string> name{};
    std::optional<std::int64_t> foundDateEpochDay{};
    std::optional<std::string> identitySource{};
    std::optional<std::int64_t> observedAtEpochMillis{};

    static constexpr std::string_view kTypeName = "CapabilityRecord";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = CapabilityRecord;
        return lkx::common::FieldList{required("code", &R::code),
                                      required("identity", &R::identity),
                                      required("currency", &R::currency),
                                      field("hkfcode", &R::hkfcode),
                                      field("name", &R::name),
                                      field("foundDateEpochDay", &R::foundDateEpochDay),
                                      field("identitySource", &R::identitySource),
                                      field("observedAtEpochMillis", &R::observedAtEpochMillis)};
    }
    LKX_RECORD(CapabilityRecord)
};

struct DirectoryRow {
    std::string code{};
    std::string hkfcode{};
    std::string name{};
    std::string currencyRaw{};
    std::string currency{};
    std::optional<std::int64_t> navDateEpochDay{};
    std::optional<double> nav{};
    std::optional<double> navChangeRate{};
    std::string purchasableRaw{};

    static constexpr std::string_view kTypeName = "DirectoryRow";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = DirectoryRow;
        return lkx::common::FieldList{required("code", &R::code),
                                      required("hkfcode", &R::hkfcode),
                                      required("name", &R::name),
                                      required("currencyRaw", &R::currencyRaw),
                                      required("currency", &R::currency),
                                      field("navDateEpochDay", &R::navDateEpochDay),
                                      field("nav", &R::nav),
                                      field("navChangeRate", &R::navChangeRate),
                                      field("purchasableRaw", &R::purchasableRaw)};
    }
    LKX_RECORD(DirectoryRow)
};

struct LoadedCapability {
    std::string code{};
    model::HkFundIdentityState identity{};
    model::HkFundCurrency currency{};
    std::optional<std::string> hkfcode{};
    std::optional<std::string> name{};
    std::optional<std::int64_t> foundDateEpochDay{};
    std::optional<model::HkFundSource> identitySource{};
    std::optional<std::int64_t> observedAtEpochMillis{};
    std::int64_t fetchedAtEpochMs = 0;
    bool isFresh = false;

    static constexpr std::string_view kTypeName = "LoadedCapability";
    static constexpr auto fields()
    {
        using common::required;
        using C = LoadedCapability;
        return lkx::common::FieldList{required("code", &C::code),
                                      required("identity", &C::identity),
                                      required("currency", &C::currency),
                                      required("hkfcode", &C::hkfcode),
                                      required("name", &C::name),
                                      required("foundDateEpochDay", &C::foundDateEpochDay),
                                      required("identitySource", &C::identitySource),
                                      required("observedAtEpochMillis", &C::observedAtEpochMillis),
                                      required("fetchedAtEpochMs", &C::fetchedAtEpochMs),
                                      required("isFresh", &C::isFresh)};
    }
    LKX_RECORD(LoadedCapability)
};

struct LoadedDirectory {
    std::vector<model::HkFundDirectoryEntry> entries{};
    std::int64_t fetchedAtEpochMs = 0;
    bool isFresh = false;

    static constexpr std::string_view kTypeName = "LoadedDirectory";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("entries", &LoadedDirectory::entries),
                                      required("fetchedAtEpochMs", &LoadedDirectory::fetchedAtEpochMs),
                                      required("isFresh", &LoadedDirectory::isFresh)};
    }
    LKX_RECORD(LoadedDirectory)
};

// What is known of Hong Kong mutual-recognition funds, on disk: one file per code
// ("hk-fund-capability/<code>.json") and one file for the whole directory. Loads report whether
// the content is at most 30 days old and delete files they cannot use; nothing is deleted for
// its age. Codes that do not look like codes name no file.
class HkFundCapabilityDiskCache {
  public:
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t CAPABILITY_TTL_MS = 2'592'000'000;
    static constexpr std::int32_t SCHEMA_VERSION = 1;
    static constexpr std::int32_t DIRECTORY_SCHEMA_VERSION = 1;
    static constexpr std::string_view kDirectoryKey = "hk-fund-directory.json";

    HkFundCapabilityDiskCache(infrastructure::FileStore& fileStore, Clock nowMs);

    std::optional<LoadedCapability> loadCapability(std::string_view code) const;
    bool saveCapability(std::string_view code, model::HkFundIdentityState identity, model::HkFundCurrency currency,
                        const std::optional<std::string>& hkfcode, const std::optional<std::string>& name,
                        std::optional<std::int64_t> foundDateEpochDay,
                        std::optional<model::HkFundSource> identitySource,
                        std::optional<std::int64_t> observedAtEpochMillis, std::int64_t fetchedAtEpochMs);
    void remove(std::string_view code);

    std::optional<LoadedDirectory> loadDirectory() const;
    // A non-finite NAV or change throws common::JsonEncodeError.
    bool saveDirectory(const std::vector<model::HkFundDirectoryEntry>& entries, std::int64_t fetchedAtEpochMs);

  private:
    infrastructure::FileStore& store_;
    Clock now_;
};

} // namespace lkx::marketdata::cache
