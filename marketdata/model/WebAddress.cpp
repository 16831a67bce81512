#include "marketdata/model/WebAddress.h"

#include "core/common/Json.h"

namespace lkx::marketdata::model {

namespace {

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool isWebAddress(std::string_view text)
{
    std::string_view rest;
    if (startsWithIgnoringAsciiCase(text, "https://"))
        rest = text.substr(8);
    else if (startsWithIgnoringAsciiCase(text, "http://"))
        rest = text.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '\\')
            return false;
    }
    return true;
}

std::optional<std::string> WebAddressCodec::decode(const nlohmann::ordered_json& j, std::string_view fieldName)
{
    if (j.is_null())
        return std::nullopt;
    if (!j.is_string())
        throw common::JsonDecodeError("Field '" + std::string(fieldName) + "' expects a string, got " +
                                      j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    const auto& text = j.get_ref<const std::string&>();
    if (!isWebAddress(text))
        return std::nullopt;
    return text;
}

nlohmann::ordered_json WebAddressCodec::encode(const std::optional<std::string>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace lkx::marketdata::model
