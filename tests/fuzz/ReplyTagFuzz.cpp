// Input: a field name, a NUL byte, then one reply line. The value found must be exactly what
// lies between the tags, and putting a value between the tags must find it again.
#include "web/core/ReplyText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "ReplyTagFuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view name = input.substr(0, nul);
    const std::string_view line = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    const std::string value = voxmira::ReplyTagValue(line, name);
    std::string lowered(name);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (!value.empty())
        check(line == "<" + lowered + ">" + value + "</" + lowered + ">", "value is not what lies between the tags");
    if (!name.empty())
        check(voxmira::ReplyTagValue("<" + lowered + ">" + std::string(line) + "</" + lowered + ">", name) == line,
              "a value between the tags is not found");
    return 0;
}
