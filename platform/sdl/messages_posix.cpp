// platform/sdl/messages.h on POSIX systems: the standard error as it is.
#include "platform/sdl/messages.h"

namespace platform::messages {

void start() {}

}  // namespace platform::messages
