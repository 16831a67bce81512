#include "app/domain/HoldingValidator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using larkspur::domain::ValidationError;
namespace HV = larkspur::domain::HoldingValidator;

TEST(HoldingValidator, Quantity)
{
    const struct {
        std::optional<std::string_view> text;
        std::variant<double, ValidationError> expected;
    } cases[] = {
        {std::nullopt, ValidationError::emptyQuantity},
        {"   ", ValidationError::emptyQuantity},
        {"\u3000\t", ValidationError::emptyQuantity},
        {"0", ValidationError::invalidQuantity},
        {"-5", ValidationError::invalidQuantity},
        {"1,000", ValidationError::invalidQuantity},
        {"1000股", ValidationError::invalidQuantity},
        {"\n100", ValidationError::invalidQuantity},
        {"100\n", ValidationError::invalidQuantity},
        {"nan", ValidationError::invalidQuantity},
        {"0x10", ValidationError::invalidQuantity},
        {"++1", ValidationError::invalidQuantity},
        {"1000000000", ValidationError::quantityTooLarge},
        {"inf", ValidationError::quantityTooLarge},
        {"1e999", ValidationError::quantityTooLarge},
        {"999999999", 999999999.0},
        {"0.123456", 0.123456},
        {"+1e3", 1000.0},
        {"\t250", 250.0},
        {"\u3000250\u00a0", 250.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HV::validateQuantity(c.text), c.expected) << std::string(c.text.value_or("<none>"));
}

TEST(HoldingValidator, CostPrice)
{
    using Cost = std::variant<std::optional<double>, ValidationError>;
    const struct {
        std::optional<std::string_view> text;
        Cost expected;
    } cases[] = {
        {std::nullopt, std::optional<double>{}},
        {"", std::optional<double>{}},
        {" \t", std::optional<double>{}},
        {"1.23456", ValidationError::invalidCostPriceFormat},
        {"12.5a", ValidationError::invalidCostPriceFormat},
        {"0", ValidationError::invalidCostPriceFormat},
        {"-1", ValidationError::invalidCostPriceFormat},
        {"nan", ValidationError::invalidCostPriceFormat},
        {"100000", ValidationError::costPriceOutOfRange},
        {"5e-5", ValidationError::costPriceOutOfRange},
        {"1e-400", ValidationError::invalidCostPriceFormat},
        {"1.2345", std::optional<double>(1.2345)},
        {"99999.9999", std::optional<double>(99999.9999)},
        {"0.0001", std::optional<double>(0.0001)},
        {"\u30003.5", std::optional<double>(3.5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HV::validateCostPrice(c.text), c.expected) << std::string(c.text.value_or("<none>"));
}

TEST(HoldingValidator, Descriptions)
{
    EXPECT_EQ(description(ValidationError::emptyQuantity), "请输入持仓数量");
    EXPECT_EQ(description(ValidationError::invalidQuantity), "请输入有效的持仓数量");
    EXPECT_EQ(description(ValidationError::quantityTooLarge), "持仓数量过大");
    EXPECT_EQ(description(ValidationError::invalidCostPriceFormat), "请输入有效数字（最多4位小数）");
    EXPECT_EQ(description(ValidationError::costPriceOutOfRange), "成本价超出范围（0.0001 ~ 99999.9999）");
    EXPECT_EQ(description(ValidationError::missingWallet), "请选择所属账户");
}

} // namespace
