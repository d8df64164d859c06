/*
 * Hands made-up outcomes to reportRead() and reportWrite() and compares the exact lines they
 * print, the value they return and the state of the RunStatus. The outcomes are filled in by hand,
 * so failures such as a full disk or a lock held elsewhere need no real file. Each row gets a new
 * RunStatus named "prog", so that one row's failure cannot reach the next.
 */
#include "runner/fileReport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/support/consoleRun.h"

namespace {

// The wording of an error number differs between systems, so the expected lines ask for it at run
// time.
std::string reason(int err) { return std::strerror(err); }

}  // namespace

// Each outcome of a reading gives its lines on standard error: a failure
// fails the run, and the warnings about the file come only for a file read
// whole, and only warn.
TEST(ReportRead, AFailureFailsTheRunAndAWarningOnlyWarns) {
  const auto outcome = [](ReadOutcome::Failure failure, int err) {
    ReadOutcome read;
    read.failure = failure;
    read.err = err;
    return read;
  };
  const std::vector<std::string> warnings = {"in.txt starts with a mark", "in.txt has another"};
  const std::string warned = "prog: warning: in.txt starts with a mark\nprog: warning: in.txt has another\n";
  // `complete` is expected twice: as the value returned and as status.ok().
  struct Case {
    ReadOutcome read;
    std::vector<std::string> warnings;
    bool complete;
    std::string err;
  };
  // The rows for ENOENT and EIO pass warnings too and expect none of them in the output. An open
  // failure with error 0 must read "unknown error", not the system's text for 0. The "10 seconds"
  // is written out, so changing platform::kFifoWaitSeconds means changing this row.
  const Case cases[] = {
      {outcome(ReadOutcome::Failure::none, 0), {}, true, ""},
      {outcome(ReadOutcome::Failure::none, 0), warnings, true, warned},
      {outcome(ReadOutcome::Failure::open, ENOENT), warnings, false,
       "prog: cannot open in.txt: " + reason(ENOENT) + "\n"},
      {outcome(ReadOutcome::Failure::open, 0), {}, false, "prog: cannot open in.txt: unknown error\n"},
      {outcome(ReadOutcome::Failure::open, platform::kNoWriter),
       {},
       false,
       "prog: cannot open in.txt: no process opened in.txt for writing within 10 seconds\n"},
      {outcome(ReadOutcome::Failure::read, EIO), warnings, false, "prog: cannot read in.txt: " + reason(EIO) + "\n"},
  };
  for (const Case& c : cases) {
    RunStatus status("prog");
    // reportRead() takes no stream, so its lines are caught from the console; the lambda's own
    // result comes back beside them.
    const auto run = captureConsole([&] { return reportRead("in.txt", c.read, c.warnings, status); });
    EXPECT_EQ(c.complete, run.result) << c.err;
    EXPECT_EQ(c.complete, status.ok()) << c.err;
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ("", run.out);
  }
}

TEST(ReportWrite, EachFailureIsOneLineThatSaysWhatHappened) {
  // Sets the error number and two of the flags; rows that need another flag start from this
  // outcome and set it themselves.
  const auto outcome = [](int err, bool notFlushed, bool noRoom) {
    WriteOutcome written;
    written.err = err;
    written.replacedButDirectoryNotFlushed = notFlushed;
    written.outOfRoomToReplace = noRoom;
    return written;
  };
  struct Case {
    WriteOutcome written;
    std::string err;
  };
  // Where a row holds a lambda, it is called on the spot and its result becomes the row's outcome.
  // The lock row spells out "10 seconds", so it follows platform::kLockWaitSeconds.
  const Case cases[] = {
      {outcome(0, false, false), ""},
      {outcome(EISDIR, false, false), "prog: cannot write out.txt: " + reason(EISDIR) + "\n"},
      {outcome(ENOSPC, false, true),
       "prog: cannot write out.txt (replacing it needs room for the old and the new contents at once): " +
           reason(ENOSPC) + "\n"},
      {outcome(EIO, true, false), "prog: replaced out.txt, but cannot flush its directory: " + reason(EIO) + "\n"},
      {[&] {
         WriteOutcome written = outcome(EIO, false, false);
         written.leftIncomplete = true;
         return written;
       }(),
       "prog: cannot write out.txt: " + reason(EIO) + " (it was being written in place and is now incomplete)\n"},
      {[&] {
         WriteOutcome written = outcome(EAGAIN, false, false);
         written.lockedElsewhere = true;
         return written;
       }(),
       "prog: cannot write out.txt (another process has held it locked for 10 seconds): " + reason(EAGAIN) + "\n"},
      {[&] {
         WriteOutcome written = outcome(EACCES, false, false);
         written.nameTakenMeanwhile = true;
         return written;
       }(),
       "prog: cannot write out.txt: " + reason(EACCES) + " (another process put a file at the name meanwhile)\n"},
      {[&] {
         WriteOutcome written = outcome(EACCES, false, false);
         written.refusedInStickyDirectory = true;
         return written;
       }(),
       "prog: cannot write out.txt: " + reason(EACCES) +
           " (it is another user's, in a sticky directory: this user may neither write it nor replace it)\n"},
  };
  for (const Case& c : cases) {
    RunStatus status("prog");
    const auto run = captureConsole([&] { return reportWrite("out.txt", c.written, status); });
    // An empty expected text marks the row for a successful write, so the same test gives the
    // expected return value and status: no line, true and ok.
    EXPECT_EQ(c.err.empty(), run.result) << c.err;
    EXPECT_EQ(c.err.empty(), status.ok()) << c.err;
    EXPECT_EQ(c.err, run.err);
  }

  // A set-ID bit lost on a file written whole is a warning, no failure,
  // that names the bits.
  const std::pair<unsigned long, std::string> lost[] = {
      {platform::kSetUserIdBit, "set-user-ID bit"},
      {platform::kSetGroupIdBit, "set-group-ID bit"},
      {platform::kSetUserIdBit | platform::kSetGroupIdBit, "set-user-ID and set-group-ID bits"},
      {platform::kCapabilityBit, "file capabilities"},
      {platform::kSetUserIdBit | platform::kCapabilityBit, "set-user-ID bit and its file capabilities"},
  };
  // The bits are combined with "|", as the outcome carries them. The pairs cover both ways of
  // joining: two set-ID bits share one phrase, while capabilities are added after "and its".
  for (const auto& [bits, named] : lost) {
    // All other fields keep their defaults, which count as a successful write; the lost bits alone
    // must not turn it into a failure.
    WriteOutcome stripped;
    stripped.privilegesLost = bits;
    RunStatus status("prog");
    const auto run = captureConsole([&] { return reportWrite("out.txt", stripped, status); });
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(status.ok());
    EXPECT_EQ("prog: warning: out.txt was written in place, and the system cleared its " + named +
                  ", which this user may not set again\n",
              run.err);
  }
}
