#include "core/ledger/stock/StockCycleIntervalResolver.h"

#include "core/common/Days.h"
#include "core/ledger/stock/StockFactOrder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace lkx::ledger::stock {

namespace {

using Resolver = StockCycleIntervalResolver;

constexpr double kTolerance = Resolver::kShareTolerance;

// What the resolver needs of one live fact, kept small so a wallet's facts stay in cache.
// The fact pointers all point into one input list, so their order is the input order.
struct Event {
    std::int64_t tradeDate = 0;
    std::int64_t sequence = 0;
    double delta = 0.0;
    const StockTransaction* fact = nullptr;
    bool buy = false;
};

Event eventOf(const StockTransaction& f)
{
    Event e{f.tradeDate, f.eventSequence, 0.0, &f, f.type == StockTransactionType::BUY};
    // A missing quantity moves nothing; a dividend never does.
    if (f.type == StockTransactionType::BUY)
        e.delta = f.quantity.value_or(0.0);
    else if (f.type == StockTransactionType::SELL)
        e.delta = -f.quantity.value_or(0.0);
    return e;
}

// Replay order: tradeDate, eventSequence, id; equal keys keep their input order.
void sortEvents(std::span<Event> events)
{
    const auto before = [](const Event& a, const Event& b) {
        if (a.tradeDate != b.tradeDate)
            return a.tradeDate < b.tradeDate;
        if (a.sequence != b.sequence)
            return a.sequence < b.sequence;
        if (a.fact->id != b.fact->id)
            return a.fact->id < b.fact->id;
        return std::less<>{}(a.fact, b.fact);
    };
    // Stores mostly hand facts over in ledger order already.
    if (!std::is_sorted(events.begin(), events.end(), before))
        std::sort(events.begin(), events.end(), before);
}

// Both take events already in replay order.
double terminalOf(const StockPositionCycle& cycle, std::span<const Event> ordered)
{
    double balance = cycle.openingShares;
    for (const auto& e : ordered)
        balance += e.delta;
    return balance;
}

std::optional<std::int64_t> clearingOf(const StockPositionCycle& cycle, std::span<const Event> ordered)
{
    double balance = cycle.openingShares;
    std::optional<std::int64_t> candidate;
    std::size_t i = 0;
    while (i < ordered.size()) {
        const std::int64_t day = ordered[i].tradeDate;
        const double before = balance;
        for (; i < ordered.size() && ordered[i].tradeDate == day; ++i)
            balance += ordered[i].delta;
        if (before > kTolerance && balance <= kTolerance)
            candidate = day;
    }
    return candidate;
}

std::vector<Event> orderedEvents(std::span<const StockTransaction> facts)
{
    std::vector<Event> events;
    events.reserve(facts.size());
    for (const auto& f : facts)
        if (!f.isDeleted())
            events.push_back(eventOf(f));
    sortEvents(events);
    return events;
}

struct Draft {
    const StockPositionCycle* cycle = nullptr;
    std::int64_t start = 0;
    StartKind startKind{};
    std::optional<std::int64_t> end;
};

Resolver::Failed failed(std::vector<std::string> ids, Issue issue)
{
    return Resolver::Failed{std::move(ids), issue};
}

struct Start {
    std::int64_t day;
    StartKind kind;
};

std::optional<Start> startOf(const StockPositionCycle& cycle, std::optional<std::int64_t> firstBuy)
{
    if (cycle.openingDate)
        return Start{*cycle.openingDate, StartKind::OPENING_DATE};
    switch (cycle.openingType) {
    case LedgerOpeningType::NONE:
        if (firstBuy)
            return Start{*firstBuy, StartKind::FIRST_BUY_DATE};
        return std::nullopt;
    case LedgerOpeningType::EXISTING_HOLDING:
    case LedgerOpeningType::MIGRATED:
        if (cycle.approximationStartEpochDay)
            return Start{*cycle.approximationStartEpochDay, StartKind::APPROXIMATION_ANCHOR};
        return std::nullopt;
    case LedgerOpeningType::CALIBRATED:
        // A calibrated successor starts on the market day it was entered, never on its anchor.
        if (cycle.openedAt > 0)
            return Start{common::chinaEpochDay(cycle.openedAt), StartKind::CALIBRATION_DAY};
        return std::nullopt;
    }
    return std::nullopt;
}

// What the resolver needs of one cycle's live facts.
struct FactSummary {
    std::optional<std::int64_t> firstBuy;
    std::optional<std::int64_t> clearing;
    double terminalShares = 0.0;
};

// Own end day: nothing for an open cycle, an issue when a closed cycle has none.
std::variant<std::optional<std::int64_t>, Issue> ownEndOf(const StockPositionCycle& cycle, const FactSummary& facts)
{
    if (!cycle.closeReason)
        return std::optional<std::int64_t>{};
    switch (*cycle.closeReason) {
    case LedgerCloseReason::CLEARED:
        if (facts.clearing)
            return std::optional<std::int64_t>{facts.clearing};
        return facts.terminalShares > kTolerance ? Issue::POSITIVE_SHARES_AFTER_CLEAR : Issue::MISSING_END_DATE;
    case LedgerCloseReason::CALIBRATED:
    case LedgerCloseReason::MANUAL:
        if (cycle.closedAt)
            return std::optional<std::int64_t>{common::chinaEpochDay(*cycle.closedAt)};
        return Issue::MISSING_END_DATE;
    }
    return Issue::MISSING_END_DATE;
}

EndKind endKindOf(const Draft& d)
{
    if (!d.end || !d.cycle->closeReason)
        return EndKind::OPEN;
    switch (*d.cycle->closeReason) {
    case LedgerCloseReason::MANUAL:
        return EndKind::MANUAL_APPROX_END;
    case LedgerCloseReason::CALIBRATED:
        return EndKind::CALIBRATION_CUTOFF;
    case LedgerCloseReason::CLEARED:
        return EndKind::CLEARED_SELL_DATE;
    }
    return EndKind::OPEN;
}

// Cycle id -> slot: a small open-addressing table, since every fact of the wallet is looked up.
// Ids are UUID text, so the first and last eight bytes are enough to spread them; shorter ids
// are hashed whole. Equal hashes are still confirmed by comparing the ids.
class CycleSlots {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    explicit CycleSlots(const std::vector<const StockPositionCycle*>& cycles)
    {
        std::size_t capacity = 16;
        while (capacity < cycles.size() * 2)
            capacity *= 2;
        entries_.assign(capacity, Entry{});
        mask_ = capacity - 1;
        for (const auto* c : cycles)
            if (find(c->id) == kNone)
                insert(c->id);
    }

