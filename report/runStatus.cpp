#include "report/runStatus.h"

#include <algorithm>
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
  ++failures;
  std::string line = name;
  line += ": ";
  line += what;
  line += ' ';
  line += file;
  line += ": ";
  line += reasonFor(err);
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

void RunStatus::noteInput(std::string_view file, bool complete) {
  const auto known = std::find(incompleteInputs.begin(), incompleteInputs.end(), file);
  const bool listed = known != incompleteInputs.end();
  if (complete && listed) {
    incompleteInputs.erase(known);
  } else if (!complete && !listed) {
    incompleteInputs.emplace_back(file);
  }
}

bool RunStatus::inputComplete(std::string_view file) const {
  return std::find(incompleteInputs.begin(), incompleteInputs.end(), file) == incompleteInputs.end();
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
    fail("cannot write", "standard output", err);
  }
}
