#include "app/AppForm.h"

namespace voxmira {

void TAppForm::wireMagnifier()
{
}

} // namespace voxmira