    std::size_t size() const { return size_; }

    std::uint32_t find(std::string_view id) const
    {
        const std::uint64_t h = hashOf(id);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            if (e.slot == kNone)
                return kNone;
            if (e.hash == h && e.id == id)
                return e.slot;
        }
    }

  private:
    struct Entry {
        std::uint64_t hash = 0;
        std::string_view id;
        std::uint32_t slot = kNone;
    };

    void insert(std::string_view id)
    {
        const std::uint64_t h = hashOf(id);
        std::size_t i = h & mask_;
        while (entries_[i].slot != kNone)
            i = (i + 1) & mask_;
        entries_[i] = Entry{h, id, static_cast<std::uint32_t>(size_++)};
    }

    static std::uint64_t hashOf(std::string_view id)
    {
        std::uint64_t h = 0xcbf29ce484222325ULL ^ id.size();
        if (id.size() >= 16) {
            std::uint64_t head = 0;
            std::uint64_t tail = 0;
            std::memcpy(&head, id.data(), 8);
            std::memcpy(&tail, id.data() + id.size() - 8, 8);
            h ^= head * 0x9e3779b97f4a7c15ULL;
            h ^= (tail + (h << 6) + (h >> 2)) * 0xc2b2ae3d27d4eb4fULL;
        } else {
            for (unsigned char c : id)
                h = (h ^ c) * 0x100000001b3ULL;
        }
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return h;
    }

