/*
 * Turns raw system facts into one descriptive line, and holds the parsers that extract those facts
 * from text. The os-release lookup walks the text line by line and unquotes the first match; the
 * kernel parser eats its view from the front, number by number. Nothing here reads the system
 * itself: callers pass the texts in and fill the info structure.
 */
#include "web/core/OsDescription.h"

#include <string>

namespace voxmira {

namespace {

std::string unquote(std::string_view v)
{
    // Trailing blanks go first, otherwise a closing quote before them would not be the last
    // character and the quotes would stay.
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'')
        return std::string(v.substr(1, v.size() - 2));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        v = v.substr(1, v.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // A backslash is dropped and the character after it kept as it is, so \" gives a plain
            // quote. A backslash at the very end has nothing to escape and stays.
            if (v[i] == '\\' && i + 1 < v.size())
                ++i;
            out += v[i];
        }
        return out;
    }
    return std::string(v);
}

// The value of key in os-release text, or nothing.
bool osReleaseValue(std::string_view text, std::string_view key, std::string& value)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The size test comes first so that the index of the "=" exists. Requiring "=" right after
        // the key keeps "VERSION" from matching "VERSION_ID=12".
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            value = unquote(line.substr(key.size() + 1));
            return true;
        }
        // A last line without a line break sets end to the text's size, so this step passes the
        // size and ends the loop.
        start = end + 1;
    }
    return false;
}

unsigned readNumber(std::string_view& s)
{
    unsigned long value = 0;
    std::size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Further digits are skipped, not added, once the value has nine digits, so it never
        // exceeds 999999999 and fits the result.
        if (value < 100000000UL)
            value = value * 10 + unsigned(s[i] - '0');
        ++i;
    }
    s.remove_prefix(i);
    return static_cast<unsigned>(value);
}

} // namespace

std::string FormatOsDescription(const OsVersionInfo& info)
{
    std::string out = info.productName;
    if (info.servicePack != 0)
        out += " Service Pack " + std::to_string(info.servicePack);
    out += " (Version " + std::to_string(info.major) + "." + std::to_string(info.minor) + ", Build " +
           std::to_string(info.build) + ", " + (info.is64Bit ? "64-bit Edition" : "32-bit Edition") + ")";
    return out;
}

std::string osReleaseName(std::string_view osRelease)
{
    std::string pretty, name, version;
    // A key that is present but empty counts as missing and falls through to the next choice.
    if (osReleaseValue(osRelease, "PRETTY_NAME", pretty) && !pretty.empty())
        return pretty;
    if (osReleaseValue(osRelease, "NAME", name) && !name.empty()) {
        if (osReleaseValue(osRelease, "VERSION", version) && !version.empty())
            return name + " " + version;
        return name;
    }
    return {};
}

void parseKernelRelease(std::string_view release, unsigned& major, unsigned& minor, unsigned& build)
{
    major = minor = build = 0;
    // For "6.1.0-18-amd64" this returns 6 and leaves ".1.0-18-amd64", so the next character
    // decides whether another part follows.
    major = readNumber(release);
    if (!release.starts_with('.'))
        return;
    release.remove_prefix(1);
    minor = readNumber(release);
    if (!release.starts_with('.'))
        return;
    release.remove_prefix(1);
    build = readNumber(release);
}

bool isMachine64Bit(std::string_view machine)
{
    // The two names compared in full are 64-bit machines whose names do not contain "64".
    return machine.find("64") != std::string_view::npos || machine == "s390x" || machine == "alpha";
}

} // namespace voxmira
