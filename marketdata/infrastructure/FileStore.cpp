#include "marketdata/infrastructure/FileStore.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lkx::marketdata::infrastructure {
namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool isAcceptableKey(std::string_view key)
{
    if (key.empty() || key.front() == '/' || key.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = key.find('/', start);
        const std::string_view part = key.substr(start, slash == std::string_view::npos ? key.npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

bool isSafeFileNamePart(std::string_view code)
{
    if (code.empty() || code.size() > 64)
        return false;
    auto alnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!alnum(code.front()))
        return false;
    for (char c : code)
        if (!alnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

DiskFileStore::DiskFileStore(std::filesystem::path root) : root_(std::move(root)) {}

namespace {

// The folders of a key and its file name, the key accepted already.
struct KeyParts {
    std::vector<std::string_view> folders;
    std::string_view name;
};

KeyParts partsOf(std::string_view key)
{
    KeyParts parts;
    std::size_t start = 0;
    for (std::size_t slash = key.find('/'); slash != std::string_view::npos; slash = key.find('/', start)) {
        parts.folders.push_back(key.substr(start, slash - start));
        start = slash + 1;
    }
    parts.name = key.substr(start);
    return parts;
}

// The folder holding the key's file, reached one component at a time without following a
// symbolic link (the root itself may be one: the user chose it), so nothing planted in the cache
// folder can lead a read or a write elsewhere. With `create`, missing folders are made.
Fd openFolderOf(const std::filesystem::path& root, const KeyParts& parts, bool create)
{
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
    }
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::string_view folder : parts.folders) {
        if (dir.get() < 0)
            return dir;
        const std::string name(folder);
        if (create && ::mkdirat(dir.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
            return Fd(-1);
        dir = Fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return dir;
}

std::string temporaryName(std::string_view name)
{
    thread_local std::mt19937_64 random(std::random_device{}());
    static constexpr char kHex[] = "0123456789abcdef";
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "." + string.
    std::string out = ".";
    out += name;
    out += ".tmp-";
    for (std::uint64_t bits = random(), i = 0; i < 16; ++i, bits >>= 4)
        out.push_back(kHex[bits & 15]);
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> DiskFileStore::read(std::string_view key) const
{
    if (!isAcceptableKey(key))
        return std::nullopt;
    const KeyParts parts = partsOf(key);
    const Fd dir = openFolderOf(root_, parts, false);
    if (dir.get() < 0)
        return std::nullopt;
    // No link is followed, and a FIFO or device opened without blocking is refused by its type.
    Fd fd(::openat(dir.get(), std::string(parts.name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

bool DiskFileStore::write(std::string_view key, std::span<const std::uint8_t> bytes)
{
    if (!isAcceptableKey(key))
        return false;
    const KeyParts parts = partsOf(key);
    const Fd dir = openFolderOf(root_, parts, true);
    if (dir.get() < 0)
        return false;
    const std::string name(parts.name);
    // Only a regular file is ever replaced: a link, folder or FIFO in its place stays as it is.
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        return false;

    std::string temp;
    Fd fd(-1);
    for (int attempt = 0; attempt < 16 && fd.get() < 0; ++attempt) {
        temp = temporaryName(name);
        fd = Fd(::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.get() < 0 && errno != EEXIST)
            return false;
    }
    if (fd.get() < 0)
        return false;
    const bool ok = writeAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0 &&
                    ::close(fd.release()) == 0 && ::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return false;
    }
    ::fsync(dir.get());
    return true;
}

void DiskFileStore::remove(std::string_view key)
{
    if (!isAcceptableKey(key))
        return;
    const KeyParts parts = partsOf(key);
    const Fd dir = openFolderOf(root_, parts, false);
    if (dir.get() >= 0)
        ::unlinkat(dir.get(), std::string(parts.name).c_str(), 0);
}

bool DiskFileStore::exists(std::string_view key) const
{
    if (!isAcceptableKey(key))
        return false;
    const KeyParts parts = partsOf(key);
    const Fd dir = openFolderOf(root_, parts, false);
    struct stat st {};
    return dir.get() >= 0 && ::fstatat(dir.get(), std::string(parts.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace lkx::marketdata::infrastructure
