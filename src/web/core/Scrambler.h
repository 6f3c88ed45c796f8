#pragma once
// Keeps the stored download address from being read or edited by eye. This is obfuscation of a
// value the service sent in the clear, not protection of a secret: the constants are in the build.
#include <string>
#include <string_view>

namespace voxmira {

// The UTF-8 bytes of text, each XOR-ed with a running 16-bit key, as upper-case hex pairs.
// An empty text gives an empty text.
std::string ScrambleText(std::string_view text);

// The inverse of ScrambleText. The text is read two characters at a time (a last single one is
// ignored), letters in either case; a pair that is not a hexadecimal byte makes the result
// empty. Plain bytes that are not UTF-8 become U+FFFD, so the result is always valid UTF-8 and
// UnscrambleText(ScrambleText(x)) == x for every valid UTF-8 text x.
std::string UnscrambleText(std::string_view scrambled);

} // namespace voxmira
