// Interrupted and concurrent runs, end to end (Linux): a built program runs
// on a generated card list of a few megabytes, in a scratch directory that
// holds older outputs with known bytes, and is sent SIGINT, SIGTERM, SIGHUP
// or SIGKILL at a moment of the run. Afterwards each output must be byte for
// byte either the older file or the new one (as an uninterrupted run writes
// it), the directory must hold no other file, and the program must have
// ended by that signal (a shell shows 128 + n), or have finished normally
// when the signal came too late.
//
//   interrupt_tests PROGRAM BINARY [gtest options]
//
// The moments: seeded random times spread over the whole run, and, for
// each output, the moment its new contents start being written. That moment
// is found by polling /proc/PID/fd for a file in the working directory that
// is neither an input nor an output (which is open under its own name while
// it is replaced): an unnamed file shows as "DIR/#INODE (deleted)", a named
// temporary file by its name.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratchDir.h"

namespace fs = std::filesystem;

namespace {

std::string programName;
std::string programPath;

using Clock = std::chrono::steady_clock;

// The outputs of the program, in the order it writes them.
std::vector<std::string> outputs() {
  if (programName == "cardrestore-onepass") return {"cardOutput.txt", "repairedCards.txt"};
  return {"repairedCards.txt", "scrambledList.txt"};
}

// A card list of about 3 MB and 15,000 reference names from a fixed seed:
// most cards are one or two typos away from a reference name, some are
// junk, so that both outputs are large.
void generateInputs(const fs::path& dir) {
  std::mt19937 draw(20261222);
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  auto word = [&] {
    std::string w(1, static_cast<char>('A' + draw() % 26));
    for (std::size_t n = 3 + draw() % 7; n > 0; --n) w += letters[draw() % 26];
    return w;
  };
  std::vector<std::string> names;
  std::string reference;
  for (int i = 0; i < 15000; ++i) {
    std::string name = word() + " " + word();
    if (draw() % 2 == 0) name += " " + word();
    names.push_back(name);
    reference += name + "\n";
  }
  std::string cards;
  for (int i = 0; i < 50000; ++i) {
    std::string name = names[draw() % names.size()];
    if (draw() % 10 == 0) {
      name = "Qx" + word() + word();  // far from every name
    } else {
      for (std::size_t typos = draw() % 3; typos > 0; --typos) name[draw() % name.size()] = letters[draw() % 26];
    }
    cards += name + "|{" + std::to_string(draw() % 9) + "}{R}|" + std::to_string(draw() % 12) + "|Creature - Beast|" +
             std::to_string(1 + draw() % 4) + "\n";
  }
  writeFile(dir / "scrambled.txt", cards);
  writeFile(dir / "reference.txt", reference);
}

// Older outputs with known bytes.
std::string olderBytes(const std::string& output) {
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += "older " + output + " line " + std::to_string(i) + "|a|b|c|d\n";
  return bytes;
}

struct Ending {
  bool signalled = false;
  int code = -1;  // the signal, or the exit status
};

Ending endingOf(int status) {
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Starts the program in `dir` with every signal at its default action,
// standard output and error to files beside `dir`.
pid_t start(const fs::path& dir, const std::string& consoleName) {
  std::fflush(nullptr);  // or the child's freopen would write out what is buffered here
  const pid_t child = ::fork();
  if (child != 0) return child;
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
  const std::string out = (dir.parent_path() / (consoleName + ".out")).string();
  const std::string err = (dir.parent_path() / (consoleName + ".err")).string();
  if (::chdir(dir.c_str()) != 0 || std::freopen("/dev/null", "r", stdin) == nullptr ||
      std::freopen(out.c_str(), "w", stdout) == nullptr || std::freopen(err.c_str(), "w", stderr) == nullptr) {
    ::_exit(126);
  }
  ::execl(programPath.c_str(), programPath.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

Ending wait(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return {};
  return endingOf(status);
}

// The files that `pid` has open in `dir` other than the inputs and the
// outputs: the new contents of the outputs being written.
std::set<std::string> filesBeingWritten(pid_t pid, const fs::path& dir) {
  std::set<std::string> found;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = ::opendir(fds.c_str());
  if (listing == nullptr) return found;
  const std::string inside = dir.string() + "/";
  char target[4096];
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    const ssize_t length = ::readlinkat(::dirfd(listing), entry->d_name, target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string path(target, static_cast<std::size_t>(length));
    if (path.compare(0, inside.size(), inside) != 0) continue;
    const std::string name = path.substr(inside.size());
    const std::vector<std::string> named = outputs();
    if (name == "scrambled.txt" || name == "reference.txt") continue;
    if (std::find(named.begin(), named.end(), name) == named.end()) found.insert(name);
  }
  ::closedir(listing);
  return found;
}

// Waits until the `nth` (from 1) distinct file being written appears, and
// returns true then; false when the program ended first.
bool awaitWriter(pid_t pid, const fs::path& dir, std::size_t nth) {
  std::set<std::string> seen;
  for (;;) {
    const std::set<std::string> now = filesBeingWritten(pid, dir);
    seen.insert(now.begin(), now.end());
    if (seen.size() >= nth) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
      return false;
    }
  }
}

class InterruptedRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new ScratchDir;
    inputs = scratch->path() / "inputs";
    fs::create_directory(inputs);
    generateInputs(inputs);
    // The new bytes, from an uninterrupted run, and how long one takes (the
    // shorter of two, the first of which may find the files uncached).
    fs::path run;
    for (int i = 0; i < 2; ++i) {
      run = prepare();
      const Clock::time_point begin = Clock::now();
      const Ending ending = wait(start(run, "reference"));
      const Clock::duration took = Clock::now() - begin;
      if (i == 0 || took < duration) duration = took;
      ASSERT_FALSE(ending.signalled);
      ASSERT_EQ(0, ending.code) << readFile(scratch->path() / "reference.err");
    }
    for (const std::string& output : outputs()) {
      newBytes[output] = readFile(run / output);
      ASSERT_NE(olderBytes(output), newBytes[output]);
    }
    newConsole = readFile(scratch->path() / "reference.out");
  }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
  }

