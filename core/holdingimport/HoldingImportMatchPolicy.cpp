#include "core/holdingimport/HoldingImportMatchPolicy.h"

#include "core/holdingimport/HoldingScreenshotNormalizer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

namespace lkx::holdingimport {

namespace {

using Candidates = std::vector<const HoldingImportAssetCandidate*>;

std::vector<std::string> idsOf(const Candidates& list)
{
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto* c : list)
        out.push_back(c->id);
    return out;
}

bool containsId(const Candidates& list, const std::string& id)
{
    return std::any_of(list.begin(), list.end(), [&](const auto* c) { return c->id == id; });
}

HoldingImportMatchDecision decision(HoldingImportMatchType type, HoldingImportMatchReason reason,
                                    std::optional<std::string> selected, std::vector<std::string> ids)
{
    return {.type = type, .reason = reason, .selectedId = std::move(selected), .candidateIds = std::move(ids)};
}

} // namespace

std::string HoldingImportMatchPolicy::normalizeCandidateCode(std::string_view code)
{
    const auto point = code.rfind('.');
    if (point != std::string_view::npos)
        code.remove_prefix(point + 1);

    std::string digits;
    std::size_t count = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(code.data());
    const auto length = static_cast<std::int32_t>(code.size());
    std::int32_t pos = 0;
    while (pos < length) {
        const std::int32_t start = pos;
        UChar32 c = 0;
        U8_NEXT(bytes, pos, length, c);
        if (c >= 0 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            digits.append(code.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(pos - start)));
            ++count;
        }
    }
    if (count < 6)
        digits.insert(0, 6 - count, '0');
    return digits;
}

HoldingImportMatchDecision HoldingImportMatchPolicy::decide(const HoldingImportDraft& draft,
                                                            const std::vector<HoldingImportAssetCandidate>& candidates)
{
    using Type = HoldingImportMatchType;
    using Reason = HoldingImportMatchReason;

    Candidates eligible;
    std::set<std::string> seen;
    for (const auto& candidate : candidates) {
        if (candidate.kind == HoldingImportAssetKind::INDEX)
            continue;
        if (seen.insert(candidate.id).second)
            eligible.push_back(&candidate);
    }

    std::optional<std::string> draftCode;
    if (draft.assetCode.value)
        draftCode = normalizeCandidateCode(*draft.assetCode.value);
    std::optional<std::string> draftName;
    if (draft.assetName.value) {
        auto identity = HoldingScreenshotNormalizer::identityName(*draft.assetName.value);
        if (!identity.empty())
            draftName = std::move(identity);
    }
    if (!draftCode && !draftName)
        return decision(Type::NO_MATCH, Reason::NO_IDENTITY, std::nullopt, {});

    Candidates codeMatches;
    Candidates nameMatches;
    for (const auto* candidate : eligible) {
        if (draftCode && normalizeCandidateCode(candidate->code) == *draftCode)
            codeMatches.push_back(candidate);
        if (draftName && HoldingScreenshotNormalizer::identityName(candidate->name) == *draftName)
            nameMatches.push_back(candidate);
    }

    if (codeMatches.size() == 1) {
        const auto& id = codeMatches.front()->id;
        if (nameMatches.empty() || containsId(nameMatches, id))
            return decision(Type::UNIQUE, Reason::CODE_EXACT, id, {id});
        std::vector<std::string> ids{id};
        for (const auto* c : nameMatches)
            if (std::find(ids.begin(), ids.end(), c->id) == ids.end())
                ids.push_back(c->id);
        return decision(Type::CONFLICT, Reason::CODE_NAME_CONFLICT, std::nullopt, std::move(ids));
    }
    if (codeMatches.size() >= 2)
        return decision(Type::NEEDS_SELECTION, Reason::MULTIPLE_CODE_MATCHES, std::nullopt, idsOf(codeMatches));
    if (nameMatches.size() == 1)
        return decision(Type::UNIQUE, Reason::NAME_EXACT, nameMatches.front()->id, {nameMatches.front()->id});
    if (nameMatches.size() >= 2)
        return decision(Type::NEEDS_SELECTION, Reason::MULTIPLE_NAME_MATCHES, std::nullopt, idsOf(nameMatches));
    return decision(Type::NO_MATCH, Reason::NO_CANDIDATE, std::nullopt, idsOf(eligible));
}

} // namespace lkx::holdingimport
