/*
 * Builds the form fields for a feedback message, posts them and judges the reply. FeedbackText()
 * trims the message and unifies its line breaks, buildFeedbackRequest() places the result among
 * the fields, and SendFeedback() posts them. The functions share no state, and the network is
 * reached only through the function passed in.
 */
#include "web/core/FeedbackRequest.h"

#include "web/core/ServiceAddress.h"

namespace voxmira {

namespace {

bool isTrimmed(char ch)
{
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the <= 0x20 test;
    // the cast prevents that.
    const auto c = static_cast<unsigned char>(ch);
    return c <= 0x20 || c == 0x7F;
}

} // namespace

std::string TrimFeedbackText(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string WithCrLfBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise give a second break.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string FeedbackText(std::string_view chosenEnglish, std::string_view chosenShown, std::string_view message)
{
    std::string text;
    if (!chosenEnglish.empty()) {
        text += chosenEnglish;
        if (chosenShown != chosenEnglish) {
            text += " (";
            text += chosenShown;
            text += ')';
        }
        text += '\r';
    }
    text += WithCrLfBreaks(TrimFeedbackText(message));
    return text;
}

std::vector<std::string> buildFeedbackRequest(std::string_view appTitle, std::string_view versionText,
                                              std::string_view feedbackText, std::string_view email)
{
    std::vector<std::string> fields{
        "cmd=feedback",
        "appname=" + std::string(appTitle),
        "version=" + std::string(versionText),
        "feedback=" + std::string(feedbackText),
    };
    if (!email.empty())
        fields.push_back("email=" + std::string(email));
    return fields;
}

bool isFeedbackReceived(std::string_view reply)
{
    return TrimFeedbackText(reply) == "OK";
}

bool SendFeedback(const PostFormFunction& postForm, std::string_view site, const std::vector<std::string>& fields,
                  int timeoutMs)
{
    if (!postForm)
        return false;
    const std::string endpoint = FeedbackEndpoint(site);
    std::string reply;
    try {
        reply = postForm("https://" + endpoint, fields, timeoutMs);
    } catch (...) {
        // Only an exception leads here; a reply other than "OK" is final. Each attempt gets the
        // full timeoutMs.
        try {
            reply = postForm("http://" + endpoint, fields, timeoutMs);
        } catch (...) {
            reply.clear();
        }
    }
    return isFeedbackReceived(reply);
}

} // namespace voxmira