  // A fresh working directory with both inputs and older outputs.
  static fs::path prepare() {
    const fs::path run = scratch->path() / "run";
    fs::remove_all(run);
    fs::create_directory(run);
    for (const char* input : {"scrambled.txt", "reference.txt"}) fs::copy_file(inputs / input, run / input);
    for (const std::string& output : outputs()) writeFile(run / output, olderBytes(output));
    return run;
  }

  // Checks what a run sent `signal` left behind; returns the outputs that
  // are still the older ones.
  static std::set<std::string> check(const fs::path& run, int signal, const Ending& ending, const std::string& when) {
    std::set<std::string> older;
    std::map<std::string, std::string> files = filesIn(run);
    for (const std::string& output : outputs()) {
      const std::string bytes = files[output];
      files.erase(output);
      if (bytes == olderBytes(output)) {
        older.insert(output);
      } else {
        EXPECT_TRUE(bytes == newBytes[output])
            << when << ": " << output << " is neither the older nor the new file (" << bytes.size() << " bytes)";
      }
    }
    files.erase("scrambled.txt");
    files.erase("reference.txt");
    for (const auto& [name, bytes] : files) {
      // SIGKILL, which nothing can catch or hold back, between giving the
      // complete new file its temporary name ".<output>.<6 digits>.tmp" and
      // renaming that name over the output: the only moment that leaves a
      // file behind.
      const std::size_t suffix = std::string(".000000.tmp").size();
      const std::string output =
          name.size() > suffix + 1 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0
              ? name.substr(1, name.size() - 1 - suffix)
              : std::string();
      if (signal == SIGKILL && older.count(output) != 0 && bytes == newBytes[output]) {
        std::printf("note: %s: SIGKILL between link and rename left %s\n", when.c_str(), name.c_str());
        continue;
      }
      ADD_FAILURE() << when << ": a file " << name << " was left behind";
    }
    if (ending.signalled) {
      EXPECT_EQ(signal, ending.code) << when << ": ended by another signal";
    } else {
      // The signal came after the run had finished.
      EXPECT_EQ(0, ending.code) << when << ": " << readFile(scratch->path() / "trial.err");
      EXPECT_TRUE(older.empty()) << when << ": finished, but an output was not replaced";
    }
    return older;
  }

