#include "report/runStatus.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "report/standardStreams.h"

namespace {

std::string reasonFor(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

}  // namespace

RunStatus::RunStatus(std::string program) : name(std::move(program)) {}

void RunStatus::fail(std::string_view what, std::string_view file, int err) { fail(what, file, err, {}); }

void RunStatus::fail(std::string_view what, std::string_view file, int err, std::string_view note) {
  failBecause(what, file, reasonFor(err), note);
}

void RunStatus::fail(std::string_view what, std::string_view file, std::string_view reason) {
  failBecause(what, file, reason, {});
}

void RunStatus::failBecause(std::string_view what, std::string_view file, std::string_view reason,
                            std::string_view note) {
  ++failures;
  std::string line = name;
  line += ": ";
  line += what;
  line += ' ';
  line += file;
  line += ": ";
  line += reason;
  if (!note.empty()) {
    line += " (";
    line += note;
    line += ')';
  }
  writeLine(platform::StandardStream::error, line);
}

void RunStatus::warn(std::string_view text) {
  std::string line = name;
  line += ": warning: ";
  line += text;
  writeLine(platform::StandardStream::error, line);
}

void RunStatus::printLine(std::string_view text) {
  if (consoleBroken) return;
  if (standardOutputWasClosed()) {
    consoleBroken = true;
    fail("cannot write", "standard output", EBADF);
    return;
  }
  if (!writeLine(platform::StandardStream::output, text)) {
    const int err = errno;
    consoleBroken = true;
    // A reader that went away early (`| head`) had all it wanted: the rest
    // of the output is dropped without a word, as the GNU tools do.
    if (err != EPIPE) fail("cannot write", "standard output", err);
  }
}
