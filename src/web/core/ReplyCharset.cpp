#include "web/core/ReplyCharset.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <climits>

namespace voxmira {

namespace {

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string utf16ToUtf8(const std::u16string& text)
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &err);
    return U_FAILURE(err) ? std::string() : out;
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

} // namespace

std::string charsetOfContentType(std::string_view contentType)
{
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = contentType.substr(pos + 1);
        const std::size_t next = rest.find(';');
        std::string_view param = trimBlanks(rest.substr(0, next));
        pos = next == std::string_view::npos ? next : pos + 1 + next;
        const std::size_t eq = param.find('=');
        if (eq == std::string_view::npos || !equalsNoCase(trimBlanks(param.substr(0, eq)), "charset"))
            continue;
        std::string_view value = trimBlanks(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = trimBlanks(value.substr(1, value.size() - 2));
        return std::string(value);
    }
    return {};
}

std::string decodeReplyBody(std::string_view body, std::string_view charset)
{
    // The converter works on at most INT32_MAX bytes; callers cap replies far below that.
    if (body.size() > static_cast<std::size_t>(INT32_MAX / 2))
        body = body.substr(0, INT32_MAX / 2);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> conv;
    if (!charset.empty())
        conv.reset(ucnv_open(std::string(charset).c_str(), &err));
    if (!conv || U_FAILURE(err)) {
        err = U_ZERO_ERROR;
        conv.reset(ucnv_open("UTF-8", &err));
        if (U_FAILURE(err))
            return {};
    }
    err = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(conv.get(), nullptr, 0, body.data(), static_cast<int32_t>(body.size()), &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    err = U_ZERO_ERROR;
    length = ucnv_toUChars(conv.get(), text.data(), static_cast<int32_t>(text.size()), body.data(),
                           static_cast<int32_t>(body.size()), &err);
    if (U_FAILURE(err))
        return {};
    text.resize(static_cast<std::size_t>(length));
    if (!text.empty() && text.front() == u'\uFEFF')
        text.erase(0, 1);
    return utf16ToUtf8(text);
}

} // namespace voxmira
