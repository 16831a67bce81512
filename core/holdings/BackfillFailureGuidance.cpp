#include "core/holdings/BackfillFailureGuidance.h"

#include <array>

namespace lkx::holdings {

namespace {

using Action = BackfillFailureGuidance::Action;

struct Row {
    std::string_view code;
    Action action;
    std::string_view message;
};

constexpr std::string_view kGeneralMessage =
    "历史收益补算未完成，通常是网络或数据源临时波动；等下次自动补算，或稍后手动补算。";

// Table order decides between codes found in one free text.
constexpr std::array<Row, 19> kRows = {{
    {"NAV_RANGE_INCOMPLETE", Action::RETRY_LATER,
     "基金净值数据获取不完整（网络或数据源波动），等下次自动补算，或稍后手动补算。"},
    {"NAV_HISTORY_FETCH_FAILED", Action::RETRY_LATER, "基金历史净值获取失败（网络不可用），稍后会自动重试。"},
    {"NAV_HISTORY_INCOMPLETE", Action::RETRY_LATER, "基金历史净值暂不完整（数据源未提供全部日期），等下次自动补算。"},
    {"STOCK_PRICE_RANGE_INCOMPLETE", Action::RETRY_LATER,
     "股票行情数据获取不完整（网络或数据源波动），等下次自动补算，或稍后手动补算。"},
    {"BATCH_COMMIT_FAILED", Action::RETRY_LATER, "数据写入未完成，已保留原有数据；稍后会自动重试。"},
    {"BASIS_FINGERPRINT_STALE", Action::RETRY_LATER, "补算期间账本数据有更新，将按最新数据自动重算。"},
    {"FUND_EXCHANGE_SECID_UNRESOLVED", Action::RETRY_LATER,
     "有基金的类型或代码暂未识别（场内/场外），这部分历史收益暂时无法补算；其余持仓不受影响。"},
    {"LEGACY_LISTED_FUND_UNPROVABLE", Action::RETRY_LATER,
     "有基金较早的历史净值无法核实，已保留可证明的部分；当前持仓不受影响。"},
    {"SNAPSHOT_BACKFILL_FAILED", Action::RETRY_LATER, kGeneralMessage},
    {"UNKNOWN", Action::RETRY_LATER, kGeneralMessage},
    {"LEDGER_ERROR", Action::RETRY_LATER,
     "补算过程出现意外错误，已保留原有数据；等下次自动补算，若持续出现可在设置中导出备份后反馈。"},
    {"MIXED_ACCOUNT_UNSUPPORTED", Action::RETRY_LATER, "该账户历史数据按旧版方式记录，将在下次升级重算中自动处理。"},
    {"CYCLE_OVERLAP", Action::CALIBRATE_LEDGER, "账本周期数据异常（持有周期重叠），需校准后重试。"},
    {"CYCLE_MISSING_START_DATE", Action::CALIBRATE_LEDGER, "有持仓缺少起始日，补全起始日后会自动重算。"},
    {"CYCLE_MISSING_END_DATE", Action::CALIBRATE_LEDGER, "账本周期数据异常（缺少结束日），需校准后重试。"},
    {"FUND_POSITION_CYCLE_MISSING", Action::CALIBRATE_LEDGER,
     "账户持仓记录不完整（找不到有效持有周期），需校准后重试。"},
    {"LEDGER_CYCLE_NOT_FOUND", Action::CALIBRATE_LEDGER, "账本周期数据异常（找不到对应持有周期），需校准后重试。"},
    {"STOCK_INPUT_INVALID", Action::CALIBRATE_LEDGER,
     "账本数据异常（持仓成本或交易记录），请检查对应持仓的记录；修正后会自动重算。"},
    {"FUND_PRICING_VENUE_UNKNOWN", Action::SET_VENUE,
     "有基金的购买渠道尚未确认，暂时无法取到其历史净值；确认渠道后会自动补算。"},
}};

BackfillFailureGuidance::Guidance guidanceOf(const Row& row)
{
    return {std::string(row.message), row.action};
}

BackfillFailureGuidance::Guidance generalGuidance()
{
    return {std::string(kGeneralMessage), Action::RETRY_LATER};
}

// True when `code` occurs at `pos` only as part of a longer known code occurring there too.
bool insideLongerCode(std::string_view detail, std::string_view code, std::size_t pos)
{
    for (const auto& other : kRows) {
        if (other.code.size() <= code.size())
            continue;
        for (std::size_t offset = other.code.find(code); offset != std::string_view::npos;
             offset = other.code.find(code, offset + 1)) {
            if (offset <= pos && detail.substr(pos - offset, other.code.size()) == other.code)
                return true;
        }
    }
    return false;
}

bool occursOnItsOwn(std::string_view detail, std::string_view code)
{
    for (std::size_t pos = detail.find(code); pos != std::string_view::npos; pos = detail.find(code, pos + 1))
        if (!insideLongerCode(detail, code, pos))
            return true;
    return false;
}

} // namespace

const HistoricalSnapshotErrorCodes& HistoricalSnapshotErrorCodes::shared()
{
    static const HistoricalSnapshotErrorCodes instance;
    return instance;
}

const BackfillFailureGuidance& BackfillFailureGuidance::shared()
{
    static const BackfillFailureGuidance instance;
    return instance;
}

std::optional<BackfillFailureGuidance::Guidance>
BackfillFailureGuidance::guidance(const std::optional<std::string>& failureCode) const
{
    if (!failureCode || *failureCode == HistoricalSnapshotErrorCodes::TASK_CANCELLED)
        return std::nullopt;
    for (const auto& row : kRows)
        if (row.code == *failureCode)
            return guidanceOf(row);
    return generalGuidance();
}

std::optional<BackfillFailureGuidance::Guidance>
BackfillFailureGuidance::guidanceForDetail(const std::optional<std::string>& detail) const
{
    if (!detail)
        return std::nullopt;
    for (const auto& row : kRows)
        if (occursOnItsOwn(*detail, row.code))
            return guidanceOf(row);
    return generalGuidance();
}

} // namespace lkx::holdings
