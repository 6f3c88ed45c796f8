#include "app/AppForm.h"

namespace voxmira {

void TAppForm::wireSpeech()
{
}

} // namespace voxmira
