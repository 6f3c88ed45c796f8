#pragma once
// The one e-mail check of the feedback window.
#include <string_view>

namespace voxmira {

// Whether the whole text (UTF-8) is an e-mail address of the accepted form: one or more ASCII
// letters, digits, "_", ".", "+" or "-"; "@"; one or more ASCII letters, digits or "-"; a dot;
// any run of ASCII letters, digits, "-" and "."; and at least one ASCII letter or digit at the
// very end. Nothing is trimmed here; a text with a blank, a line break or a non-ASCII letter
// anywhere is rejected. Never throws; a text the engine gives up on is rejected.
bool IsValidEmail(std::string_view text);

} // namespace voxmira
