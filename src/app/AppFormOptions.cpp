#include "app/AppForm.h"

namespace voxmira {

void TAppForm::wireOptions()
{
}

} // namespace voxmira
