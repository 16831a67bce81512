#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace lkx::common {

class RegexError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RegexOptions {
    bool caseless = false;
    bool dotAll = false;
    bool multiline = false;
};

// One match: the whole match is group 0. Views point into the subject, which must outlive it.
class RegexMatch {
  public:
    RegexMatch(std::string_view subject, std::vector<std::size_t> offsets)
        : subject_(subject), offsets_(std::move(offsets))
    {
    }

    std::size_t groupCount() const { return offsets_.size() / 2; }
    bool matched(std::size_t group) const;
    // The group's text, or nothing when the group did not take part in the match.
    std::optional<std::string_view> group(std::size_t group) const;
    // The group's text, "" when it did not take part.
    std::string_view operator[](std::size_t g) const { return group(g).value_or(std::string_view()); }
    std::size_t begin(std::size_t group = 0) const { return offsets_.at(group * 2); }
    std::size_t end(std::size_t group = 0) const { return offsets_.at(group * 2 + 1); }

  private:
    std::string_view subject_;
    std::vector<std::size_t> offsets_;
};

// A compiled PCRE2 pattern (UTF-8, JIT-compiled when available). Matching never recurses on the
// machine stack, so long HTML pages are safe, and a subject with invalid UTF-8 simply has no
// match there. Immutable after construction and safe to share between threads.
class Regex {
  public:
    explicit Regex(std::string_view pattern, RegexOptions options = {});
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // First match at or after `start`.
    std::optional<RegexMatch> search(std::string_view subject, std::size_t start = 0) const;
    // Whether the whole subject matches; never for a subject that is not valid UTF-8.
    bool fullMatch(std::string_view subject) const;
    bool contains(std::string_view subject) const { return search(subject).has_value(); }
    // Every non-overlapping match, left to right.
    std::vector<RegexMatch> findAll(std::string_view subject) const;

    const std::string& pattern() const { return pattern_; }

  private:
    std::optional<RegexMatch> matchAt(std::string_view subject, std::size_t start, unsigned extraOptions) const;

    struct CodeDeleter {
        void operator()(pcre2_real_code_8* code) const;
    };
    std::string pattern_;
    std::unique_ptr<pcre2_real_code_8, CodeDeleter> code_;
};

} // namespace lkx::common
