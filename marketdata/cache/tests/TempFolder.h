#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace lkx::marketdata::cache::testing {

// A fresh folder under the system temp folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder()
        : path_(std::filesystem::temp_directory_path() / ("lkx-cache-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace lkx::marketdata::cache::testing
