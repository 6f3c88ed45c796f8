#include "web/PostForm.h"

#include <stdexcept>

namespace voxmira {

void FormPosterNone::prepare()
{
    throw std::runtime_error("No HTTP client is available");
}

std::string FormPosterNone::PostForm(const std::string&, const std::vector<std::string>&, int, const PostFormOptions&)
{
    prepare();
    return {};
}

} // namespace voxmira
