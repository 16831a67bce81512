#include "marketdata/provider/NavHistoryPageReader.h"

#include "core/common/DoubleText.h"
#include "core/common/Json.h"

#include <charconv>

namespace lkx::marketdata::provider {
namespace {

using common::JsonDecodeError;

class Scanner {
  public:
    explicit Scanner(std::string_view text) : s_(text)
    {
        if (s_.starts_with("\xEF\xBB\xBF"))
            i_ = 3;
    }

    [[noreturn]] void malformed(std::string_view what) const
    {
        throw JsonDecodeError("Malformed JSON at byte " + common::formatInt(static_cast<long long>(i_)) + ": " +
                              std::string(what));
    }
    [[noreturn]] static void wrongType(std::string_view what) { throw JsonDecodeError(std::string(what)); }

    void skipWhiteSpace()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    char peek()
    {
        skipWhiteSpace();
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    // Like the document reader, a NUL byte after the value ends the text.
    bool atEnd()
    {
        skipWhiteSpace();
        return i_ >= s_.size() || s_[i_] == '\0';
    }
    void expect(char c)
    {
        if (peek() != c || i_ >= s_.size())
            malformed(std::string("expected '") + c + "'");
        ++i_;
    }
    bool consume(char c)
    {
        if (peek() == c && i_ < s_.size()) {
            ++i_;
            return true;
        }
        return false;
    }

    // Walks the members of the object at the cursor, calling onMember(key) with the cursor on
    // each member's value; onMember must consume that value.
    template <class F> void object(F&& onMember)
    {
        expect('{');
        if (consume('}'))
            return;
        while (true) {
            if (peek() != '"')
                malformed("expected a member name");
            std::string scratch;
            const std::string_view key = stringView(scratch);
            expect(':');
            skipWhiteSpace();
            onMember(key);
            if (consume(','))
                continue;
            expect('}');
            return;
        }
    }

    template <class F> void array(F&& onElement)
    {
        expect('[');
        if (consume(']'))
            return;
        while (true) {
            skipWhiteSpace();
            onElement();
            if (consume(','))
                continue;
            expect(']');
            return;
        }
    }

    bool literal(std::string_view word)
    {
        if (s_.substr(i_, word.size()) != word)
            return false;
        i_ += word.size();
        return true;
    }

    // A string at the cursor, its escapes decoded; the text must be well-formed UTF-8.
    std::string string()
    {
        std::string scratch;
        return std::string(stringView(scratch));
    }

    // The string at the cursor: a view of the text itself when it has no escapes (the common
    // case, so nothing is copied), else its decoded form kept in `scratch`.
    std::string_view stringView(std::string& scratch)
    {
        if (peek() != '"')
            malformed("expected a string");
        ++i_;
        const std::size_t start = i_;
        while (true) {
            if (i_ >= s_.size())
                malformed("unterminated string");
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return s_.substr(start, i_ - 1 - start);
            }
            if (c == '\\')
                break;
            if (c < 0x20)
                malformed("control character in a string");
            i_ += c < 0x80 ? 1 : utf8Length();
        }
        scratch.assign(s_.substr(start, i_ - start));
        while (true) {
            if (i_ >= s_.size())
                malformed("unterminated string");
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return scratch;
            }
            if (c < 0x20)
                malformed("control character in a string");
            if (c == '\\') {
                escape(scratch);
            } else {
                const std::size_t length = c < 0x80 ? 1 : utf8Length();
                scratch.append(s_.substr(i_, length));
                i_ += length;
            }
        }
    }

    enum class NumberKind { Integer, Fraction };

    // A number at the cursor in JSON's grammar; the text of an integer is kept for reading.
    NumberKind number(std::string_view& text)
    {
        const std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-')
            ++i_;
        if (i_ >= s_.size() || !isDigit(s_[i_]))
            malformed("expected a value");
        if (s_[i_] == '0')
            ++i_;
        else
            digits();
        NumberKind kind = NumberKind::Integer;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (i_ >= s_.size() || !isDigit(s_[i_]))
                malformed("expected a digit after the point");
            digits();
            kind = NumberKind::Fraction;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (i_ >= s_.size() || !isDigit(s_[i_]))
                malformed("expected an exponent");
            digits();
            kind = NumberKind::Fraction;
        }
        text = s_.substr(start, i_ - start);
        return kind;
    }

    // Any value at the cursor, checked and passed over; nesting is followed without recursion.
    void skipValue()
    {
        std::vector<char> open;
        do {
            const char c = peek();
            if (c == '{' || c == '[') {
                ++i_;
                open.push_back(c);
                const char close = c == '{' ? '}' : ']';
                if (consume(close)) {
                    open.pop_back();
                } else {
                    if (c == '{')
                        member();
                    continue;
                }
            } else {
                scalar();
            }
            // After a value: close every container that ends here, then the next element.
            while (!open.empty()) {
                const char close = open.back() == '{' ? '}' : ']';
                if (consume(',')) {
                    if (open.back() == '{')
                        member();
                    break;
                }
                expect(close);
                open.pop_back();
            }
        } while (!open.empty());
    }

  private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    void digits()
    {
        while (i_ < s_.size() && isDigit(s_[i_]))
            ++i_;
    }

    void member()
    {
        if (peek() != '"')
            malformed("expected a member name");
        (void)stringView(scratch_);
        expect(':');
    }

    void scalar()
    {
        const char c = peek();
        if (c == '"') {
            (void)stringView(scratch_);
        } else if (c == 't' || c == 'f' || c == 'n') {
            if (!literal("true") && !literal("false") && !literal("null"))
                malformed("invalid literal");
        } else {
            std::string_view ignored;
            number(ignored);
        }
    }

