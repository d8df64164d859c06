#include "listfiles/windowsMarks.h"

#include "platform/platform.h"

WindowsMarks findWindowsMarks(std::string_view bytes, bool crLfIsLineEnd) {
  WindowsMarks marks;
  marks.byteOrderMark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  marks.crLfLineEnds = !crLfIsLineEnd && bytes.find("\r\n") != std::string_view::npos;
  return marks;
}

void warnOfWindowsMarks(const std::string& path, std::string_view bytes, RunStatus& status) {
  const WindowsMarks marks = findWindowsMarks(bytes, platform::readsCrLfAsLineEnd());
  // Each warning names the README paragraph that gives the one-line fix.
  if (marks.byteOrderMark) {
    status.warn(path +
                " starts with a UTF-8 byte-order mark; its three bytes are kept as the start of the first name "
                "(README: \"Byte-order mark\")");
  }
  if (marks.crLfLineEnds) {
    status.warn(path + " has Windows (CR LF) line ends; each CR is kept as part of its line (README: \"Line ends\")");
  }
}
