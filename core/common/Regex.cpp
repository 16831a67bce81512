#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/common/Regex.h"

#include <pcre2.h>

namespace lkx::common {

bool RegexMatch::matched(std::size_t g) const
{
    return g < groupCount() && offsets_[g * 2] != PCRE2_UNSET;
}

std::optional<std::string_view> RegexMatch::group(std::size_t g) const
{
    if (!matched(g))
        return std::nullopt;
    return subject_.substr(offsets_[g * 2], offsets_[g * 2 + 1] - offsets_[g * 2]);
}

void Regex::CodeDeleter::operator()(pcre2_real_code_8* code) const
{
    pcre2_code_free(code);
}

Regex::Regex(std::string_view pattern, RegexOptions options) : pattern_(pattern)
{
    std::uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (options.caseless)
        flags |= PCRE2_CASELESS;
    if (options.dotAll)
        flags |= PCRE2_DOTALL;
    if (options.multiline)
        flags |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                                     &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error, buffer, sizeof buffer);
        throw RegexError("invalid regular expression at " + std::to_string(errorOffset) + ": " +
                         reinterpret_cast<const char*>(buffer));
    }
    code_.reset(code);
    // Without JIT support the interpreter is used; both give the same matches.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<RegexMatch> Regex::matchAt(std::string_view subject, std::size_t start, unsigned extraOptions) const
{
    if (start > subject.size())
        return std::nullopt;
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
        pcre2_match_data_create_from_pattern(code_.get(), nullptr), pcre2_match_data_free);
    if (!data)
        throw std::bad_alloc();
    int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, extraOptions,
                         data.get(), nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The interpreter keeps its backtracking state on the heap, so it copes with what
        // overflows the JIT's small stack.
        rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                         extraOptions | PCRE2_NO_JIT, data.get(), nullptr);
    }
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc < 0) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(rc, buffer, sizeof buffer);
        throw RegexError(std::string("regular expression match failed: ") + reinterpret_cast<const char*>(buffer));
    }
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    std::vector<std::size_t> offsets(ov, ov + pairs * 2);
    // Groups beyond the highest one that matched are unset.
    for (std::size_t i = static_cast<std::size_t>(rc) * 2; i < offsets.size(); ++i)
        offsets[i] = PCRE2_UNSET;
    return RegexMatch(subject, std::move(offsets));
}

std::optional<RegexMatch> Regex::search(std::string_view subject, std::size_t start) const
{
    return matchAt(subject, start, 0);
}

bool Regex::fullMatch(std::string_view subject) const
{
    // With invalid UTF-8 the anchors hold at the edges of each valid stretch, so a match framed
    // by invalid bytes is anchored too. A match never contains invalid bytes: only one that spans
    // the whole subject counts, and a subject that is not valid UTF-8 never matches whole.
    auto m = matchAt(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
    return m && m->begin() == 0 && m->end() == subject.size();
}

std::vector<RegexMatch> Regex::findAll(std::string_view subject) const
{
    std::vector<RegexMatch> out;
    std::size_t pos = 0;
    while (pos <= subject.size()) {
        auto m = matchAt(subject, pos, 0);
        if (!m)
            break;
        std::size_t next = m->end();
        if (next == m->begin()) {
            // An empty match: step over one whole UTF-8 character.
            next = m->begin() + 1;
            while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80)
                ++next;
        }
        out.push_back(std::move(*m));
        pos = next;
    }
    return out;
}

} // namespace lkx::common
