#ifndef REPORT_RUNSTATUS_H
#define REPORT_RUNSTATUS_H

#include <string>
#include <string_view>

// The report of one run: its failures, its warnings and its console lines,
// written through standardStreams.h. Each failure is reported at once as one
// line on standard error, "<program>: <what> <file>: <reason>", and makes
// the run's exit status 1; the run itself goes on. It keeps no record of
// the files: which outputs a run may write, the driver decides from what
// its readings returned (runner/outputRule.h).
class RunStatus {
 public:
  explicit RunStatus(std::string program);

  // Reports a failure on `file`; `err` is the errno value behind it (0 when
  // the system gave none).
  void fail(std::string_view what, std::string_view file, int err);
  // The same, with `note` in brackets after the system's reason.
  void fail(std::string_view what, std::string_view file, int err, std::string_view note);
  // The same with a reason of its own in place of the system's.
  void fail(std::string_view what, std::string_view file, std::string_view reason);

  // Reports on standard error, as "<program>: warning: <text>", something
  // that the user may not have meant but that is no failure: the exit
  // status stays as it is.
  void warn(std::string_view text);

  // Writes `text` and an end of line to standard output and flushes it. The
  // first write that fails is reported, unless the reader went away (EPIPE,
  // `| head`), which is no failure; either way standard output is left
  // alone for the rest of the run.
  void printLine(std::string_view text);

  bool ok() const { return failures == 0; }
  int exitStatus() const { return ok() ? 0 : 1; }

 private:
  void failBecause(std::string_view what, std::string_view file, std::string_view reason, std::string_view note);

  std::string name;
  int failures = 0;
  bool consoleBroken = false;
};

#endif