    std::vector<Entry> entries_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// The live facts of each kept cycle, summarised in one pass over the wallet's facts. Facts
// usually come in ledger order within each cycle, so the clearing day and the share balance are
// replayed as the facts stream by; a cycle whose facts come out of order (or an id that two
// cycles share) has its facts gathered and sorted in a second pass instead.
class CycleReplays {
  public:
    CycleReplays(const std::vector<const StockPositionCycle*>& cycles, std::span<const StockTransaction> facts)
        : slots_(cycles), replays_(slots_.size())
    {
        bool gather = false;
        for (const auto* c : cycles) {
            Replay& r = replays_[slots_.find(c->id)];
            if (r.cycle) {
                r.streamed = false;
                gather = true;
            } else {
                r.cycle = c;
                r.balance = c->openingShares;
            }
        }
        forEachLive(facts, [&](const StockTransaction& f, Replay& r) {
            if (f.type == StockTransactionType::BUY && (!r.firstBuy || f.tradeDate < *r.firstBuy))
                r.firstBuy = f.tradeDate;
            if (!r.streamed)
                return;
            if (r.last && StockFactOrder::before(f, *r.last)) {
                r.streamed = false;
                gather = true;
                return;
            }
            r.last = &f;
            if (!r.dayOpen || f.tradeDate != r.day) {
                closeDay(r);
                r.day = f.tradeDate;
                r.before = r.balance;
                r.dayOpen = true;
            }
            r.balance += eventOf(f).delta;
        });
        for (auto& r : replays_)
            if (r.streamed)
                closeDay(r);
        if (!gather)
            return;
        forEachLive(facts, [](const StockTransaction& f, Replay& r) {
            if (!r.streamed)
                r.events.push_back(eventOf(f));
        });
        for (auto& r : replays_)
            sortEvents(r.events);
    }

    FactSummary of(const StockPositionCycle& cycle) const
    {
        const Replay& r = replays_[slots_.find(cycle.id)];
        if (r.streamed)
            return FactSummary{r.firstBuy, r.clearing, r.balance};
        return FactSummary{r.firstBuy, clearingOf(cycle, r.events), terminalOf(cycle, r.events)};
    }

  private:
    struct Replay {
        const StockPositionCycle* cycle = nullptr;
        std::optional<std::int64_t> firstBuy;
        bool streamed = true;
        const StockTransaction* last = nullptr;
        double balance = 0.0;
        bool dayOpen = false;
        std::int64_t day = 0;
        double before = 0.0;
        std::optional<std::int64_t> clearing;
        std::vector<Event> events;
    };

    // The balance is judged at the end of each trade day.
    static void closeDay(Replay& r)
    {
        if (r.dayOpen && r.before > kTolerance && r.balance <= kTolerance)
            r.clearing = r.day;
    }

    template <class Visit> void forEachLive(std::span<const StockTransaction> facts, Visit&& visit)
    {
        std::string_view lastId;
        std::uint32_t lastSlot = CycleSlots::kNone;
        for (const auto& f : facts) {
            // Facts often come grouped by cycle: skip the lookup when the id repeats.
            if (lastSlot == CycleSlots::kNone || f.positionCycleId != lastId) {
                lastSlot = slots_.find(f.positionCycleId);
                lastId = f.positionCycleId;
            }
            if (lastSlot != CycleSlots::kNone && !f.isDeleted())
                visit(f, replays_[lastSlot]);
        }
    }

