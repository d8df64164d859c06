#include "listfiles/windowsMarks.h"

WindowsMarks findWindowsMarks(std::string_view bytes, bool crLfIsLineEnd) {
  WindowsMarks marks;
  marks.byteOrderMark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  marks.crLfLineEnds = !crLfIsLineEnd && bytes.find("\r\n") != std::string_view::npos;
  return marks;
}
