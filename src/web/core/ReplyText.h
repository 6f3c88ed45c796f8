#pragma once
// Reading a service's reply: its lines, and the value of one "<name>value</name>" line.
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// The reply's lines, split at CR LF, LF or CR. An empty reply has no lines, and a line break at
// the very end does not start another (empty) line; every other byte stays as it is.
std::vector<std::string> SplitReplyLines(std::string_view reply);

// The value of the field name in one reply line: the text between "<name>" and "</name>" when
// the line begins with the first and ends with the second, both compared exactly, with the name
// lowered (ASCII letters) first. Empty when the line or the name is empty or the line does not
// carry the field. Nothing is trimmed.
std::string ReplyTagValue(std::string_view line, std::string_view name);

} // namespace voxmira
