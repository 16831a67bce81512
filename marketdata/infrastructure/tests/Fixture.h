#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace lkx::marketdata::infrastructure::testing {

// A file of the test binary's tests/data folder, as raw bytes. A missing file throws, so a test
// never runs on an empty fixture by mistake.
inline std::string fixture(const std::string& relativePath)
{
    std::ifstream in(std::string(LKX_TEST_DATA_DIR) + "/" + relativePath, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + relativePath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace lkx::marketdata::infrastructure::testing
