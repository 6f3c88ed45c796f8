/*
 * Keeps one shared AppValues, constructed with empty texts on first use.
 */
#include "app/AppValues.h"

namespace voxmira {

AppValues& appValues()
{
    static AppValues values;
    return values;
}

QString MakerSite()
{
    return QStringLiteral(VOXMIRA_MAKER_SITE);
}

} // namespace voxmira
