#include "report/standardStreams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/fakeConsole.h"

// Built with the fake console of tests/support instead of the platform's:
// which streams are console windows is the test's to say.

namespace {

using platform::StandardStream;

struct Written {
  bool ok;
  std::string out, err;
  std::u16string shownOut, shownErr;
};

Written writeWith(bool outIsConsole, bool errIsConsole, StandardStream stream, const std::string& text) {
  resetFakeConsole();
  fakeConsole(StandardStream::output).isConsole = outIsConsole;
  fakeConsole(StandardStream::error).isConsole = errIsConsole;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool ok = writeLine(stream, text);
  Written w{ok, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr(),
            fakeConsole(StandardStream::output).shown, fakeConsole(StandardStream::error).shown};
  resetFakeConsole();
  return w;
}

}  // namespace

// A line to a console window goes as the characters of its UTF-8, with CR
// LF; a line that is not UTF-8, and every line to a file or a pipe, goes as
// its bytes.
TEST(WriteLine, AConsoleGetsCharactersAndEverythingElseBytes) {
  const std::string cafe = "Caf\xC3\xA9 \xF0\x9F\x98\x80";
  const std::u16string cafeUnits = u"Caf\u00E9 \U0001F600\r\n";
  const std::string broken = "Caf\xE9";  // Latin-1, not UTF-8
  struct Case {
    const char* what;
    bool outIsConsole, errIsConsole;
    StandardStream stream;
    std::string text;
    std::string out, err;
    std::u16string shownOut, shownErr;
  };
  const Case cases[] = {
      {"output to a file", false, false, StandardStream::output, cafe, cafe + "\n", "", u"", u""},
      {"error to a file", false, false, StandardStream::error, cafe, "", cafe + "\n", u"", u""},
      {"output to a console", true, false, StandardStream::output, cafe, "", "", cafeUnits, u""},
      {"error to a console", false, true, StandardStream::error, cafe, "", "", u"", cafeUnits},
      {"output to a file while error is a console", false, true, StandardStream::output, cafe, cafe + "\n", "", u"",
       u""},
      {"not UTF-8 to a console", true, true, StandardStream::output, broken, broken + "\n", "", u"", u""},
      {"an empty line to a console", true, true, StandardStream::error, "", "", "", u"", u"\r\n"},
  };
  for (const Case& c : cases) {
    const Written w = writeWith(c.outIsConsole, c.errIsConsole, c.stream, c.text);
    EXPECT_TRUE(w.ok) << c.what;
    EXPECT_EQ(c.out, w.out) << c.what;
    EXPECT_EQ(c.err, w.err) << c.what;
    EXPECT_EQ(c.shownOut, w.shownOut) << c.what;
    EXPECT_EQ(c.shownErr, w.shownErr) << c.what;
  }
}

TEST(WriteLine, AFailedConsoleWriteIsReportedWithItsErrno) {
  resetFakeConsole();
  fakeConsole(StandardStream::output).isConsole = true;
  fakeConsole(StandardStream::output).failWith = EIO;
  errno = 0;
  EXPECT_FALSE(writeLine(StandardStream::output, "Lantern"));
  EXPECT_EQ(EIO, errno);
  resetFakeConsole();
}
