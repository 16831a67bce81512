#include "marketdata/infrastructure/FileStore.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

void syncFolder(const std::filesystem::path& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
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

std::optional<std::vector<std::uint8_t>> DiskFileStore::read(std::string_view key) const
{
    if (!isAcceptableKey(key))
        return std::nullopt;
    const auto path = root_ / std::filesystem::path(std::string(key));
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
    const auto path = root_ / std::filesystem::path(std::string(key));
    const auto folder = path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    // Appended rather than "." + string: GCC 12 at -O3 reports a false -Wrestrict on the latter.
    std::string name = ".";
    name += path.filename().string();
    name += ".tmp-XXXXXX";
    std::string temp = (folder / name).string();
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return false;
    const bool ok = writeAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0 &&
                    ::close(fd.release()) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

void DiskFileStore::remove(std::string_view key)
{
    if (!isAcceptableKey(key))
        return;
    const auto path = root_ / std::filesystem::path(std::string(key));
    ::unlink(path.c_str());
}

bool DiskFileStore::exists(std::string_view key) const
{
    if (!isAcceptableKey(key))
        return false;
    const auto path = root_ / std::filesystem::path(std::string(key));
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace lkx::marketdata::infrastructure
