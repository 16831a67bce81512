// A dividend file may have been damaged or written by another version: loading arbitrary bytes
// gives the records or nothing (and then removes the file), and what loads saves and loads again
// unchanged.
#include "core/common/Json.h"
#include "marketdata/funddividend/FundDividendDiskCache.h"
#include "marketdata/infrastructure/FileStore.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

class MemoryStore final : public lkx::marketdata::infrastructure::FileStore {
  public:
    std::optional<std::vector<std::uint8_t>> read(std::string_view key) const override
    {
        auto it = files.find(std::string(key));
        return it == files.end() ? std::nullopt : std::optional(it->second);
    }
    bool write(std::string_view key, std::span<const std::uint8_t> bytes) override
    {
        files[std::string(key)] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        return true;
    }
    void remove(std::string_view key) override { files.erase(std::string(key)); }
    bool exists(std::string_view key) const override { return files.count(std::string(key)) > 0; }

    std::map<std::string, std::vector<std::uint8_t>> files;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata::funddividend;
    MemoryStore store;
    store.files["funddiv/005827.json"] = std::vector<std::uint8_t>(data, data + size);
    FundDividendDiskCache disk(store, [] { return std::int64_t{1'700'000'000'000}; });
    const auto loaded = disk.load("005827");
    if (!loaded) {
        if (store.exists("funddiv/005827.json"))
            std::abort();
        return 0;
    }
    try {
        disk.save("005827", loaded->records, loaded->fetchedAtEpochMs);
    } catch (const lkx::common::JsonEncodeError&) {
        return 0; // text that is not UTF-8 cannot be written back
    }
    const auto again = disk.load("005827");
    if (!again || !(again->records == loaded->records) || again->fetchedAtEpochMs != loaded->fetchedAtEpochMs)
        std::abort();
    return 0;
}
