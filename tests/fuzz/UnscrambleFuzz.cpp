// The whole input is a stored "CurrentURL" value, which anyone can edit: unscrambling must give
// valid UTF-8 or nothing, and scrambling valid text must always come back unchanged.
#include "web/core/Scrambler.h"

#include <unicode/ustring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool isValidUtf8(std::string_view s)
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &err);
    return err == U_BUFFER_OVERFLOW_ERROR || err == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(err);
}

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "UnscrambleFuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string plain = voxmira::UnscrambleText(input);
    check(isValidUtf8(plain), "unscrambled text is not valid UTF-8");
    check(plain.size() <= size * 2, "unscrambled text grew out of all proportion");
    check(voxmira::UnscrambleText(voxmira::ScrambleText(plain)) == plain, "a round trip changed the text");
    if (isValidUtf8(input))
        check(voxmira::UnscrambleText(voxmira::ScrambleText(input)) == input, "a round trip changed valid text");
    return 0;
}
