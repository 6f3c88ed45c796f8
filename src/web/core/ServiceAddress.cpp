#include "web/core/ServiceAddress.h"

#include <algorithm>

namespace voxmira {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // Must come before the comparison, which reads as many characters of text as prefix has.
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

} // namespace

std::string UpdateEndpoint(std::string_view site)
{
    return std::string(site) + "/php/check2.php";
}

std::string FeedbackEndpoint(std::string_view site)
{
    return std::string(site) + "/php/feedback.php";
}

bool isSecureAddress(std::string_view address)
{
    return address.starts_with("https://");
}

std::string MakerHomePage(std::string_view site)
{
    return "http://" + std::string(site);
}

std::string browserSafeAddress(std::string_view address, std::string_view site)
{
    std::string_view rest;
    if (startsWithNoCase(address, "http://"))
        rest = address.substr(7);
    else if (startsWithNoCase(address, "https://"))
        rest = address.substr(8);
    else
        return MakerHomePage(site);
    // The whole address is tested, not only the host. The unsigned value matters: as a negative
    // char, a UTF-8 byte above 0x7F would count as a control character.
    const bool unsafeChar = std::any_of(address.begin(), address.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7F;
    });
    // The host is what comes before the first "/", "?" or "#"; an address without one is no web page.
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (unsafeChar || host.empty() || host.front() == '@' || host.front() == ':')
        return MakerHomePage(site);
    return std::string(address);
}

} // namespace voxmira
