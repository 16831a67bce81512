#include "app/models/LedgerRebuildTaskDO.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"

#include <cctype>

namespace larkspur::models {

std::string LedgerRebuildTaskDO::makeDedupKey(std::string_view walletId, std::int64_t fromEpochDay,
                                              std::int64_t throughEpochDay, std::string_view basisFingerprint)
{
    std::string key = lkx::common::asciiLower(walletId);
    key += '|';
    key += lkx::common::formatInt(fromEpochDay);
    key += '|';
    key += lkx::common::formatInt(throughEpochDay);
    key += '|';
    key += basisFingerprint;
    return key;
}

} // namespace larkspur::models
