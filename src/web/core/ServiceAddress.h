#pragma once
// Where the maker's services live and which addresses the program may hand to a browser.
#include <string>
#include <string_view>

namespace voxmira {

// Endpoints without a scheme: the site (host, optionally ":port") followed by the path.
std::string UpdateEndpoint(std::string_view site);
std::string FeedbackEndpoint(std::string_view site);

// Time-out of each phase of one request, in milliseconds.
inline constexpr int UpdateTimeoutMs = 10000;
inline constexpr int FeedbackTimeoutMs = 3000;

// The scheme rule: only an address that begins with "https://" exactly (lower case) is sent
// over TLS; every other address takes the plain path.
bool isSecureAddress(std::string_view address);

// The maker's home page: "http://" + site.
std::string MakerHomePage(std::string_view site);

// An address that came from the network, made safe to open in a browser: it is used only when
// it is an "http://" or "https://" address (scheme in any case) with a host and without blanks
// or control characters; anything else (empty, "file:", "javascript:", a program path...) gives
// the maker's home page instead.
std::string browserSafeAddress(std::string_view address, std::string_view site);

} // namespace voxmira
