#include "runner/programMain.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/directory.h"
#include "report/quoting.h"
#include "report/standardStreams.h"
#include "runner/runProgram.h"

int programMain(const Program& program, int argc, const char* const argv[],
                const std::function<int(const RunOptions&)>& run) {
  RunOptions options;
  if (const auto answered = answerCommandLine(program, argc, argv, options, std::cout, std::cerr)) return *answered;
  const char* name = program.name;
  if (options.directory) {
    if (const int err = enterDirectory(*options.directory)) {
      writeLine(platform::StandardStream::error,
                std::string(name) + ": cannot enter " + quoteName(*options.directory) + ": " + std::strerror(err));
      return 2;
    }
  }
  return runProgram(name, [&] { return run(options); });
}
