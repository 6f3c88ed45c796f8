// The language code table and the user's locale name both come from outside the program:
// any bytes must decode and map without a fault.
#include "language/core/LanguageCodeTable.h"
#include "language/core/UiLanguageId.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = voxmira::decodeLanguageCodeTable(bytes);
    for (const char* code : {"1031", "2052", "0", ""})
        (void)voxmira::languageFileNameForCode(lines, code);
    // Every code the table holds maps to some name, trimmed.
    for (const std::string& line : lines) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const std::string name = voxmira::languageFileNameForCode(lines, line.substr(0, comma));
        if (!name.empty() && (static_cast<unsigned char>(name.front()) <= ' ' ||
                              static_cast<unsigned char>(name.back()) <= ' '))
            __builtin_trap();
    }

    // The first line also serves as a locale name, as the environment would give it.
    const std::string locale = lines.empty() ? std::string() : lines.front();
    (void)voxmira::windowsLanguageIdForLocale(locale);
    (void)voxmira::messagesLocaleName([&](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "LANGUAGE" || std::string_view(name) == "LANG")
            return locale;
        return std::nullopt;
    });
    return 0;
}
