#pragma once
// What the reading takes from a foreign program's accessibility tree, as pure rules: text with
// the object replacement characters taken out, the paragraph at a character offset, and what a
// labelled field says. Text is UTF-16, counted in code units (as the accessibility offsets are
// counted in characters, a caller converts at its boundary).
#include <cstddef>
#include <string>
#include <string_view>

namespace voxmira {

// U+FFFC stands in for an embedded object (an image, a child element of a web page): nothing a
// person could hear. Every one goes.
std::u16string dropObjectReplacements(std::u16string_view text);

// Whether a text says nothing once its object replacements are gone: empty, or only those and
// code units at or below U+0020. Such a text counts as no text (the object's name is read).
bool isBlankAccessibleText(std::u16string_view text);

// Line feed, carriage return, and the Unicode line and paragraph separators end a paragraph.
bool isParagraphBreak(char16_t c);

// The paragraph around a position of a piece of text: [start, end) within the piece, without
// its breaks. A position on a break belongs to the paragraph that the break ends; a position
// past the end belongs to the last paragraph. startOpen / endOpen tell that no break was found
// before / after it in the piece, so that a caller holding only a window of a longer text knows
// whether to look further.
struct ParagraphSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    bool startOpen = true;
    bool endOpen = true;
};
ParagraphSpan paragraphAround(std::u16string_view text, std::size_t position);

// What an editable field says: "label, content"; the label alone when the field is empty or
// the label already is its content; the content alone when it has no label. A password field
// says its label and never its content.
std::u16string fieldReading(std::u16string_view label, std::u16string_view content, bool password);

} // namespace voxmira
