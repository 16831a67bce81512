#include "marketdata/infrastructure/FileStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace lkx::marketdata::infrastructure {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(std::string_view s)
{
    return {s.begin(), s.end()};
}

class FileStoreTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        base_ = fs::temp_directory_path() / ("lkx-filestore-" + std::to_string(std::random_device{}()));
        fs::create_directories(base_);
        root_ = base_ / "data" / "MarketDataCache";
    }
    void TearDown() override { fs::remove_all(base_); }

    fs::path base_;
    fs::path root_;
};

TEST_F(FileStoreTest, WriteCreatesFoldersAndReadsBackAfterReopen)
{
    {
        DiskFileStore store(root_);
        EXPECT_FALSE(fs::exists(root_)) << "nothing is created before the first write";
        EXPECT_EQ(store.read("a/b/c.json"), std::nullopt);
        EXPECT_TRUE(store.write("a/b/c.json", bytesOf("{\"x\":1}")));
    }
    DiskFileStore reopened(root_);
    EXPECT_EQ(reopened.read("a/b/c.json"), bytesOf("{\"x\":1}"));
    EXPECT_TRUE(reopened.exists("a"));
    EXPECT_TRUE(reopened.exists("a/b/c.json"));
    EXPECT_EQ(reopened.read("a/b"), std::nullopt) << "a folder is not a readable file";
}

TEST_F(FileStoreTest, ReplacesWholeFilesAtomicallyAndLeavesNoTemporaries)
{
    DiskFileStore store(root_);
    ASSERT_TRUE(store.write("000001.json", bytesOf("a long first content")));
    ASSERT_TRUE(store.write("000001.json", bytesOf("short")));
    EXPECT_EQ(store.read("000001.json"), bytesOf("short"));
    ASSERT_TRUE(store.write("empty.json", {}));
    auto empty = store.read("empty.json");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST_F(FileStoreTest, AWriteThatCannotCompleteKeepsTheOldFile)
{
    DiskFileStore store(root_);
    ASSERT_TRUE(store.write("keep.json", bytesOf("old")));
    fs::create_directories(root_ / "dir.json");
    EXPECT_FALSE(store.write("dir.json", bytesOf("new")));
    fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
    const bool privileged = ::geteuid() == 0; // root ignores folder permissions
    if (!privileged) {
        EXPECT_FALSE(store.write("keep.json", bytesOf("new")));
    }
    fs::permissions(root_, fs::perms::owner_all);
    if (!privileged) {
        EXPECT_EQ(store.read("keep.json"), bytesOf("old"));
    }
}

TEST_F(FileStoreTest, RemoveAndExists)
{
    DiskFileStore store(root_);
    store.remove("never.json");
    EXPECT_FALSE(store.exists("never.json"));
    ASSERT_TRUE(store.write("x.json", bytesOf("1")));
    store.remove("x.json");
    EXPECT_FALSE(store.exists("x.json"));
    EXPECT_EQ(store.read("x.json"), std::nullopt);
}

TEST_F(FileStoreTest, KeysOutsideTheSandboxNameNoFile)
{
    DiskFileStore store(root_);
    ASSERT_TRUE(store.write("inside.json", bytesOf("in")));
    {
        std::ofstream outside(root_.parent_path() / "outside.json");
        outside << "secret";
    }
    const std::string badKeys[] = {"",
                                   "/etc/passwd",
                                   "../outside.json",
                                   "a/../../outside.json",
                                   "./inside.json",
                                   "a//b.json",
                                   "a/",
                                   std::string("in\0side.json", 11),
                                   ".",
                                   ".."};
    for (const auto& key : badKeys) {
        EXPECT_FALSE(isAcceptableKey(key)) << key;
        EXPECT_EQ(store.read(key), std::nullopt) << key;
        EXPECT_FALSE(store.exists(key)) << key;
        EXPECT_FALSE(store.write(key, bytesOf("x"))) << key;
        store.remove(key);
    }
    EXPECT_TRUE(fs::exists(root_.parent_path() / "outside.json"));
    EXPECT_EQ(store.read("inside.json"), bytesOf("in"));
    EXPECT_TRUE(isAcceptableKey("stock-daily-n/1.600000/2024.json"));
    EXPECT_TRUE(isAcceptableKey("..json"));
}

// Links planted in the cache folder once led reads and writes out of it, and a FIFO blocked a
// read for ever.
TEST_F(FileStoreTest, LinksAndSpecialFilesInTheFolderLeadNowhere)
{
    DiskFileStore store(root_);
    ASSERT_TRUE(store.write("inside.json", bytesOf("in")));
    const fs::path outside = base_ / "outside";
    fs::create_directories(outside);
    {
        std::ofstream secret(outside / "secret.json");
        secret << "secret";
    }
    fs::create_symlink(outside / "secret.json", root_ / "link.json");
    fs::create_directory_symlink(outside, root_ / "linked");
    ASSERT_EQ(::mkfifo((root_ / "fifo.json").c_str(), 0600), 0);

    for (const char* key : {"link.json", "linked/secret.json", "fifo.json"}) {
        EXPECT_EQ(store.read(key), std::nullopt) << key;
        EXPECT_FALSE(store.write(key, bytesOf("overwritten"))) << key;
    }
    EXPECT_FALSE(store.write("linked/new.json", bytesOf("x")));
    store.remove("linked/secret.json");
    std::ifstream secret(outside / "secret.json");
    std::string content((std::istreambuf_iterator<char>(secret)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "secret");
    EXPECT_FALSE(fs::exists(outside / "new.json"));
    EXPECT_TRUE(fs::is_symlink(root_ / "link.json"));
    EXPECT_TRUE(store.exists("link.json")) << "the link itself is there";
    EXPECT_FALSE(store.exists("linked/secret.json"));

    // A store whose root is itself a link (the user's choice of folder) works as before.
    fs::create_directory_symlink(root_, base_ / "root-link");
    DiskFileStore viaLink(base_ / "root-link");
    EXPECT_EQ(viaLink.read("inside.json"), bytesOf("in"));
    EXPECT_TRUE(viaLink.write("sub/x.json", bytesOf("x")));
    EXPECT_EQ(store.read("sub/x.json"), bytesOf("x"));
}

TEST(FileNames, CodesMustLookLikeCodes)
{
    for (const char* good : {"000001", "968001", "1.600000", "sh600000", "AU9999", "hk_00700"})
        EXPECT_TRUE(isSafeFileNamePart(good)) << good;
    for (const char* bad : {"", ".hidden", "..", "a/b", "a b", "中文", "-x", "a\\b"})
        EXPECT_FALSE(isSafeFileNamePart(bad)) << bad;
    EXPECT_FALSE(isSafeFileNamePart(std::string(65, '1')));
}

} // namespace
} // namespace lkx::marketdata::infrastructure
