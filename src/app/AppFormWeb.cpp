#include "app/AppForm.h"

namespace voxmira {

void TAppForm::wireWeb()
{
}

} // namespace voxmira
