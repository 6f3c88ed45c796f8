// The interface language id as the system reports it. ctest runs this with LANG=de_DE.UTF-8
// (and no LC_ALL or LC_MESSAGES), which Wine takes for the user's interface language.
#include "language/windows/UiLanguageWin32.h"

#include <gtest/gtest.h>

TEST(UiLanguageWin32, GermanOfGermanyIs1031)
{
    EXPECT_EQ(voxmira::userDefaultUiLanguage(), 1031);
}
