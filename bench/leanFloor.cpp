// The lean floor: the least work that gives cardrestore's bytes, with the
// answers known in advance (the ANSWERS file of cardbench-fullfloor
// --answers).
//
//   cardbench-leanfloor ANSWERS
//
// Each input is read whole into one buffer with read(2) and split in place:
// card lines, their fields and reference names are views into those
// buffers, nothing is copied until it is written. Each repair line is one
// write(2) to standard output, as cardrestore flushes each; the two output
// files are each built in one buffer and replaced the careful way (a
// temporary file written in one write, fsync, rename, fsync of the
// directory); the two statistics lines are one write. Its standard output
// and both files are byte for byte those of cardrestore (run.sh checks this
// on every workload); it checks nothing that cardrestore would report, so it
// is only a floor on well-formed workloads.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cardLine.h"
#include "cards/lines.h"

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool readWhole(const char* path, std::string& bytes) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(bytes.size() + (1 << 16));
    const ssize_t got = ::read(fd, &bytes[done], bytes.size() - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return ::close(fd) == 0;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool replace(const char* path, std::string_view text) {
  const std::string temporary = std::string(path) + ".lean";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path) == 0;
  const int dir = ::open(".", O_RDONLY);
  ok = ok && dir >= 0 && ::fsync(dir) == 0;
  if (dir >= 0) ::close(dir);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: cardbench-leanfloor ANSWERS\n", stderr);
    return 2;
  }
  std::string cards;
  std::string references;
  std::string answers;
  if (!readWhole("scrambled.txt", cards) || !readWhole("reference.txt", references) || !readWhole(argv[1], answers))
    return 1;
  std::vector<std::string_view> names;
  forEachLine(references, false, [&](std::string_view line) { names.push_back(line); });
  std::vector<std::size_t> answerOf;
  forEachLine(answers, false, [&](std::string_view line) {
    std::size_t value = 0;
    for (const char digit : line) value = value * 10 + static_cast<std::size_t>(digit - '0');
    answerOf.push_back(line == "-" ? kNone : value);
  });

  std::string echo;
  std::string repaired;
  echo.reserve(cards.size() + cards.size() / 4 + 64);
  repaired.reserve(cards.size() + cards.size() / 4 + 64);
  std::string line = "Repaired card: ";
  std::size_t total = 0;
  std::size_t repairedCount = 0;
  bool ok = true;
  forEachLine(cards, false, [&](std::string_view text) {
    CardView card = splitCardLine(text);
    appendCardLine(echo, card, "\n");
    const std::size_t answer = total < answerOf.size() ? answerOf[total] : kNone;
    ++total;
    if (answer == kNone) return;
    card.name = names[answer];
    appendCardLine(repaired, card, "\n");
    line.resize(15);
    line += card.name;
    line += '\n';
    ok = writeAll(1, line) && ok;
    ++repairedCount;
  });
  ok = replace("repairedCards.txt", repaired) && ok;
  ok = replace("scrambledList.txt", echo) && ok;
  const std::string statistics =
      "scrambled cards: " + std::to_string(total) + "\nrepaired cards: " + std::to_string(repairedCount) + "\n";
  ok = writeAll(1, statistics) && ok;
  return ok && total == answerOf.size() ? 0 : 1;
}
