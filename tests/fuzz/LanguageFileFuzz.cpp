// Language files come from the folder beside the executable, which anyone installing a
// translation may fill: any bytes must be read and looked up without a fault.
#include "language/core/LanguageFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = voxmira::splitLanguageFileLines(bytes);
    std::size_t total = 0;
    for (const std::string& line : lines)
        total += line.size();
    if (total > size)
        __builtin_trap();  // lines are pieces of the input, never more

    // Look up every key the input holds, and a few fixed ones.
    for (const std::string& line : lines) {
        if (line.size() > 1 && line[0] == '{') {
            const std::size_t close = line.find('}');
            if (close != std::string::npos && close > 1) {
                const std::string key = line.substr(1, close - 1);
                const std::string text = voxmira::translateFromLines(lines, key);
                if (text.empty())
                    __builtin_trap();  // an empty translation gives the key, and this key is not empty
            }
        }
    }
    for (const char* key : {"OK", "", "About %s", "{", "}"})
        (void)voxmira::translateFromLines(lines, key);
    (void)voxmira::isValidUtf8(bytes);
    return 0;
}
