#include "core/holdingimport/HoldingImportDraft.h"

#include <gtest/gtest.h>

using namespace lkx::holdingimport;

namespace {

HoldingImportField value(std::string v)
{
    return {.value = std::move(v),
            .confidence = HoldingImportConfidence::REVIEW,
            .source = HoldingImportFieldSource::EXPLICIT_LABEL};
}

} // namespace

TEST(HoldingImportDraft, DefaultsAreMissingFieldsAndTheGenericProfile)
{
    const HoldingImportDraft d{.pageType = HoldingScreenshotPageType::UNSUPPORTED};
    for (const auto* f : {&d.assetName, &d.assetCode, &d.shares, &d.unitCost})
        EXPECT_EQ(*f, HoldingImportField::missing());
    EXPECT_EQ(d.profile, "generic");
    EXPECT_FALSE(d.canReview());
    EXPECT_EQ((HoldingImportField{std::nullopt, HoldingImportConfidence::MISSING, std::nullopt}),
              HoldingImportField::missing());
}

TEST(HoldingImportDraft, CanReviewNeedsADetailPagePositiveSharesAndAnIdentity)
{
    struct Case {
        const char* what;
        HoldingScreenshotPageType page;
        std::optional<std::string> shares;
        bool code;
        bool name;
        bool expected;
    };
    const auto detail = HoldingScreenshotPageType::SINGLE_HOLDING_DETAIL;
    const Case cases[] = {
        {"shares and code", detail, "100", true, false, true},
        {"name alone", detail, "100.50", false, true, true},
        {"zero shares", detail, "0", true, false, false},
        {"negative shares", detail, "-5", true, false, false},
        {"not a number", detail, "abc", true, false, false},
        {"no shares", detail, std::nullopt, true, true, false},
        {"no identity", detail, "100", false, false, false},
        {"list page", HoldingScreenshotPageType::HOLDING_LIST, "100", true, true, false},
    };
    for (const auto& c : cases) {
        HoldingImportDraft d{.pageType = c.page};
        if (c.shares)
            d.shares = value(*c.shares);
        if (c.code)
            d.assetCode = value("000001");
        if (c.name)
            d.assetName = value("示例基金");
        EXPECT_EQ(d.canReview(), c.expected) << c.what;
    }
}