  static ScratchDir* scratch;
  static fs::path inputs;
  static Clock::duration duration;
  static std::map<std::string, std::string> newBytes;
  static std::string newConsole;
};

ScratchDir* InterruptedRun::scratch = nullptr;
fs::path InterruptedRun::inputs;
Clock::duration InterruptedRun::duration;
std::map<std::string, std::string> InterruptedRun::newBytes;
std::string InterruptedRun::newConsole;

const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};

std::string describe(int signal, const std::string& moment) {
  const std::map<int, std::string> names = {
      {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGKILL, "SIGKILL"}};
  return names.at(signal) + " " + moment;
}

TEST_F(InterruptedRun, EachSignalAtRandomMoments) {
  RecordProperty("run_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
  std::mt19937 draw(26750 + static_cast<unsigned>(programName.size()));
  constexpr int kMoments = 8;
  int interrupted = 0;
  int outcomes[3] = {};  // by the number of outputs left older
  for (const int signal : signals) {
    for (int i = 0; i < kMoments; ++i) {
      // Spread over the whole run, a little past its usual end.
      const auto at = std::chrono::duration_cast<Clock::duration>(
          duration * (1.1 * (i + std::uniform_real_distribution<>(0, 1)(draw)) / kMoments));
      const fs::path run = prepare();
      const Clock::time_point begin = Clock::now();
      const pid_t child = start(run, "trial");
      std::this_thread::sleep_until(begin + at);
      ::kill(child, signal);
      const Ending ending = wait(child);
      const std::string when = describe(
          signal, "at " + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(at).count()) + " us");
      const std::set<std::string> older = check(run, signal, ending, when);
      if (ending.signalled) ++interrupted;
      ++outcomes[older.size()];
    }
  }
  std::printf(
      "uninterrupted run %lld ms; of %d signals %d ended the run; older outputs left: none %d, one %d, both %d\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()), 4 * kMoments,
      interrupted, outcomes[0], outcomes[1], outcomes[2]);
  // Most moments fall inside the run, even on a busy machine.
  EXPECT_GE(interrupted, 4 * kMoments / 4);
}

TEST_F(InterruptedRun, EachSignalWhileEachOutputIsWritten) {
  const std::vector<std::string> order = outputs();
  for (std::size_t nth = 1; nth <= order.size(); ++nth) {
    int caught = 0;
    for (const int signal : signals) {
      const fs::path run = prepare();
      const pid_t child = start(run, "trial");
      const bool writing = awaitWriter(child, run, nth);
      ::kill(child, signal);
      const Ending ending = wait(child);
      const std::string when = describe(signal, "while " + order[nth - 1] + " is written");
      const std::set<std::string> older = check(run, signal, ending, when);
      if (writing && ending.signalled && older.count(order[nth - 1]) != 0) ++caught;
      // What was written before that output is new.
      for (std::size_t before = 0; writing && before + 1 < nth; ++before) {
        EXPECT_EQ(0U, older.count(order[before])) << when << ": " << order[before] << " is still the older file";
      }
    }
    std::printf("%s: interrupted while written %d times of 4\n", order[nth - 1].c_str(), caught);
    // The signal came in the middle of the writing, not after it.
    EXPECT_GE(caught, 2) << order[nth - 1] << ": interrupted while it was written only " << caught << " times of 4";
  }
}