    CycleSlots slots_;
    std::vector<Replay> replays_;
};

void resolveSecurity(std::string_view walletId, std::string_view secid,
                     const std::vector<const StockPositionCycle*>& group, const CycleReplays& replays,
                     std::vector<Resolver::Outcome>& out)
{
    std::vector<Draft> drafts;
    drafts.reserve(group.size());
    for (const auto* cycle : group) {
        const FactSummary facts = replays.of(*cycle);
        const auto start = startOf(*cycle, facts.firstBuy);
        if (!start) {
            out.emplace_back(failed({cycle->id}, Issue::MISSING_START_DATE));
            return;
        }
        auto end = ownEndOf(*cycle, facts);
        if (const auto* issue = std::get_if<Issue>(&end)) {
            out.emplace_back(failed({cycle->id}, *issue));
            return;
        }
        drafts.push_back(Draft{cycle, start->day, start->kind, std::get<std::optional<std::int64_t>>(end)});
    }

    std::vector<std::string> openIds;
    for (const auto& d : drafts)
        if (!d.end)
            openIds.push_back(d.cycle->id);
    if (openIds.size() >= 2) {
        out.emplace_back(failed(std::move(openIds), Issue::CYCLE_OVERLAP));
        return;
    }

    std::stable_sort(drafts.begin(), drafts.end(), [](const Draft& a, const Draft& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.cycle->openedAt != b.cycle->openedAt)
            return a.cycle->openedAt < b.cycle->openedAt;
        return a.cycle->id < b.cycle->id;
    });

    // A calibration ends the old cycle on the day before its calibrated successor starts.
    for (std::size_t i = 0; i + 1 < drafts.size(); ++i) {
        Draft& d = drafts[i];
        const Draft& next = drafts[i + 1];
        if (d.cycle->closeReason == LedgerCloseReason::CALIBRATED && d.end &&
            next.cycle->openingType == LedgerOpeningType::CALIBRATED && *d.end == next.start)
            d.end = *d.end - 1;
    }

    std::vector<Resolver::Outcome> resolved;
    resolved.reserve(drafts.size());
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        const Draft& d = drafts[i];
        if (i > 0) {
            // An open cycle runs to the present, so any cycle sorted after it overlaps it.
            const Draft& prev = drafts[i - 1];
            if (!prev.end || d.start <= *prev.end) {
                out.emplace_back(failed({prev.cycle->id, d.cycle->id}, Issue::CYCLE_OVERLAP));
                return;
            }
        }
        resolved.emplace_back(Resolver::Resolved{CycleInterval{d.cycle->id, std::string(walletId), std::string(secid),
                                                               d.start, d.end, d.startKind, endKindOf(d)}});
    }
    for (auto& o : resolved)
        out.push_back(std::move(o));
}

} // namespace

std::vector<Resolver::Outcome> StockCycleIntervalResolver::resolveWallet(std::string_view walletId,
                                                                         std::span<const StockPositionCycle> cycles,
                                                                         std::span<const StockTransaction> facts)
{
    std::vector<const StockPositionCycle*> kept;
    for (const auto& c : cycles)
        if (c.walletId == walletId && !c.isDeleted())
            kept.push_back(&c);
    if (kept.empty())
        return {};

    // One pass over the facts: each live fact goes to the kept cycle it names, in input order.
    const CycleReplays replays(kept, facts);

    std::vector<std::pair<std::string_view, std::vector<const StockPositionCycle*>>> groups;
    std::unordered_map<std::string_view, std::size_t> groupIndex;
    for (const auto* c : kept) {
        const auto [it, inserted] = groupIndex.try_emplace(c->secid, groups.size());
        if (inserted)
            groups.emplace_back(c->secid, std::vector<const StockPositionCycle*>{});
        groups[it->second].second.push_back(c);
    }

    std::vector<Outcome> out;
    out.reserve(kept.size());
    for (const auto& [secid, group] : groups)
        resolveSecurity(walletId, secid, group, replays, out);
    return out;
}

std::optional<std::int64_t> StockCycleIntervalResolver::clearingEpochDay(const StockPositionCycle& cycle,
                                                                         std::span<const StockTransaction> cycleFacts)
{
    return clearingOf(cycle, orderedEvents(cycleFacts));
}

double StockCycleIntervalResolver::terminalShares(const StockPositionCycle& cycle,
                                                  std::span<const StockTransaction> cycleFacts)
{
    return terminalOf(cycle, orderedEvents(cycleFacts));
}

} // namespace lkx::ledger::stock
