#pragma once
// The reading loop's text rules: a captured caption cleaned for speech, and the markup that
// speaks it at the slider's rate. Text is UTF-16, counted in code units.
#include <string>
#include <string_view>

namespace voxmira {

// Trims code units at or below U+0020 from both ends; "&&" becomes "and", any other "&" goes
// (accelerator markers), "<" and ">" become words; then trims again. One pass per step, left
// to right, linear in the length. The result never holds '&', '<' or '>'.
std::u16string CleanSpeechText(std::u16string_view text);

// Display text (an accessibility name, a window title) shows "&" as itself: doubling every
// "&" makes the cleaning speak it as "and" instead of dropping it as an accelerator marker.
std::u16string doubleAmpersands(std::u16string_view text);

// The rate text of a slider position: "0", "+1".."+10", "-1".."-10". Positions outside
// -10..10 are clamped first.
std::u16string speechRateText(int position);

// The text wrapped in volume 50, the rate of the slider position and middle pitch 0; the text
// is put in unchanged (the cleaned text holds no markup characters).
std::u16string SpeakXML(std::u16string_view str, int position);

} // namespace voxmira
