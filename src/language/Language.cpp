/*
 * Qt strings are converted here for one process-wide catalog, which loading refills and
 * translating reads.
 */
#include "language/Language.h"

namespace voxmira {

namespace {

LanguageCatalog& catalog()
{
    // Built on first use, so a text translated before any load meets an empty catalog and stays
    // English.
    static LanguageCatalog instance;
    return instance;
}

} // namespace

void LoadLanguage(const QString& languageName, const QString& executableDir, std::uint16_t uiLanguageId)
{
    catalog().load(std::filesystem::path(executableDir.toStdString()), uiLanguageId,
                   languageName.toStdString());
}

QString Translate(const QString& english)
{
    return QString::fromStdString(catalog().translate(english.toStdString()));
}

const LanguageCatalog& currentLanguage()
{
    return catalog();
}

} // namespace voxmira
