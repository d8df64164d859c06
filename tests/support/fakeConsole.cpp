#include "tests/support/fakeConsole.h"

namespace {

FakeConsoleStream output;
FakeConsoleStream error;

}  // namespace

FakeConsoleStream& fakeConsole(platform::StandardStream stream) {
  return stream == platform::StandardStream::output ? output : error;
}

void resetFakeConsole() {
  output = FakeConsoleStream{};
  error = FakeConsoleStream{};
}

namespace platform {

bool isConsole(StandardStream stream) { return fakeConsole(stream).isConsole; }

int writeConsole(StandardStream stream, std::u16string_view units) {
  FakeConsoleStream& console = fakeConsole(stream);
  if (console.failWith != 0) return console.failWith;
  console.shown.append(units);
  return 0;
}

bool aloneOnConsole() { return false; }

void waitForEnter() {}

}  // namespace platform
