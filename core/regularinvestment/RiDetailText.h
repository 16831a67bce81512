#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::regularinvestment {

// The wording of the plan list, the plan detail pane with its period rows and actions, the plan
// block of the fund page and the confirmation centre's order check of a plan's draft. Amounts,
// rates, days and codes arrive formatted; counts and period indices are written here.
struct RiDetailText {
    static constexpr std::string_view LIST_TITLE = "定投计划";
    static constexpr std::string_view CREATE_PLAN = "新建计划";
    static constexpr std::string_view EMPTY_TITLE = "还没有定投计划";
    static constexpr std::string_view EMPTY_DETAIL = "设定固定金额与扣款周期，到期会自动生成待确认记录";
    static constexpr std::string_view NEXT_PERIOD_DASH = "下一期 --";
    static constexpr std::string_view DETAIL_HEADER = "定投计划";
    static constexpr std::string_view DETAIL_LOADING = "正在加载…";
    static constexpr std::string_view DETAIL_NOT_FOUND = "计划不存在或已被删除";
    static constexpr std::string_view PERIOD_SECTION_EMPTY =
        "尚未生成任何期；到期后会自动出现在这里，并在确认中心等你确认。";
    static constexpr std::string_view SUMMARY_NEXT_PERIOD = "下一期";
    static constexpr std::string_view SUMMARY_CONFIRMED = "已确认";
    static constexpr std::string_view SUMMARY_INVESTED = "累计投入";
    static constexpr std::string_view OVERVIEW_SECTION = "计划概览";
    static constexpr std::string_view OVERVIEW_HINT = "配置、执行与费率来源";
    static constexpr std::string_view PENDING_SECTION = "待处理";
    static constexpr std::string_view BACKFILLING = "补记中…";
    static constexpr std::string_view BACKFILL_CONTINUE = "继续补记";
    static constexpr std::string_view UNTRACKED_DETAIL =
        "起始日早于「近 12 个月 / 近 60 期」的期默认不补建，也没有被静默丢弃。近 1 年内、只是被「近 60 "
        "期」上限挡掉的部分，可用「选择追溯起始日」补记进来；更早的期不会补建。";
    static constexpr std::string_view PICK_TRACKING_START = "选择追溯起始日";
    static constexpr std::string_view ROW_SHARES_LABEL = "确认份额 ";
    static constexpr std::string_view ROW_NAV_LABEL = " · 净值 ";
    static constexpr std::string_view ROW_CANCEL_REASON_LABEL = "取消原因：";
    static constexpr std::string_view ROW_NOTE_READY = "净值已到达，去确认中心核对下单日期后确认";
    static constexpr std::string_view ROW_NOTE_WAITING_NAV = "等待目标日官方净值";
    static constexpr std::string_view ROW_NOTE_PENDING_DRAFT = "尚未建立待确认记录，可点「继续补记」";
    static constexpr std::string_view ROW_NOTE_PAUSED = "计划暂停期间的期，不计入执行率";
    static constexpr std::string_view ROW_NOTE_TOO_OLD = "早于追溯上限，未纳入跟踪";
    static constexpr std::string_view AUTO_CONFIRM_CAPSULE = "免确认";
    static constexpr std::string_view AUTO_CONFIRM_SECTION = "免确认";
    static constexpr std::string_view AUTO_CONFIRM_HINT =
        "开启后，每期净值到达即按该期记录的下单日、时点和金额自动入账；需要核对时仍会留在确认中心";
    static constexpr std::string_view ACTION_SECTION = "计划操作";
    static constexpr std::string_view ACTION_EDIT = "编辑计划";
    static constexpr std::string_view ACTION_EDIT_CONFIG = "编辑配置";
    static constexpr std::string_view ACTION_PAUSE = "暂停计划";
    static constexpr std::string_view ACTION_RESUME = "恢复计划";
    static constexpr std::string_view ACTION_END = "终止计划";
    static constexpr std::string_view ACTION_DELETE = "删除计划";
    static constexpr std::string_view ACTION_MANAGE_MENU = "管理";
    static constexpr std::string_view NOTE_END = "不再生成新期；历史期与交易事实全部保留";
    static constexpr std::string_view NOTE_DELETE = "仅删除本机计划记录，不影响已产生的交易";
    static constexpr std::string_view DISABLED_ENDED_READONLY = "计划已终止，只能查看历史";
    static constexpr std::string_view DISABLED_ENDED = "计划已终止";
    static constexpr std::string_view DISABLED_DELETE_HAS_PERIODS = "已有期记录，只能终止不能删除";
    static constexpr std::string_view CONFIRM_PAUSE =
        "暂停后不再生成新的定投期，也不再发送提醒；\n已生成的期待恢复后继续补记。";
    static constexpr std::string_view CONFIRM_RESUME = "恢复后只生成恢复日之后的新期，\n暂停期间的期不会补建。";
    static constexpr std::string_view CONFIRM_END = "终止后计划只读，不再生成未来期；\n全部期记录与交易事实保留。";
    static constexpr std::string_view CONFIRM_DELETE = "删除后本机计划记录将被移除；\n已产生的交易记录不受影响。";
    static constexpr std::string_view CONFIRM_KEEP = "保留";
    static constexpr std::string_view BLOCK_TITLE = "定投计划";
    static constexpr std::string_view BLOCK_LOADING = "加载中…";
    static constexpr std::string_view BLOCK_NO_PLAN = "按固定金额与周期自动生成待确认记录，扣款仍在基金平台完成。";
    static constexpr std::string_view BLOCK_TYPE_REVIEW =
        "尚未设定投。基金类型暂时无法确认，创建后会标记为待复核，复核通过前不会生成新期。";
    static constexpr std::string_view BLOCK_TYPE_UNSUPPORTED = "货币、理财、封闭式与纯场内 ETF 暂不支持定投";
    static constexpr std::string_view BLOCK_SETUP = "设定投";
    static constexpr std::string_view BLOCK_VIEW_DETAIL = "查看计划详情";
    static constexpr std::string_view BLOCK_VIEW_LIST = "查看计划列表";
    static constexpr std::string_view BLOCK_CELL_NEXT_PERIOD = "下一期";
    static constexpr std::string_view BLOCK_CELL_EXECUTION_RATE = "执行率";
    static constexpr std::string_view BLOCK_CELL_INVESTED = "累计投入";
    static constexpr std::string_view CONFIRM_CHECK_TITLE = "下单核对";
    static constexpr std::string_view CONFIRM_CHECK_SUBTITLE =
        "定投记录里的日期是计划日期，不是交易事实；请按平台实际结果填写";
    static constexpr std::string_view CONFIRM_CHECK_FIELD_DATE = "实际下单日";
    static constexpr std::string_view CONFIRM_CHECK_UNVERIFIED = "待核对";
    static constexpr std::string_view CONFIRM_CHECK_BEFORE_1500 = "15:00 前";
    static constexpr std::string_view CONFIRM_CHECK_AFTER_1500 = "15:00 后";
    static constexpr std::string_view CONFIRM_CHECK_DONE_NOTE =
        "将按你核对的下单日与 15:00 时点重算正式定价日；若与预计定价日不同，旧参考净值会作废并重新等待。";
    static constexpr std::string_view CONFIRM_CHECK_PENDING_NOTE = "未核对前不能确认本期。";
    static constexpr std::string_view CONFIRM_BUTTON_HINT_VERIFY_FIRST = "先核对下单日";
    static constexpr std::string_view CANCEL_DIALOG_RI_NOTE =
        "取消后本期记为未执行，且不会自动重建——请选择取消原因，便于回看这一期为什么没扣。";
    static constexpr std::string_view ERROR_TITLE = "操作失败";
    static constexpr std::string_view OK = "好";
    static constexpr std::string_view CANCEL = "取消";
    static constexpr std::string_view TRACKING_START_TITLE = "追溯起始日";

