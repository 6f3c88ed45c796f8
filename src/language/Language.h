#pragma once
// The interface language of the run. LoadLanguage runs once, as the main window's last start-up
// step; from then on every window but the main one passes each English text it shows through
// Translate. The confirmation box is in TranslatedMessageDlg.h.
#include "language/core/LanguageCatalog.h"

#include <QString>
#include <cstdint>

namespace voxmira {

// English (United States) as a Windows language identifier.
inline constexpr std::uint16_t EnglishUiLanguageId = 0x0409;

// Chooses the language file of the interface language uiLanguageId, a Windows language
// identifier (or, with a non-empty languageName, the file languageName + ".lang.txt") in the
// folder "Languages" inside executableDir, and makes it the language of the process. Throws
// std::runtime_error when the chosen file cannot be read; every text then stays English.
void LoadLanguage(const QString& languageName, const QString& executableDir,
                  std::uint16_t uiLanguageId = EnglishUiLanguageId);

// The translation of english in the loaded language, or english itself. Never fails.
QString Translate(const QString& english);

// The process-wide language state that LoadLanguage set.
const LanguageCatalog& currentLanguage();

} // namespace voxmira
