#include "runner/runStatus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <utility>

#include "platform/platform.h"

namespace {

bool standardOutputClosed = false;

std::string reasonFor(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

void printError(const std::string& line) {
  // Standard error is unbuffered; one write keeps the line in one piece.
  std::fputs((line + "\n").c_str(), stderr);
}

}  // namespace

RunStatus::RunStatus(std::string program) : name(std::move(program)) {}

void RunStatus::fail(std::string_view what, std::string_view file, int err) {
  ++failures;
  std::string line = name;
  line += ": ";
  line += what;
  line += ' ';
  line += file;
  line += ": ";
  line += reasonFor(err);
  printError(line);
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
  if (standardOutputClosed) {
    consoleBroken = true;
    fail("cannot write", "standard output", EBADF);
    return;
  }
  errno = 0;
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout << std::endl;
  if (!std::cout) {
    const int err = errno;
    consoleBroken = true;
    fail("cannot write", "standard output", err);
  }
}

int runProgram(const char* program, const std::function<int()>& body) {
  standardOutputClosed = platform::protectStandardStreams();
  platform::ignoreWriteSignals();
  platform::removeTemporariesOnInterrupt();
  try {
    return body();
  } catch (const std::bad_alloc&) {
    printError(std::string(program) + ": out of memory");
  } catch (const std::exception& e) {
    printError(std::string(program) + ": " + e.what());
  }
  return 1;
}
