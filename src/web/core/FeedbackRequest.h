#pragma once
// What the feedback window sends to the maker's feedback service, and how it judges the answer.
#include "web/core/UpdateCheck.h"  // PostFormFunction

#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// The text without leading and trailing blanks, line breaks and other control characters
// (bytes up to 0x20, and 0x7F). UTF-8 stays intact: those bytes never occur inside a character.
std::string TrimFeedbackText(std::string_view text);

// Every line break of the text (CR LF, a lone LF or a lone CR) as CR LF, whatever the text box
// holds.
std::string WithCrLfBreaks(std::string_view text);

// The "feedback=" value. chosenEnglish is the English caption of the chosen panel ("I like it!"),
// empty when none is chosen; chosenShown is the caption the panel shows. The choice line is the
// English caption, followed by " (" shown ")" when the two differ, and ends with one CR. The
// message follows, trimmed, with CR LF line breaks.
std::string FeedbackText(std::string_view chosenEnglish, std::string_view chosenShown, std::string_view message);

// The request's fields in the service's order; "email=" only when email is not empty.
std::vector<std::string> buildFeedbackRequest(std::string_view appTitle, std::string_view versionText,
                                              std::string_view feedbackText, std::string_view email);

// A reply is a success when, trimmed, it is exactly "OK" (letter case counts).
bool isFeedbackReceived(std::string_view reply);

// Posts the fields to "https://" + the feedback endpoint of site and, only when that attempt
// raises, to "http://" + the same endpoint; true when the reply that came back is a success.
// Every failure, an exception of the second attempt included, gives false; nothing is kept of
// the error messages.
bool SendFeedback(const PostFormFunction& postForm, std::string_view site, const std::vector<std::string>& fields,
                  int timeoutMs);

} // namespace voxmira
