/*
 * Asks for calmer motion when VORNEL_REDUCE_MOTION is exactly "1"; unset or "true" gives false.
 */
#include "presentation/Motion.h"

#include <cstdlib>
#include <cstring>

namespace vornel::motion {

bool ReducedByEnvironment() {
    const char* value = std::getenv("VORNEL_REDUCE_MOTION");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace vornel::motion
