/*
 * Applies the shared locale rules to the environment of the process, passing unset variables on as
 * nullopt and set ones as copies.
 */
#include "language/linux/UiLanguageLinux.h"

#include "language/core/UiLanguageId.h"

#include <cstdlib>

namespace voxmira {

std::uint16_t userDefaultUiLanguage()
{
    const std::string locale = messagesLocaleName([](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name))
            return std::string(value);
        return std::nullopt;
    });
    return windowsLanguageIdForLocale(locale);
}

} // namespace voxmira
