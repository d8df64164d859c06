#include "cards/windowsMarks.h"

WindowsMarks findWindowsMarks(std::string_view bytes, bool crLfIsLineEnd) {
  WindowsMarks marks;
  marks.byteOrderMark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  marks.crLfLineEnds = !crLfIsLineEnd && bytes.find("\r\n") != std::string_view::npos;
  return marks;
}

std::vector<std::string> windowsMarkWarnings(std::string_view path, const WindowsMarks& marks) {
  // Each warning names the README paragraph that gives the one-line fix.
  std::vector<std::string> warnings;
  if (marks.byteOrderMark) {
    warnings.push_back(std::string(path) +
                       " starts with a UTF-8 byte-order mark; its three bytes are kept as the start of the first name "
                       "(README: \"Byte-order mark\")");
  }
  if (marks.crLfLineEnds) {
    warnings.push_back(std::string(path) +
                       " has Windows (CR LF) line ends; each CR is kept as part of its line (README: \"Line ends\")");
  }
  return warnings;
}
