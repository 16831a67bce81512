#include "core/common/Json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace lkx::common {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The sign of a JSON number token beyond the range of a double (+1 or -1), or 0 for any other
// token, including one too small (that reads as zero) and one that is not a JSON number at all.
int overflowSign(std::string_view token)
{
    std::size_t i = 0;
    const bool negative = i < token.size() && token[i] == '-';
    if (negative)
        ++i;
    // Grammar: int frac? exp?, with int = 0 | [1-9][0-9]*.
    const std::size_t intStart = i;
    while (i < token.size() && isDigit(token[i]))
        ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && token[intStart] == '0'))
        return 0;
    std::size_t fracStart = i, fracDigits = 0;
    if (i < token.size() && token[i] == '.') {
        fracStart = ++i;
        while (i < token.size() && isDigit(token[i]))
            ++i;
        fracDigits = i - fracStart;
        if (fracDigits == 0)
            return 0;
    }
    std::int64_t exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            expNegative = token[i++] == '-';
        const std::size_t expStart = i;
        while (i < token.size() && isDigit(token[i])) {
            // Saturates: any exponent past a million is as good as infinite.
            if (exponent < 1'000'000)
                exponent = exponent * 10 + (token[i] - '0');
            ++i;
        }
        if (i == expStart)
            return 0;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != token.size())
        return 0;

    double value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc::result_out_of_range)
        return 0;
    // Out of range either way: too large when the first significant digit stands at or above
    // the units, too small (it reads as zero) otherwise.
    std::int64_t magnitude = exponent;
    bool found = false;
    for (std::size_t k = 0; k < intDigits && !found; ++k)
        if (token[intStart + k] != '0') {
            magnitude += static_cast<std::int64_t>(intDigits - k) - 1;
            found = true;
        }
    for (std::size_t k = 0; k < fracDigits && !found; ++k)
        if (token[fracStart + k] != '0') {
            magnitude -= static_cast<std::int64_t>(k) + 1;
            found = true;
        }
    if (!found || magnitude < 0)
        return 0;
    return negative ? -1 : 1;
}

// The text with every number beyond the range of a double replaced by an empty string, and for
// each string of the result, in order, the sign of the number it stands for (0 for a real string).
struct Neutralised {
    std::string text;
    std::vector<int> stringSigns;
};

Neutralised neutralise(std::string_view text)
{
    Neutralised out;
    out.text.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t start = i++;
            while (i < text.size() && text[i] != '"')
                i += text[i] == '\\' ? 2 : 1;
            i = std::min(i + 1, text.size());
            out.text.append(text.substr(start, i - start));
            out.stringSigns.push_back(0);
        } else if (c == '-' || isDigit(c)) {
            const std::size_t start = i;
            while (i < text.size() && (isDigit(text[i]) || text[i] == '-' || text[i] == '+' || text[i] == '.' ||
                                       text[i] == 'e' || text[i] == 'E'))
                ++i;
            const std::string_view token = text.substr(start, i - start);
            if (const int sign = overflowSign(token)) {
                out.text.append("\"\"");
                out.stringSigns.push_back(sign);
            } else {
                out.text.append(token);
            }
        } else {
            out.text.push_back(c);
            ++i;
        }
    }
    return out;
}

// Builds the document like the library's own reader, but takes the strings that stand for an
// overflowing number as infinities; one in the place of a member name is malformed JSON.
class OverflowTolerantBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
  public:
    OverflowTolerantBuilder(Json& root, const std::vector<int>& signs)
        : nlohmann::detail::json_sax_dom_parser<Json>(root, true), signs_(signs)
    {
    }

    bool string(std::string& value)
    {
        if (const int sign = nextSign())
            return number_float(sign * std::numeric_limits<double>::infinity(), value);
        return json_sax_dom_parser::string(value);
    }
    bool key(std::string& value)
    {
        if (nextSign())
            throw JsonDecodeError("Malformed JSON: a number in the place of a member name");
        return json_sax_dom_parser::key(value);
    }

  private:
    int nextSign() { return next_ < signs_.size() ? signs_[next_++] : 0; }

    const std::vector<int>& signs_;
    std::size_t next_ = 0;
};

} // namespace

Json parseJson(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::out_of_range& e) {
        // 406: a number beyond the range of a double, which the library refuses outright.
        if (e.id != 406)
            throw;
    }
    const Neutralised neutral = neutralise(text);
    Json root;
    OverflowTolerantBuilder builder(root, neutral.stringSigns);
    Json::sax_parse(neutral.text, &builder);
    return root;
}

} // namespace lkx::common
