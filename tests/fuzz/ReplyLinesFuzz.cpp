// The whole input is a service's reply: splitting it must keep every byte that is not a line
// break, in order, and the update check's reading of it must never fail.
#include "web/core/ReplyText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = voxmira::SplitReplyLines(reply);

    std::string joined, kept;
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) {
            std::fprintf(stderr, "a line holds a line break\n");
            std::abort();
        }
        joined += line;
    }
    for (const char c : reply)
        if (c != '\r' && c != '\n')
            kept += c;
    if (joined != kept || (reply.empty() != lines.empty())) {
        std::fprintf(stderr, "splitting lost or invented bytes\n");
        std::abort();
    }
    for (const std::string& line : lines)
        for (const char* name : {"version", "url", "result"})
            (void)voxmira::ReplyTagValue(line, name);
    return 0;
}
