/*
 * Detects root by the effective user ID, not the real one.
 */
#include "speech/linux/Administrator.h"

#include <unistd.h>

namespace voxmira {

bool isAdministrator()
{
    return geteuid() == 0;
}

} // namespace voxmira
