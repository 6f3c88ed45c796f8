#include "common/TextServices.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace voxmira::text {

Implementation implementation() { return Implementation::Icu; }

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    UErrorCode err = U_ZERO_ERROR;
    const int32_t r = u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                       static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &err);
    return U_SUCCESS(err) && r == 0;
}

} // namespace voxmira::text
