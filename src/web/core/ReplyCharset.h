#pragma once
// Turning a reply's bytes into UTF-8 text by the character set its Content-Type names.
#include <string>
#include <string_view>

namespace voxmira {

// The "charset" parameter of a Content-Type value (name in any case, value unquoted and
// without blanks); empty when there is none.
std::string charsetOfContentType(std::string_view contentType);

// The body as UTF-8. An empty or unknown charset reads the bytes as UTF-8. Bytes that do not
// belong to the charset become U+FFFD, and one leading byte-order mark is dropped, so the
// result is always valid UTF-8.
std::string decodeReplyBody(std::string_view body, std::string_view charset);

} // namespace voxmira
