#pragma once

#include "marketdata/cache/tests/TempFolder.h"
#include "marketdata/infrastructure/FileStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace lkx::marketdata::cache::testing {

// A disk store in a temp folder with helpers to plant and inspect raw files.
class DiskCacheTest : public ::testing::Test {
  protected:
    std::filesystem::path fileOf(const std::string& key) const { return folder_.path() / key; }
    bool fileExists(const std::string& key) const { return std::filesystem::exists(fileOf(key)); }
    std::string fileText(const std::string& key) const
    {
        std::ifstream in(fileOf(key));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeFile(const std::string& key, const std::string& text) const
    {
        std::filesystem::create_directories(fileOf(key).parent_path());
        std::ofstream out(fileOf(key));
        out << text;
    }

    TempFolder folder_;
    infrastructure::DiskFileStore disk_{folder_.path()};
    std::int64_t now_ = 1'700'000'000'000;
};

} // namespace lkx::marketdata::cache::testing
