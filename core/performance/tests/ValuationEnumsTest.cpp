#include "core/performance/ValuationEnums.h"

#include <gtest/gtest.h>

using namespace lkx::performance;
using lkx::common::enumFromName;
using lkx::common::enumName;
using lkx::common::enumValues;

TEST(ValuationEnums, EntriesTravelByNameInDeclarationOrder)
{
    const auto bases = enumValues<ReferenceBasis>();
    ASSERT_EQ(bases.size(), 5u);
    EXPECT_EQ(enumName(bases[0]), "EASTMONEY_STATIC_ESTIMATE");
    EXPECT_EQ(enumName(bases[1]), "LINKED_ETF");
    EXPECT_EQ(enumName(bases[2]), "LINKED_INDEX");
    EXPECT_EQ(enumName(bases[3]), "LINKED_COMMODITY");
    EXPECT_EQ(enumName(bases[4]), "FOREIGN_INDEX");

    EXPECT_EQ(enumValues<ValuationFetchState>(),
              (std::array{ValuationFetchState::FRESH, ValuationFetchState::STALE_CACHE,
                          ValuationFetchState::FAILED_NO_CACHE}));
    EXPECT_EQ(enumFromName<ValuationFetchState>("STALE_CACHE"), ValuationFetchState::STALE_CACHE);
    EXPECT_FALSE(enumFromName<ValuationFetchState>("stale_cache"));
    EXPECT_FALSE(enumFromName<ReferenceBasis>("LINKED_FUND"));
}
