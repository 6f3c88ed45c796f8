#pragma once
// The body of a form post: ordered "name=value" fields, percent-encoded from UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// Every byte but the unreserved ones (letters, digits, "-", "_", ".", "~") becomes "%XX", so a
// blank is "%20" and "=", "&", "+" and line breaks in a value survive any standard form decoder.
std::string percentEncode(std::string_view utf8);

// The fields joined by "&" in list order, each as its encoded name, "=", its encoded value.
// The name is the text before a field's first "=", the value everything after it; a field
// without "=" is a name with an empty value.
std::string EncodeFormFields(const std::vector<std::string>& fields);

} // namespace voxmira