    unsigned hex4()
    {
        if (i_ + 4 > s_.size())
            malformed("short unicode escape");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_ + k];
            if (!isHex(h))
                malformed("invalid unicode escape");
            v = v * 16 + static_cast<unsigned>(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        i_ += 4;
        return v;
    }

    void escape(std::string& out)
    {
        ++i_; // the backslash
        if (i_ >= s_.size())
            malformed("unterminated escape");
        const char e = s_[i_++];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out.push_back(e);
            return;
        case 'b':
            out.push_back('\b');
            return;
        case 'f':
            out.push_back('\f');
            return;
        case 'n':
            out.push_back('\n');
            return;
        case 'r':
            out.push_back('\r');
            return;
        case 't':
            out.push_back('\t');
            return;
        case 'u':
            break;
        default:
            malformed("invalid escape");
        }
        unsigned cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            malformed("lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!(i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u'))
                malformed("lone high surrogate");
            i_ += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                malformed("invalid surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
    }

    static void appendUtf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // The length of the well-formed UTF-8 sequence at the cursor (RFC 3629: no overlong forms,
    // no surrogates, nothing above U+10FFFF).
    std::size_t utf8Length() const
    {
        const auto at = [&](std::size_t k) { return i_ + k < s_.size() ? static_cast<unsigned char>(s_[i_ + k]) : 0u; };
        const unsigned b0 = at(0);
        const auto cont = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
            const unsigned b = at(k);
            return b >= low && b <= high;
        };
        if (b0 >= 0xC2 && b0 <= 0xDF && cont(1))
            return 2;
        if (b0 == 0xE0 && cont(1, 0xA0) && cont(2))
            return 3;
        if (((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) && cont(1) && cont(2))
            return 3;
        if (b0 == 0xED && cont(1, 0x80, 0x9F) && cont(2))
            return 3;
        if (b0 == 0xF0 && cont(1, 0x90) && cont(2) && cont(3))
            return 4;
        if (b0 >= 0xF1 && b0 <= 0xF3 && cont(1) && cont(2) && cont(3))
            return 4;
        if (b0 == 0xF4 && cont(1, 0x80, 0x8F) && cont(2) && cont(3))
            return 4;
        malformed("invalid UTF-8");
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::string scratch_; // decoded texts of skipped strings
};

// Like a document reader, a repeated key's last value is the one that counts, also for
// deciding whether the value has the right type; so each reader below answers whether the
// value it kept is of the expected type, and a later value of the same key replaces that.

// A row text: a string or null.
bool readText(Scanner& in, std::optional<std::string>& slot)
{
    const char c = in.peek();
    if (c == '"') {
        slot = in.string();
        return true;
    }
    if (c == 'n' && in.literal("null")) {
        slot.reset();
        return true;
    }
    in.skipValue();
    slot.reset();
    return false;
}

bool readRow(Scanner& in, NavHistoryPageRow& row)
{
    if (in.peek() != '{') {
        in.skipValue();
        return false;
    }
    bool fsrq = true, dwjz = true, ljjz = true, jzzzl = true;
    in.object([&](std::string_view key) {
        if (key == "FSRQ")
            fsrq = readText(in, row.fsrq);
        else if (key == "DWJZ")
            dwjz = readText(in, row.dwjz);
        else if (key == "LJJZ")
            ljjz = readText(in, row.ljjz);
        else if (key == "JZZZL")
            jzzzl = readText(in, row.jzzzl);
        else
            in.skipValue();
    });
    return fsrq && dwjz && ljjz && jzzzl;
}

bool readData(Scanner& in, NavHistoryPage& page)
{
    bool listOk = true;
    in.object([&](std::string_view key) {
        if (key != "LSJZList") {
            in.skipValue();
            return;
        }
        page.rows.reset();
        const char c = in.peek();
        if (c == 'n' && in.literal("null")) {
            listOk = true;
        } else if (c == '[') {
            listOk = true;
            page.rows.emplace();
            page.rows->reserve(20);
            in.array([&] { listOk = readRow(in, page.rows->emplace_back()) && listOk; });
        } else {
            in.skipValue();
            listOk = false;
        }
    });
    return listOk;
}

bool readTotalCount(Scanner& in, std::int32_t& out)
{
    const char c = in.peek();
    if (c != '-' && !(c >= '0' && c <= '9')) {
        in.skipValue();
        return false;
    }
    std::string_view text;
    if (in.number(text) != Scanner::NumberKind::Integer)
        return false;
    std::int32_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return false;
    out = value;
    return true;
}

} // namespace

NavHistoryPage NavHistoryPageReader::read(std::string_view body)
{
    Scanner in(body);
    NavHistoryPage page;
    if (in.peek() != '{') {
        in.skipValue(); // malformed text is reported as such
        Scanner::wrongType("Expected a JSON object for 'LsjzResponse'");
    }
    bool dataOk = true;
    bool totalOk = true;
    in.object([&](std::string_view key) {
        if (key == "Data") {
            page.rows.reset();
            page.hasData = false;
            const char c = in.peek();
            if (c == 'n' && in.literal("null")) {
                dataOk = true;
            } else if (c == '{') {
                page.hasData = true;
                dataOk = readData(in, page);
            } else {
                in.skipValue();
                dataOk = false;
            }
        } else if (key == "TotalCount") {
            totalOk = readTotalCount(in, page.totalCount);
        } else {
            in.skipValue();
        }
    });
    if (!in.atEnd())
        in.malformed("text after the value");
    if (!dataOk)
        Scanner::wrongType("A value of 'Data' has another type than expected");
    if (!totalOk)
        Scanner::wrongType("Field 'TotalCount' expects a 32-bit integer");
    return page;
}

} // namespace lkx::marketdata::provider
