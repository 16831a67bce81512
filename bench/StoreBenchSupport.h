#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace lkx::bench {

// The n-th id of a generated store, in the canonical UUID form.
inline std::string uuid(std::int64_t n)
{
    const std::string digits = std::to_string(n);
    return "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

// A new empty folder under the system's temporary folder.
inline std::filesystem::path freshFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "larkspur-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace lkx::bench
