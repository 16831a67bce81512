#include "marketdata/facade/MarketDataFacade.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace lkx::marketdata::facade {
namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FacadeConstruction, DefaultFacadeKeepsItsCachesInTheDataFolderAndTouchesNothing)
{
    const auto data =
        std::filesystem::temp_directory_path() / ("lkx-facade-home-" + std::to_string(std::random_device{}()));
    {
        ScopedEnv xdg("XDG_DATA_HOME", data.string());
        EXPECT_EQ(MarketDataFacade::defaultCacheFolder(), data / "Larkspur" / "MarketDataCache");
        MarketDataFacade facade;
        EXPECT_EQ(facade.apiVersion(), 22);
        EXPECT_FALSE(std::filesystem::exists(data));
        facade.close();
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(MarketDataFacade::defaultCacheFolder(),
                  std::filesystem::path("/home/someone/.local/share/Larkspur/MarketDataCache"));
    }
    {
        // A relative or missing folder is no folder: the facade then keeps nothing on disk.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", std::nullopt);
        EXPECT_FALSE(MarketDataFacade::defaultCacheFolder());
        MarketDataFacade facade;
        EXPECT_FALSE(facade.cachedFundDetail("000001"));
    }
}

} // namespace
} // namespace lkx::marketdata::facade
