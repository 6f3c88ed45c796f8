#include "common/TextServices.h"

#include "common/LocaleId.h"
#include "common/Utf8.h"

#include <windows.h>

#include <climits>
#include <string>

namespace voxmira::text {

namespace {

const wchar_t* wide(std::u16string_view s) { return reinterpret_cast<const wchar_t*>(s.data()); }

} // namespace

Implementation implementation() { return Implementation::Win32; }

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return CompareStringOrdinal(wide(a), static_cast<int>(a.size()), wide(b), static_cast<int>(b.size()), TRUE)
           == CSTR_EQUAL;
}

namespace {

// "sr_Latn_RS" as Windows spells a locale name: "sr-Latn-RS".
std::wstring localeName(std::string_view localeId)
{
    std::wstring name;
    for (char c : localeId) {
        if (c == '_' || c == '-') {
            if (!name.empty() && name.back() != L'-')
                name += L'-';
        } else {
            name += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
    }
    return name;
}

std::string narrow(const wchar_t* s)
{
    std::string out;
    for (; *s; ++s)
        out += static_cast<char>(*s < 0x80 ? *s : '?');
    return out;
}

// The name Windows would use for a locale it does not know exactly: the likely script and
// region filled in ("de" is "de-DE", "sr-RS" is "sr-Latn-RS"); empty when it knows nothing.
std::wstring resolved(const std::wstring& name)
{
    wchar_t buffer[LOCALE_NAME_MAX_LENGTH] = {};
    if (ResolveLocaleName(name.c_str(), buffer, LOCALE_NAME_MAX_LENGTH) <= 1)
        return {};
    return buffer;
}

// A language identifier with a region: not a neutral one, nor one of the placeholders Windows
// gives locales that have no identifier of their own ("de-BE" is LOCALE_CUSTOM_UNSPECIFIED).
std::optional<std::uint16_t> regionalId(const std::wstring& name)
{
    const LCID lcid = LocaleNameToLCID(name.c_str(), 0);
    const auto id = static_cast<LANGID>(LANGIDFROMLCID(lcid));
    if (id == 0 || id == LOCALE_CUSTOM_DEFAULT || id == LOCALE_CUSTOM_UNSPECIFIED || id == LOCALE_CUSTOM_UI_DEFAULT
        || SUBLANGID(id) == SUBLANG_NEUTRAL)
        return std::nullopt;
    return id;
}

} // namespace

std::optional<std::uint16_t> regionalLanguageId(std::string_view localeId)
{
    const std::wstring name = localeName(localeId);
    if (name.empty())
        return std::nullopt;
    if (std::optional<std::uint16_t> id = regionalId(name))
        return id;
    // Windows knows some locales only with their script ("sr-Latn-RS", not "sr-RS") and some
    // script spellings not at all ("de-Latn-DE"); the resolved name is one it knows. It must
    // still be the language asked for: an unknown region resolves to another one.
    const std::wstring full = resolved(name);
    if (full.empty() || full == name)
        return std::nullopt;
    const LocaleId asked = parseLocaleId(localeId), got = parseLocaleId(narrow(full.c_str()));
    if (got.language != asked.language || (!asked.region.empty() && got.region != asked.region))
        return std::nullopt;
    return regionalId(full);
}

bool isKnownLocale(std::string_view language, std::string_view region)
{
    LocaleId asked;
    asked.language = language;
    asked.region = region;
    // Windows knows Serbian of Serbia only with its script ("sr-Latn-RS"); the resolved name
    // counts when it keeps the language and the region.
    const std::wstring full = resolved(localeName(asked.join()));
    if (full.empty())
        return false;
    const LocaleId got = parseLocaleId(narrow(full.c_str()));
    return got.language == language && got.region == region && got.variant.empty();
}

namespace {

// Charset names as Content-Type gives them, compared in lower case without punctuation
// ("ISO-8859-1", "iso_8859-1" and "ISO8859_1" are one name), and their Windows code pages.
// UTF-8 and UTF-16 are decoded here, the same way on every system; MultiByteToWideChar does
// the rest.
constexpr UINT Utf8 = CP_UTF8, Utf16 = 1200, Utf16Le = 1201, Utf16Be = 1202;
struct Charset {
    std::string_view name;
    UINT codePage;
};
constexpr Charset Charsets[] = {
    {"utf8", Utf8}, {"unicode11utf8", Utf8},
    {"utf16", Utf16}, {"utf16le", Utf16Le}, {"utf16be", Utf16Be},
    {"usascii", 20127}, {"ascii", 20127}, {"ansix341968", 20127}, {"iso646us", 20127},
    {"iso88591", 28591}, {"latin1", 28591}, {"l1", 28591}, {"cp819", 28591}, {"ibm819", 28591},
    {"iso88592", 28592}, {"latin2", 28592}, {"iso88593", 28593}, {"iso88594", 28594},
    {"iso88595", 28595}, {"iso88596", 28596}, {"iso88597", 28597}, {"iso88598", 28598},
    {"iso88599", 28599}, {"latin5", 28599}, {"iso885913", 28603}, {"iso885915", 28605}, {"latin9", 28605},
    {"windows1250", 1250}, {"windows1251", 1251}, {"windows1252", 1252}, {"windows1253", 1253},
    {"windows1254", 1254}, {"windows1255", 1255}, {"windows1256", 1256}, {"windows1257", 1257},
    {"windows1258", 1258}, {"cp1250", 1250}, {"cp1251", 1251}, {"cp1252", 1252}, {"cp1253", 1253},
    {"cp1254", 1254}, {"cp1255", 1255}, {"cp1256", 1256}, {"cp1257", 1257}, {"cp1258", 1258},
    {"koi8r", 20866}, {"koi8u", 21866}, {"ibm866", 866}, {"cp866", 866}, {"ibm437", 437}, {"cp437", 437},
    {"ibm850", 850}, {"cp850", 850}, {"macintosh", 10000}, {"macroman", 10000},
    {"shiftjis", 932}, {"sjis", 932}, {"windows31j", 932}, {"cp932", 932}, {"mskanji", 932},
    {"eucjp", 20932}, {"iso2022jp", 50220},
    {"gb2312", 936}, {"gbk", 936}, {"cp936", 936}, {"euccn", 936}, {"gb18030", 54936},
    {"big5", 950}, {"cp950", 950}, {"euckr", 949}, {"cp949", 949}, {"ksc56011987", 949},
    {"tis620", 874}, {"windows874", 874}, {"cp874", 874},
};

std::optional<UINT> codePageOf(std::string_view charset)
{
    std::string key;
    for (char c : charset) {
        if (c >= 'A' && c <= 'Z')
            key += static_cast<char>(c + 32);
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key += c;
    }
    for (const Charset& c : Charsets)
        if (c.name == key)
            return c.codePage;
    return std::nullopt;
}

// An odd last byte becomes U+FFFD; unpaired surrogates stay for the caller to replace. "UTF-16"
// reads its byte-order mark (big-endian without one) and drops it.
std::u16string decodeUtf16(std::string_view bytes, UINT codePage)
{
    bool bigEndian = codePage == Utf16Be;
    if (codePage == Utf16) {
        bigEndian = !bytes.starts_with("\xFF\xFE");
        if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
            bytes.remove_prefix(2);
    }
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        out += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    if (bytes.size() % 2 != 0)
        out += static_cast<char16_t>(ReplacementCharacter);
    return out;
}

constexpr std::size_t MaxBytes = INT_MAX / 2;

// The UTC time as Windows' system time: 100 ns ticks since 1601.
SYSTEMTIME systemTimeOf(std::chrono::system_clock::time_point when)
{
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10'000'000>>>(
                           when.time_since_epoch()).count()
                       + 116'444'736'000'000'000LL;
    FILETIME file;
    file.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    file.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32);
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&file, &utc);
    return utc;
}