// Outputs written in place (each has a second name beside the working
// directory): SIGINT, SIGTERM or SIGHUP sent as soon as an output's first
// bytes have changed takes effect only once that output is whole, and the
// run then ends by it. The moment is found by reading the output's first
// bytes until they are no longer the older ones.
TEST_F(InterruptedRun, SignalDuringAWriteInPlaceWaitsForItsEnd) {
  const std::vector<std::string> order = outputs();
  for (const std::string& output : order) {
    int caught = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      // A busy machine can let the run end before the signal comes: a few
      // tries each, until one comes in the middle of the write.
      bool hit = false;
      for (int attempt = 0; attempt < 4 && !hit; ++attempt) {
        const fs::path run = prepare();
        for (const std::string& name : order) {
          const fs::path second = scratch->path() / ("second-" + name);
          fs::remove(second);
          fs::create_hard_link(run / name, second);
        }
        const int watch = ::open((run / output).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(watch, 0);
        const std::string older = olderBytes(output).substr(0, 64);
        const pid_t child = start(run, "trial");
        bool changed = false;
        for (;;) {
          char head[64];
          const ssize_t got = ::pread(watch, head, sizeof head, 0);
          if (got > 0 && std::string(head, static_cast<std::size_t>(got)) != older) {
            changed = true;
            break;
          }
          siginfo_t info{};
          if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
              info.si_pid == child) {
            break;
          }
        }
        ::kill(child, signal);
        ::close(watch);
        const Ending ending = wait(child);
        const std::string when = describe(signal, "as " + output + " began to change in place");
        std::map<std::string, std::string> files = filesIn(run);
        for (const std::string& name : order) {
          EXPECT_TRUE(files[name] == olderBytes(name) || files[name] == newBytes[name])
              << when << ": " << name << " is neither the older nor the new file (" << files[name].size() << " bytes)";
          EXPECT_TRUE(readFile(scratch->path() / ("second-" + name)) == files[name]) << when << ": " << name;
          files.erase(name);
        }
        EXPECT_EQ(2U, files.size()) << when << ": a file was left behind";
        if (changed) {
          EXPECT_TRUE(readFile(run / output) == newBytes[output]) << when << ": the write was cut short";
          hit = ending.signalled;
        }
        EXPECT_TRUE(ending.signalled ? ending.code == signal : ending.code == 0) << when;
      }
      if (hit) ++caught;
    }
    std::printf("%s: a signal came while it was written in place for %d of 3 signals\n", output.c_str(), caught);
    EXPECT_GE(caught, 2) << output << ": the write in place was caught for only " << caught << " of 3 signals";
  }
}

// Two runs at once in the same directory: both succeed, and each output is
// the complete file of one of them.
TEST_F(InterruptedRun, TwoRunsAtOnce) {
  for (int round = 0; round < 3; ++round) {
    const fs::path run = prepare();
    const pid_t first = start(run, "first");
    const pid_t second = start(run, "second");
    const Ending a = wait(first);
    const Ending b = wait(second);
    for (const auto& [ending, console] : {std::pair{a, "first"}, std::pair{b, "second"}}) {
      EXPECT_FALSE(ending.signalled) << console;
      EXPECT_EQ(0, ending.code) << console << ": " << readFile(scratch->path() / (std::string(console) + ".err"));
      EXPECT_TRUE(readFile(scratch->path() / (std::string(console) + ".out")) == newConsole) << console;
    }
    std::map<std::string, std::string> want = newBytes;
    want["scrambled.txt"] = readFile(inputs / "scrambled.txt");
    want["reference.txt"] = readFile(inputs / "reference.txt");
    const std::map<std::string, std::string> files = filesIn(run);
    EXPECT_EQ(want.size(), files.size()) << "round " << round;
    EXPECT_TRUE(files == want) << "round " << round;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: interrupt_tests PROGRAM BINARY [gtest options]\n");
    return 2;
  }
  programName = argv[1];
  programPath = argv[2];
  return RUN_ALL_TESTS();
}
