#include "marketdata/infrastructure/TextDecoder.h"

#include "core/common/Text.h"

#include <cerrno>
#include <iconv.h>

namespace lkx::marketdata::infrastructure {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or 0 (overlongs, surrogates and code points
// beyond U+10FFFF are invalid).
std::size_t utf8SequenceLength(std::span<const std::uint8_t> s, std::size_t i)
{
    const std::uint8_t c = s[i];
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    if (s[i + 1] < lo || s[i + 1] > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (s[i + k] < 0x80 || s[i + k] > 0xBF)
            return 0;
    return n;
}

std::optional<std::string> utf8Strict(std::span<const std::uint8_t> bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8SequenceLength(bytes, i);
        if (n == 0)
            return std::nullopt;
        i += n;
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string utf8Lenient(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8SequenceLength(bytes, i);
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
            i += n;
        }
    }
    return out;
}

class Iconv {
  public:
    explicit Iconv(const char* from) : cd_(iconv_open("UTF-8", from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts everything; `lenient` replaces bad input bytes with U+FFFD one at a time,
    // otherwise the first bad or truncated sequence fails the conversion.
    std::optional<std::string> convert(std::span<const std::uint8_t> bytes, bool lenient)
    {
        std::string out;
        out.resize(bytes.size() * 2 + 16);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        std::size_t inLeft = bytes.size();
        std::size_t used = 0;
        while (inLeft > 0) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            if (!lenient)
                return std::nullopt;
            // EILSEQ or EINVAL (truncated at the end): skip one byte.
            out.resize(std::max(out.size(), used + kReplacement.size() + 16));
            out.replace(used, kReplacement.size(), kReplacement);
            used += kReplacement.size();
            ++in;
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

  private:
    iconv_t cd_;
};

class PlatformTextDecoder final : public TextDecoder {
  public:
    std::string decode(std::span<const std::uint8_t> bytes, TextEncoding encoding) const override
    {
        if (bytes.empty())
            return {};
        if (encoding == TextEncoding::UTF8)
            return utf8Strict(bytes).value_or(std::string());
        Iconv conv("GB18030");
        if (!conv.valid())
            return {};
        return conv.convert(bytes, false).value_or(std::string());
    }
};

std::string toLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// iconv names of the charsets the quote services announce; anything else reads as UTF-8.
std::optional<const char*> iconvName(const std::string& charset)
{
    if (charset == "gb18030" || charset == "gbk" || charset == "gb2312" || charset == "x-gbk" || charset == "cp936")
        return "GB18030"; // a superset of both older GB encodings
    if (charset == "iso-8859-1" || charset == "latin1")
        return "ISO-8859-1";
    if (charset == "us-ascii" || charset == "ascii")
        return "ASCII";
    if (charset == "big5")
        return "BIG5";
    return std::nullopt;
}

} // namespace

std::shared_ptr<const TextDecoder> createPlatformTextDecoder()
{
    static const auto instance = std::make_shared<const PlatformTextDecoder>();
    return instance;
}

std::optional<std::string> charsetOf(std::string_view contentType)
{
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = contentType.substr(pos + 1);
        const std::size_t next = rest.find(';');
        std::string_view param = common::trimSpacesAndTabs(rest.substr(0, next));
        const std::size_t eq = param.find('=');
        if (eq != std::string_view::npos && toLower(common::trimSpacesAndTabs(param.substr(0, eq))) == "charset") {
            std::string_view value = common::trimSpacesAndTabs(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                return toLower(value);
        }
        pos = next == std::string_view::npos ? next : pos + 1 + next;
    }
    return std::nullopt;
}

std::string decodeCharset(std::span<const std::uint8_t> bytes, const std::optional<std::string>& charset)
{
    if (charset) {
        if (auto name = iconvName(*charset)) {
            Iconv conv(*name);
            if (conv.valid())
                return conv.convert(bytes, true).value_or(std::string());
        }
    }
    return utf8Lenient(bytes);
}

} // namespace lkx::marketdata::infrastructure
