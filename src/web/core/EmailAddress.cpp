#include "web/core/EmailAddress.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace voxmira {

namespace {

// "$" is made to mean the very end of the text: by default PCRE would also let it match before
// a final line break, and "a@b.c" followed by a line feed is no address.
constexpr char Pattern[] = "^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$";

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// Compiled once, on first use (thread-safe), and only read afterwards.
const pcre2_code* emailPattern()
{
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        return std::unique_ptr<pcre2_code, CodeDeleter>(pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>(Pattern), PCRE2_ZERO_TERMINATED, PCRE2_DOLLAR_ENDONLY, &error, &offset,
            nullptr));
    }();
    return code.get();
}

// The pattern backtracks over the domain's last part, quadratically in the text's length; the
// window allows 100 characters, but any caller must get an answer quickly.
constexpr uint32_t MatchLimit = 1'000'000;

} // namespace

bool IsValidEmail(std::string_view text)
{
    const pcre2_code* code = emailPattern();
    if (!code || text.empty())
        return false;
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code, nullptr));
    const std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(pcre2_match_context_create(nullptr));
    if (!data || !context)
        return false;
    pcre2_set_match_limit(context.get(), MatchLimit);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, PCRE2_NOTEMPTY,
                               data.get(), context.get());
    return rc > 0;
}

} // namespace voxmira
