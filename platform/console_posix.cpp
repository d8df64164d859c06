#include <cerrno>

#include "platform/console.h"

namespace platform {

// A terminal shows the bytes written to it in its own encoding, so every
// line goes to it as bytes; and a program started from a file manager that
// opens a terminal for it is left to that terminal's own settings.
bool isConsole(StandardStream) { return false; }

int writeConsole(StandardStream, std::u16string_view) { return ENOTSUP; }

bool aloneOnConsole() { return false; }

void waitForEnter() {}

}  // namespace platform
