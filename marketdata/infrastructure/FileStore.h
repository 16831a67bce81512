#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lkx::marketdata::infrastructure {

// Whole-file storage under relative keys ("000001.json", "stock-daily-n/1.600000/2024.json").
// Failures are quiet: a read that cannot be done is absent, a failed write leaves the old file.
class FileStore {
  public:
    virtual ~FileStore() = default;
    virtual std::optional<std::vector<std::uint8_t>> read(std::string_view key) const = 0;
    // True when the file now holds exactly these bytes.
    virtual bool write(std::string_view key, std::span<const std::uint8_t> bytes) = 0;
    virtual void remove(std::string_view key) = 0;
    // Whether a file or folder exists at the key.
    virtual bool exists(std::string_view key) const = 0;
};

// A key names a file only when it is not empty, not absolute, has no NUL and no component that
// is empty, "." or "..": no key can reach outside the store's root.
bool isAcceptableKey(std::string_view key);

// Codes that become file names must look like codes: 1 to 64 letters, digits, ".", "_" or "-",
// starting with a letter or digit.
bool isSafeFileNamePart(std::string_view code);

// The store on the local disk, rooted in the folder given (created on the first write).
// Writes go to a temporary file in the same folder, are synced to disk and then renamed over
// the target, so a reader sees the old or the complete new content, never a mixture.
class DiskFileStore final : public FileStore {
  public:
    // The folder of the market-data caches inside the app's data folder.
    static constexpr std::string_view kCacheFolderName = "MarketDataCache";
    static std::filesystem::path cacheRootIn(const std::filesystem::path& dataFolder)
    {
        return dataFolder / kCacheFolderName;
    }

    explicit DiskFileStore(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    std::optional<std::vector<std::uint8_t>> read(std::string_view key) const override;
    bool write(std::string_view key, std::span<const std::uint8_t> bytes) override;
    void remove(std::string_view key) override;
    bool exists(std::string_view key) const override;

  private:
    std::filesystem::path root_;
};

} // namespace lkx::marketdata::infrastructure
