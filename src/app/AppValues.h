#pragma once
// Process-wide values, written once by the main window's start-up and only read afterwards.
#include <QString>

namespace voxmira {

struct AppValues {
    QString CompanyName;
    QString ProductName;
    QString AppTitle;     // CompanyName + " - " + ProductName
    QString VersionText;  // "major.minor"
    QString DataFolder;   // always ends with "/"
};

AppValues& appValues();

// Host of the maker's web site (optionally with ":port"), fixed by the build.
QString MakerSite();

} // namespace voxmira
