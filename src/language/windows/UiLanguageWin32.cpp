/*
 * Hands on the identifier Windows reports, without any lookup or fallback.
 */
#include "language/windows/UiLanguageWin32.h"

#include <windows.h>

namespace voxmira {

std::uint16_t userDefaultUiLanguage()
{
    return GetUserDefaultUILanguage();
}

} // namespace voxmira
