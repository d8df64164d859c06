#ifndef TESTS_SUPPORT_FAKECONSOLE_H
#define TESTS_SUPPORT_FAKECONSOLE_H

#include <string>

#include "platform/console.h"

// A console window for tests on any platform: fakeConsole.cpp defines the
// functions of platform/console.h in place of console_posix.cpp or
// console_win32.cpp, for a test binary linked with it. Each standard
// stream is a console or not as `isConsole` says; what is written to a
// console is kept in `shown`; `failWith` (an errno value) makes every
// console write fail.
struct FakeConsoleStream {
  bool isConsole = false;
  std::u16string shown;
  int failWith = 0;
};

// The fake's state for `stream`, reset by resetFakeConsole().
FakeConsoleStream& fakeConsole(platform::StandardStream stream);
void resetFakeConsole();

#endif
