// Range files are read back from a folder anything may have written to: a file either reads as a
// record or is refused, and a record that reads writes back to a text that reads as the same record.
#include "marketdata/repository/dailyhistory/DailyRangeDiskV1.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

using lkx::marketdata::repository::dailyhistory::DailyRangeDiskV1;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DailyRangeDiskV1 record;
    try {
        record = DailyRangeDiskV1::fromJsonText(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    try {
        (void)record.toResult();
    } catch (const std::logic_error&) {
    }
    std::string written;
    try {
        written = record.toJsonText();
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!(DailyRangeDiskV1::fromJsonText(written) == record))
        std::abort();
    return 0;
}
