#include <cerrno>
#include <cstddef>
#include <cwchar>
#include <iterator>

#include "platform/console.h"
#include "platform/consolePieces.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 code units on Windows");

HANDLE handleOf(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode fails on a file, a pipe and the null device.
bool isConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool isConsole(StandardStream stream) {
  // What a standard stream is does not change during a run, so each is
  // asked once.
  static const bool output = isConsoleHandle(handleOf(StandardStream::output));
  static const bool error = isConsoleHandle(handleOf(StandardStream::error));
  return stream == StandardStream::output ? output : error;
}

int writeConsole(StandardStream stream, std::u16string_view units) {
  const HANDLE handle = handleOf(stream);
  const bool whole = writeInPieces(units, kConsolePiece, [handle](std::u16string_view piece) -> std::size_t {
    DWORD written = 0;
    if (::WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(piece.data()), static_cast<DWORD>(piece.size()),
                        &written, nullptr) == 0) {
      return 0;
    }
    return written;
  });
  return whole ? 0 : EIO;
}

bool aloneOnConsole() {
  // The count is that of every process attached, however small the buffer;
  // 0 means that there is no console.
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1) return false;
  return isConsoleHandle(::GetStdHandle(STD_INPUT_HANDLE)) && isConsole(StandardStream::output);
}

void waitForEnter() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  // Keys pressed while the program ran do not close the window.
  ::FlushConsoleInputBuffer(input);
  // A console in its usual line mode hands over a line once Enter ends it;
  // a longer line comes in several reads.
  wchar_t buffer[64];
  for (;;) {
    DWORD got = 0;
    if (::ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr) == 0 || got == 0) return;
    if (std::wmemchr(buffer, L'\r', got) != nullptr || std::wmemchr(buffer, L'\n', got) != nullptr) return;
  }
}

}  // namespace platform
