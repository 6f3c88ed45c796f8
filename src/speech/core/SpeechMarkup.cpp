/*
 * Turns markup into segments in one pass from left to right, with a single position that the
 * parsing methods move forward. Text goes into segments under the current voice; start tags change
 * that voice, and a stack of open elements brings the earlier one back at each end tag. A failure
 * in any tag travels up as false to read(), which gives up the whole result, and
 * readSpeechMarkup() then returns the input as plain text.
 */
#include "speech/core/SpeechMarkup.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace voxmira {

namespace {

// The defaults are the voice for text outside any element, the same settings that
// plainSpeechText() uses.
struct Voice {
    int volume = 100;
    int rate = 0;
    int pitch = 0;
    bool operator==(const Voice&) const = default;
};

struct OpenElement {
    std::string name;  // upper case
    Voice before;      // the voice to return to at its end tag
};

// The value is a view into the input, without its quotes and with entities left undecoded; it is
// valid only while the input is.
struct Attribute {
    std::string name;  // upper case
    std::string_view value;
};

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A whole decimal number with an optional sign and blanks around it; very long numbers
// saturate, since every value is clamped afterwards anyway.
std::optional<int> wholeNumber(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Refuses an empty value and a lone sign. Blanks are dropped only outside the sign, so " -12 "
    // gives -12 but "- 12" is refused at the blank.
    if (s.empty())
        return std::nullopt;
    long long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Capping at each digit keeps the next multiplication within long long and the result
        // within int, however many digits follow.
        value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000LL);
    }
    return static_cast<int>(negative ? -value : value);
}

// The entity at the start of s ("&..."), decoded into out; returns its length, or 0 when s
// starts no entity (the ampersand is then text).
std::size_t decodeEntity(std::string_view s, std::string& out)
{
    static constexpr std::pair<std::string_view, char> named[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    // These names match in lower case only, unlike tag and attribute names.
    for (const auto& [name, c] : named)
        if (s.starts_with(name)) {
            out += c;
            return name.size();
        }
    if (!s.starts_with("&#"))
        return 0;
    std::size_t i = 2;
    const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex)
        ++i;
    const std::size_t digitsBegin = i;
    std::uint32_t cp = 0;
    // Eight digits at most keep cp within 32 bits, even for hexadecimal FFFFFFFF. A ninth digit
    // fails the semicolon test below, so the reference stays text.
    while (i < s.size() && i - digitsBegin < 8) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        ++i;
    }
    if (i == digitsBegin || i >= s.size() || s[i] != ';')
        return 0;
    // Zero, surrogates and numbers above the Unicode range are no characters to speak, so such a
    // reference is left as text.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    appendUtf8(out, cp);
    // The length includes the semicolon: for "&#x41;" the loop stops at i = 5 with cp = 65, and 6
    // is returned.
    return i + 1;
}

class Reader {
public:
    // Good for one call of read(), which moves the segments out. The input is only viewed and must
    // outlive the reader.
    explicit Reader(std::string_view in) : m_in(in) {}

    // nullopt: the input is not markup this reader understands.
    std::optional<std::vector<SpeechSegment>> read()
    {
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos];
            if (c == '<') {
                if (!tag())
                    return std::nullopt;
            } else if (c == '&') {
                std::string decoded;
                const std::size_t n = decodeEntity(m_in.substr(m_pos), decoded);
                if (n == 0) {
                    // Only the ampersand is consumed; what follows it is read as ordinary text on
                    // the next round.
                    addText("&");
                    ++m_pos;
                } else {
                    addText(decoded);
                    m_pos += n;
                }
            } else {
                // The character at m_pos is neither "<" nor "&", so end lies beyond it and the
                // loop always advances.
                const std::size_t end = std::min(m_in.find_first_of("<&", m_pos), m_in.size());
                addText(m_in.substr(m_pos, end - m_pos));
                m_pos = end;
            }
        }
        // An element still open at the end of the input makes the whole reading fail.
        if (!m_open.empty())
            return std::nullopt;
        return std::move(m_segments);
    }

