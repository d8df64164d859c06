#ifndef REPORT_QUOTING_H
#define REPORT_QUOTING_H

#include <string>
#include <string_view>

// Names as the GNU tools quote them in their messages, so that a message
// stays one line, can be pasted into a shell, and sends no control byte to
// the terminal. The text is read as UTF-8: a well-formed character from
// U+00A0 up is printable and stays as it is; every control byte (below
// 0x20, 0x7F), every byte of a C1 control (U+0080 to U+009F) and every byte
// that is not well-formed UTF-8 is written as a $'...' escape (\t, \n, \r,
// \a, \b, \f, \v, else three octal digits).

// `name` as it is when a shell would read it back unchanged, otherwise in
// single quotes: "reference.txt" stays so, "" is '', "a b" is 'a b',
// "no\nsuch" is 'no'$'\n''such', "it's" is "it's" (double quotes where a
// single quote is all that needs them), "a'$" is 'a'\''$'.
std::string quoteName(std::string_view name);

// `text` always in quotes, as above but 'x' for "x": the form of an option
// or argument in a message ("unrecognized option '--x'").
std::string quoteAlways(std::string_view text);

#endif
