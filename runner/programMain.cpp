#include "runner/programMain.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "listfiles/listFiles.h"
#include "platform/directory.h"
#include "report/quoting.h"
#include "report/standardStreams.h"
#include "runner/runProgram.h"

int programMain(const Program& program, int argc, const char* const argv[],
                const std::function<int(const RunOptions&)>& run) {
  RunOptions options;
  if (const auto answered = answerCommandLine(program, argc, argv, options, std::cout, std::cerr)) return *answered;
  const char* name = program.name;
  // The table of --apply is named from where the program was started, as
  // the shell that wrote it there with --changes named it.
  if (options.apply) {
    const ReadOutcome read = readFileBytes(*options.apply, options.applyBytes);
    if (read.failure != ReadOutcome::Failure::none) {
      const int err = read.err != 0 ? read.err : EIO;
      writeLine(platform::StandardStream::error,
                std::string(name) + ": cannot read " + quoteName(*options.apply) + ": " + std::strerror(err));
      return 1;
    }
  }
  if (options.directory) {
    if (const int err = enterDirectory(*options.directory)) {
      writeLine(platform::StandardStream::error,
                std::string(name) + ": cannot enter " + quoteName(*options.directory) + ": " + std::strerror(err));
      return 2;
    }
  }
  return runProgram(name, [&] { return run(options); });
}
