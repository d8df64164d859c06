#ifndef PLATFORM_CONSOLE_H
#define PLATFORM_CONSOLE_H

#include <string_view>

// The console window of Windows, which shows characters rather than bytes.
// One implementation per platform, chosen by the build: console_posix.cpp,
// where a terminal is written bytes like a file and none of this applies,
// and console_win32.cpp.
namespace platform {

enum class StandardStream { output, error };

// True when `stream` is a console window, which is written characters as
// UTF-16 (writeConsole) rather than bytes; a file or a pipe is not one.
// Always false on POSIX.
bool isConsole(StandardStream stream);

// Writes `units` to the console `stream`. Returns 0 or an errno value.
int writeConsole(StandardStream stream, std::u16string_view units);

// True when the program is the only process attached to its console and
// reads from and writes to it: started from Explorer, by a double-click, so
// that its window closes as soon as it ends. False when it was started from
// a command prompt, a script or with its standard streams redirected, and
// always on POSIX.
bool aloneOnConsole();

// Waits until Enter is pressed on the console that is standard input, or
// until it gives no more input.
void waitForEnter();

}  // namespace platform

#endif
