#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lkx::ledger {

// The rule an invalid input broke, so that the user's text is chosen from data and never read back
// out of the machine message.
enum class InvalidInputRule : std::uint8_t {
    UNSPECIFIED,                    // only the code's general text applies
    REQUIRED,                       // field
    MUST_BE_POSITIVE,               // field
    MUST_NOT_BE_NEGATIVE,           // field
    NOT_NEGATIVE_WITH_DECIMALS,     // field, decimals
    TOO_MANY_DECIMALS,              // field, decimals
    MUST_BE_EMPTY_FOR_TYPE,         // field, other: the record type
    DRAFT_RESERVED_SHARES_NOT_ZERO, //
    BEFORE_CYCLE_OPENING,           //
    DAY_ORDER,                      // field relation other, e.g. orderDate > navDate
    NEW_CYCLE_ID_TAKEN,             //
    SOURCE_DRAFT_MISMATCH,          //
    NOT_FINITE,                     // field
    OUT_OF_RANGE,                   // field
    MALFORMED_RECORD,               // blank ids, unconfirmed shares
};

struct InvalidInputReason {
    InvalidInputRule rule = InvalidInputRule::UNSPECIFIED;
    std::string field{};
    std::string other{};
    int decimals = 0;
    char relation = 0; // '>' or '<', day order only

    static InvalidInputReason of(InvalidInputRule rule, std::string_view field = {}, int decimals = 0)
    {
        return {.rule = rule, .field = std::string(field), .decimals = decimals};
    }
    static InvalidInputReason emptyForType(std::string_view field, std::string_view type)
    {
        return {
            .rule = InvalidInputRule::MUST_BE_EMPTY_FOR_TYPE, .field = std::string(field), .other = std::string(type)};
    }
    static InvalidInputReason dayOrder(std::string_view first, char relation, std::string_view second)
    {
        return {.rule = InvalidInputRule::DAY_ORDER,
                .field = std::string(first),
                .other = std::string(second),
                .relation = relation};
    }

    friend bool operator==(const InvalidInputReason&, const InvalidInputReason&) = default;
};

// The single failure of the fund ledger's rules: a stable LEDGER_ code, a machine message and, for
// invalid input, the rule it broke. The user never sees the message; LedgerMessages turns code
// and reason into Chinese text. Equality looks at the code alone.
class LedgerError : public std::runtime_error {
  public:
    LedgerError(std::string code, std::string message);

    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    const InvalidInputReason& reason() const { return reason_; }
    // "LedgerError(<code>): <message>"
    std::string toString() const;

    friend bool operator==(const LedgerError& a, const LedgerError& b) { return a.code_ == b.code_; }

    static constexpr std::string_view kInvalidInput = "LEDGER_INVALID_INPUT";
    static constexpr std::string_view kOversold = "LEDGER_OVERSOLD";
    static constexpr std::string_view kDuplicateOperation = "LEDGER_DUPLICATE_OPERATION";
    static constexpr std::string_view kActiveCycleConflict = "LEDGER_ACTIVE_CYCLE_CONFLICT";
    static constexpr std::string_view kCycleClosed = "LEDGER_CYCLE_CLOSED";
    static constexpr std::string_view kCycleNotFound = "LEDGER_CYCLE_NOT_FOUND";
    static constexpr std::string_view kCrossCycle = "LEDGER_CROSS_CYCLE";
    static constexpr std::string_view kIllegalCorrection = "LEDGER_ILLEGAL_CORRECTION";
    static constexpr std::string_view kCorrectionReplayUnavailable = "LEDGER_CORRECTION_REPLAY_UNAVAILABLE";
    static constexpr std::string_view kUnknownCost = "LEDGER_UNKNOWN_COST";
    static constexpr std::string_view kCompleteOpeningViolation = "LEDGER_COMPLETE_OPENING_VIOLATION";
    static constexpr std::string_view kDraftConflict = "LEDGER_DRAFT_CONFLICT";
    static constexpr std::string_view kAccountMoveDenied = "LEDGER_ACCOUNT_MOVE_DENIED";
    static constexpr std::string_view kAccountDeleteDenied = "LEDGER_ACCOUNT_DELETE_DENIED";
    static constexpr std::string_view kDeleteDenied = "LEDGER_DELETE_DENIED";
    static constexpr std::string_view kVenueLockedByEvidence = "LEDGER_FUND_PRICING_VENUE_LOCKED_BY_EVIDENCE";
    static constexpr std::string_view kVenueLockedByRiPlan = "LEDGER_FUND_PRICING_VENUE_LOCKED_BY_RI_PLAN";
    static constexpr std::string_view kVenueRevisionConflict = "LEDGER_FUND_PRICING_VENUE_REVISION_CONFLICT";
    static constexpr std::string_view kReplayIncomplete = "LEDGER_REPLAY_INCOMPLETE";
    static constexpr std::string_view kReplayWindowExceeded = "LEDGER_REPLAY_WINDOW_EXCEEDED";
    static constexpr std::string_view kNotImplemented = "LEDGER_NOT_IMPLEMENTED";
    static constexpr std::string_view kCycleStartUnknown = "LEDGER_CYCLE_START_UNKNOWN";

    static LedgerError invalidInput(std::string detail, InvalidInputReason reason = {});
    static LedgerError oversold(std::string detail);
    static LedgerError duplicateOperation(const std::string& operationId);
    static LedgerError activeCycleConflict(std::string detail);
    static LedgerError cycleClosed(std::string detail);
    static LedgerError cycleNotFound(std::string detail);
    static LedgerError crossCycle(std::string detail);
    static LedgerError illegalCorrection(std::string detail);
    static LedgerError correctionReplayUnavailable(std::string detail);
    static LedgerError unknownCost(std::string detail);
    static LedgerError completeOpeningViolation(std::string detail);
    static LedgerError draftConflict(std::string detail);
    static LedgerError accountMoveDenied(std::string detail);
    static LedgerError accountDeleteDenied(std::string detail);
    static LedgerError deleteDenied(std::string detail);
    static LedgerError venueLockedByEvidence(const std::string& cycleId);
    static LedgerError venueLockedByRiPlan(const std::string& cycleId);
    // The cause's message, or "未知原因" when it has none.
    static LedgerError venueRevisionConflict(const std::exception* cause);
    static LedgerError replayIncomplete(std::string detail);
    static LedgerError replayWindowExceeded(std::string detail);
    static LedgerError notImplemented(std::string detail);
    static LedgerError cycleStartUnknown();

  private:
    std::string code_;
    std::string message_;
    InvalidInputReason reason_{};
};

} // namespace lkx::ledger

template <> struct std::hash<lkx::ledger::LedgerError> {
    std::size_t operator()(const lkx::ledger::LedgerError& e) const { return std::hash<std::string>{}(e.code()); }
};