    static std::string listCount(std::int32_t count);
    static std::string blockPlanCount(std::int32_t count);
    static std::string blockScheduleLine(std::string_view scheduleText, std::string_view amountText);
    static std::string amountWithUnit(std::string_view amountText);
    static std::string confirmedFraction(std::int32_t confirmed, std::int32_t due);
    static std::string dueComposition(std::string_view breakdownText);
    static std::string nextPeriodLine(std::string_view dayText, std::string_view countdownText);
    static std::string nextPeriodSchedule(std::string_view scheduleText);
    static std::string nextPeriodScheduleSuffix(std::string_view scheduleText);
    static std::string overdueSuffix(std::int32_t overdueCount);
    // Absent when both counts are 0.
    static std::optional<std::string> pendingDetail(std::int32_t awaitingConfirmCount, std::int32_t pendingDraftCount);
    static std::string periodSectionTitle(std::int32_t count);
    static std::string untrackedTitle(std::int32_t count);
    static std::string rowTitle(std::int64_t periodIndex, std::string_view amountText);
    // rowPlanDate and rowExpectedNavDate stand side by side, as do rowShares and rowNav.
    static std::string rowPlanDate(std::string_view dayText);
    static std::string rowExpectedNavDate(std::string_view dayText);
    static std::string rowShares(std::string_view sharesText);
    static std::string rowNav(std::string_view navText);
    static std::string rowCancelReason(std::string_view reasonText);
    static std::string ruleLine(std::string_view code, std::string_view scheduleText, std::string_view amountText);

    // The order day prefilled in the order check: the recorded one, else a NAV day that has come.
    static std::optional<std::int64_t> defaultActualOrderDay(std::optional<std::int64_t> orderDate,
                                                             std::optional<std::int64_t> navDate,
                                                             std::int64_t todayEpochDay);
    // Before 15:00 unless recorded otherwise.
    static bool defaultActualBefore1500(std::optional<bool> before1500);
};

} // namespace lkx::regularinvestment
