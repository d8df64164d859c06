#ifndef CARDS_WINDOWSMARKS_H
#define CARDS_WINDOWSMARKS_H

#include <string>
#include <string_view>
#include <vector>

// Signs that an input file was saved by a Windows editor, which the list
// rules read as data although the user hardly meant them to be: a UTF-8
// byte-order mark (EF BB BF) at the start, whose bytes begin the first name,
// and, where the platform reads only LF as a line end, lines that end in
// CR LF, whose CR stays at the end of the line.
struct WindowsMarks {
  bool byteOrderMark = false;
  bool crLfLineEnds = false;
};

// The marks in `bytes`, a whole file; `crLfIsLineEnd` as in forEachLine.
WindowsMarks findWindowsMarks(std::string_view bytes, bool crLfIsLineEnd);

// The warning for each of `marks` found in the input file `path`, in the
// order the programs give them, without the "<program>: warning: " before.
std::vector<std::string> windowsMarkWarnings(std::string_view path, const WindowsMarks& marks);

#endif
