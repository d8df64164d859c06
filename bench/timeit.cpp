// Runs a command several times in the current directory and prints the
// median wall-clock time in seconds and the largest peak resident set size
// in KiB: "median_seconds max_rss_kib". The command's standard output goes to
// /dev/null, or with --pipe to a pipe that the timer reads and drops (as a
// shell pipeline or a script reading the output would have it); its
// standard error is kept.
//
//   cardbench-time [--pipe] RUNS COMMAND [ARGS...]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const bool toPipe = argc > 1 && std::strcmp(argv[1], "--pipe") == 0;
  if (toPipe) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: cardbench-time [--pipe] RUNS COMMAND [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<double> seconds;
  long maxRss = 0;
  for (int r = 0; r < runs; ++r) {
    int ends[2] = {-1, -1};
    if (toPipe && pipe(ends) != 0) return 1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      const int out = toPipe ? ends[1] : open("/dev/null", O_WRONLY);
      dup2(out, 1);
      if (toPipe) {
        close(ends[0]);
        close(ends[1]);
      }
      execvp(argv[2], argv + 2);
      _exit(127);
    }
    if (toPipe) {
      close(ends[1]);
      char drained[65536];
      while (read(ends[0], drained, sizeof drained) > 0) {
      }
      close(ends[0]);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    maxRss = std::max(maxRss, usage.ru_maxrss);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed\n", argv[2]);
      return 1;
    }
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("%.4f %ld\n", seconds[seconds.size() / 2], maxRss);
  return 0;
}