private:
    void addText(std::string_view text)
    {
        if (text.empty())
            return;
        // A new segment starts only when the voice differs from the last segment's, so the three
        // pieces of "a&amp;b" end up in one segment. Voice changes with no text between them leave
        // no trace.
        if (m_segments.empty() || !(voiceOf(m_segments.back()) == m_voice))
            m_segments.push_back({std::string(), m_voice.volume, m_voice.rate, m_voice.pitch});
        m_segments.back().text += text;
    }

    static Voice voiceOf(const SpeechSegment& s) { return {s.volume, s.rate, s.pitch}; }

    void skipBlanks()
    {
        while (m_pos < m_in.size() && isBlank(m_in[m_pos]))
            ++m_pos;
    }

    std::optional<std::string_view> name()
    {
        if (m_pos >= m_in.size() || !isNameStart(m_in[m_pos]))
            return std::nullopt;
        const std::size_t begin = m_pos;
        while (m_pos < m_in.size() && isNameChar(m_in[m_pos]))
            ++m_pos;
        return m_in.substr(begin, m_pos - begin);
    }

    bool skipPast(std::string_view terminator)
    {
        const std::size_t end = m_in.find(terminator, m_pos);
        if (end == std::string_view::npos)
            return false;
        m_pos = end + terminator.size();
        return true;
    }

    bool tag()
    {
        const std::string_view rest = m_in.substr(m_pos);
        if (rest.starts_with("<!--")) {
            // The search starts after the opening mark, so its own dashes cannot serve as the end:
            // "<!-->" is not a complete comment.
            m_pos += 4;
            return skipPast("-->");
        }
        if (rest.starts_with("<?")) {
            m_pos += 2;
            return skipPast("?>");
        }
        if (rest.starts_with("</"))
            return endTag();
        return startTag();
    }

    bool endTag()
    {
        m_pos += 2;
        const auto n = name();
        if (!n)
            return false;
        skipBlanks();
        if (m_pos >= m_in.size() || m_in[m_pos] != '>')
            return false;
        ++m_pos;
        // Only the innermost open element may be closed, so overlapping elements are refused.
        if (m_open.empty() || m_open.back().name != upper(*n))
            return false;
        // Also undoes empty tags met inside the element. In <RATE SPEED="2">a<RATE
        // SPEED="3"/>b</RATE>c the rates are 2 for a, 5 for b and 0 for c.
        m_voice = m_open.back().before;
        m_open.pop_back();
        return true;
    }

    bool startTag()
    {
        ++m_pos;
        const auto n = name();
        if (!n)
            return false;
        const std::string element = upper(*n);
        std::vector<Attribute> attributes;
        for (;;) {
            const std::size_t before = m_pos;
            skipBlanks();
            if (m_pos >= m_in.size())
                return false;
            if (m_in[m_pos] == '>' || m_in.substr(m_pos).starts_with("/>"))
                break;
            if (m_pos == before)  // attributes are separated by blanks
                return false;
            const auto attributeName = name();
            if (!attributeName)
                return false;
            skipBlanks();
            if (m_pos >= m_in.size() || m_in[m_pos] != '=')
                return false;
            ++m_pos;
            skipBlanks();
            if (m_pos >= m_in.size() || (m_in[m_pos] != '"' && m_in[m_pos] != '\''))
                return false;
            const char quote = m_in[m_pos++];
            // The value runs to the next quote of the same kind, so it may contain the other kind
            // as well as "<" and ">".
            const std::size_t end = m_in.find(quote, m_pos);
            if (end == std::string_view::npos)
                return false;
            Attribute a{upper(*attributeName), m_in.substr(m_pos, end - m_pos)};
            m_pos = end + 1;
            // Names are already in upper case, so LEVEL and level count as the same attribute
            // given twice.
            if (std::any_of(attributes.begin(), attributes.end(), [&](const Attribute& o) { return o.name == a.name; }))
                return false;
            attributes.push_back(std::move(a));
        }
        const bool empty = m_in[m_pos] == '/';
        m_pos += empty ? 2 : 1;

        // Must be saved before apply() changes the voice, since the end tag returns to it.
        const Voice before = m_voice;
        if (!apply(element, attributes))
            return false;
        // An empty tag is not put on the stack, so its change lasts until the enclosing element
        // ends, or to the end of the input when there is none.
        if (!empty)
            m_open.push_back({element, before});
        return true;
    }

    // Changes the current voice as the element asks; false for anything unknown.
    bool apply(const std::string& element, const std::vector<Attribute>& attributes)
    {
        auto find = [&](std::string_view n) -> const Attribute* {
            for (const Attribute& a : attributes)
                if (a.name == n)
                    return &a;
            return nullptr;
        };
        auto only = [&](std::initializer_list<std::string_view> allowed) {
            return std::all_of(attributes.begin(), attributes.end(), [&](const Attribute& a) {
                return std::find(allowed.begin(), allowed.end(), a.name) != allowed.end();
            });
        };
        // Still goes on the stack when it has content, so its end tag also ends the changes made
        // by empty tags inside it.
        if (element == "SAPI")
            return attributes.empty();
        if (element == "VOLUME") {
            const Attribute* level = find("LEVEL");
            if (!level || !only({"LEVEL"}))
                return false;
            const auto v = wholeNumber(level->value);
            if (!v)
                return false;
            // Sets the level outright: a nested VOLUME replaces the outer one and is not a
            // percentage of it.
            m_voice.volume = std::clamp(*v, 0, 100);
            return true;
        }
        // RATE and PITCH: an absolute value first, then a relative change on top.
        auto relative = [&](const char* absName, const char* relName, int& target) {
            const Attribute* abs = find(absName);
            const Attribute* rel = find(relName);
            // At least one of the two attributes is required, and no other is accepted.
            if ((!abs && !rel) || !only({absName, relName}))
                return false;
            if (abs) {
                const auto v = wholeNumber(abs->value);
                if (!v)
                    return false;
                target = std::clamp(*v, -10, 10);
            }
            if (rel) {
                const auto v = wholeNumber(rel->value);
                if (!v)
                    return false;
                // With ABSSPEED="5" SPEED="8" the target becomes 5, then 13, clamped to 10. A
                // change of 20 already spans the whole scale, so the inner clamp loses nothing. If
                // this value is refused after the absolute one was applied, the changed voice does
                // not matter, since the whole reading is dropped.
                target = std::clamp(target + std::clamp(*v, -20, 20), -10, 10);
            }
            return true;
        };
        if (element == "RATE")
            return relative("ABSSPEED", "SPEED", m_voice.rate);
        if (element == "PITCH")
            return relative("ABSMIDDLE", "MIDDLE", m_voice.pitch);
        return false;
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
    Voice m_voice;
    std::vector<OpenElement> m_open;
    std::vector<SpeechSegment> m_segments;
};

} // namespace

std::vector<SpeechSegment> plainSpeechText(std::string_view text)
{
    if (text.empty())
        return {};
    return {SpeechSegment{std::string(text), 100, 0, 0}};
}

std::vector<SpeechSegment> readSpeechMarkup(std::string_view markup)
{
    // Tests whether reading succeeded, not whether there is text: input holding only a comment
    // gives an empty list and is not spoken as plain text.
    if (auto segments = Reader(markup).read())
        return std::move(*segments);
    return plainSpeechText(markup);
}

} // namespace voxmira
