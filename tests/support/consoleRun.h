#ifndef TESTS_SUPPORT_CONSOLERUN_H
#define TESTS_SUPPORT_CONSOLERUN_H

#include <gtest/gtest.h>

#include <string>
#include <utility>

// What one call gave back and printed.
template <typename Result>
struct ConsoleRun {
  Result result;
  std::string out;
  std::string err;
};

// Calls `body` (a whole run of a driver, in the current directory) with
// standard output and standard error captured, and returns its result and
// both texts.
template <typename Body>
auto captureConsole(Body&& body) -> ConsoleRun<decltype(body())> {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto result = std::forward<Body>(body)();
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  return {result, std::move(out), std::move(err)};
}

#endif
