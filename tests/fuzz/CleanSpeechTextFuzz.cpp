// Any UTF-16 text cleans without a fault, and the result keeps the cleaning's promises: no
// markup characters, no blanks at the ends, and cleaning it again changes nothing.
#include "speech/core/SpeechText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::u16string out = voxmira::CleanSpeechText(text);
    if (out.find_first_of(u"&<>") != std::u16string::npos)
        std::abort();
    if (!out.empty() && (out.front() <= u' ' || out.back() <= u' '))
        std::abort();
    if (voxmira::CleanSpeechText(out) != out)
        std::abort();
    (void)voxmira::SpeakXML(out, size % 25 - 12);
    return 0;
}
