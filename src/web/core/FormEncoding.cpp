/*
 * Builds the text of a form post. Each field is cut at its first "=", both halves go through the
 * percent encoder, and the pieces are joined with "=" and "&", which the encoder never emits, so a
 * separator can't be confused with data.
 */
#include "web/core/FormEncoding.h"

namespace voxmira {

std::string percentEncode(std::string_view utf8)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        // A signed char above 0x7F would be negative and index outside hex; as unsigned, the byte
        // 0xC3 gives "%C3".
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string EncodeFormFields(const std::vector<std::string>& fields)
{
    std::string body;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            body += '&';
        const std::string_view view(fields[i]);
        const std::size_t eq = view.find('=');
        // Without a "=", eq is npos and this takes the whole field.
        body += percentEncode(view.substr(0, eq));
        body += '=';
        if (eq != std::string_view::npos)
            body += percentEncode(view.substr(eq + 1));
    }
    return body;
}

} // namespace voxmira