// The time in a zone of Windows' own list ("Tokyo Standard Time"), in "UTC", or (empty) in the
// system's zone. SystemTimeToTzSpecificLocalTimeEx would take the zone directly, but Wine 8 has
// only a stub of it.
std::optional<SYSTEMTIME> localTime(std::chrono::system_clock::time_point when, std::string_view timeZone)
{
    const SYSTEMTIME utc = systemTimeOf(when);
    if (timeZone == "UTC")
        return utc;
    SYSTEMTIME local{};
    if (timeZone.empty())
        return SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ? std::optional(local) : std::nullopt;
    const std::u16string wanted = utf8ToUtf16(timeZone);
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    for (DWORD i = 0; EnumDynamicTimeZoneInformation(i, &zone) == ERROR_SUCCESS; ++i) {
        if (reinterpret_cast<const char16_t*>(zone.TimeZoneKeyName) != wanted)
            continue;
        TIME_ZONE_INFORMATION rules{};
        if (GetTimeZoneInformationForYear(utc.wYear, &zone, &rules) && SystemTimeToTzSpecificLocalTime(&rules, &utc, &local))
            return local;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string dateText(const wchar_t* locale, DWORD flags, const wchar_t* picture, const SYSTEMTIME& day)
{
    wchar_t buffer[128] = {};
    const int n = GetDateFormatEx(locale, flags, &day, picture, buffer, 128, nullptr);
    if (n <= 1)
        return {};
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n - 1)));
}

} // namespace

std::u16string decodeCharset(std::string_view bytes, std::string_view charset)
{
    if (bytes.size() > MaxBytes)
        bytes = bytes.substr(0, MaxBytes);
    // An unknown charset reads as UTF-8, as does one this system has no tables for.
    const UINT codePage = codePageOf(charset).value_or(Utf8);
    if (codePage == Utf16 || codePage == Utf16Le || codePage == Utf16Be)
        return decodeUtf16(bytes, codePage);
    if (codePage != Utf8 && IsValidCodePage(codePage) && !bytes.empty()) {
        const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        if (n > 0) {
            std::u16string out(static_cast<std::size_t>(n), u'\0');
            MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                reinterpret_cast<wchar_t*>(out.data()), n);
            return out;
        }
    }
    return utf8ToUtf16(bytes);
}

std::string formatShortDate(std::chrono::system_clock::time_point when, std::string_view locale,
                            std::string_view timeZone)
{
    const std::optional<SYSTEMTIME> day = localTime(when, timeZone);
    if (!day)
        return {};
    // A locale Windows does not know ("en_US_POSIX") takes the invariant one, as ICU takes its
    // root locale.
    const std::wstring name = localeName(locale);
    const bool known = !name.empty() && IsValidLocaleName(name.c_str());
    return dateText(known ? name.c_str() : LOCALE_NAME_INVARIANT, DATE_SHORTDATE, nullptr, *day);
}

std::string formatDatePattern(std::chrono::system_clock::time_point when, std::string_view pattern,
                              std::string_view timeZone)
{
    const std::optional<SYSTEMTIME> day = localTime(when, timeZone);
    if (!day)
        return {};
    const std::u16string picture = utf8ToUtf16(pattern);
    return dateText(LOCALE_NAME_INVARIANT, 0, reinterpret_cast<const wchar_t*>(picture.c_str()), *day);
}

} // namespace voxmira::text
