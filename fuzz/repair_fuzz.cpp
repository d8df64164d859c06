// Fuzz target: a whole repair of cardrestore and of cardrestore-onepass
// against the plain model.
//
// The input is split into a reference file and a card-list file; the real
// driver of each program runs on them in a scratch directory (on a memory
// file system where there is one), and the two files it writes and its
// console output must be exactly what the plain model of that program gives
// (single precision and its console lines for cardrestore, double precision
// and silence for cardrestore-onepass), with no failure reported. The
// programs run the fastest form of the finder's window test; the repair
// entry then runs on the same lists with every form this processor has, in
// either precision, and each form must give the model's repaired cards and
// the same repair lines and table rows as the fastest.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "cards/cardLine.h"
#include "matching/speedups.h"
#include "onepass/onepass.h"
#include "repair/cardRepair.h"
#include "restore/restoreCards.h"
#include "tests/model/plainModel.h"

namespace {

std::filesystem::path scratch;

void check(bool ok) {
  if (!ok) std::abort();
}

void removeScratch() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(scratch, ignored);
}

void writeBytes(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  check(static_cast<bool>(out));
}

std::string readBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  check(static_cast<bool>(in));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Removes scratch directories of earlier runs whose process is gone: a run
// that crashed, or a worker that fork mode stopped, cannot remove its own.
void removeStaleScratch(const std::filesystem::path& base) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("repair_fuzz.", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + 12, nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
}

bool sameChanges(const std::vector<CardChange>& a, const std::vector<CardChange>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].card != b[i].card || a[i].reference != b[i].reference || a[i].distance != b[i].distance ||
        a[i].largestPassing != b[i].largestPassing || a[i].nearest != b[i].nearest ||
        a[i].nearestDistance != b[i].nearestDistance) {
      return false;
    }
  }
  return true;
}

// The repair entry on the two lists with `tolerance` and each form of the
// window test: the repaired cards are `want`, and the repair lines, the
// table rows and the counts are those of the fastest form.
void checkEachWindowForm(const std::string& scrambled, const std::string& reference, Tolerance tolerance,
                         const std::string& want) {
  std::vector<speedups::WindowForm> forms{speedups::WindowForm::portable};
  if (speedups::hasAvx2Form()) forms.push_back(speedups::WindowForm::avx2);
  for (const RepairReport report : {RepairReport::repairLines, RepairReport::changeTable}) {
    RepairRules rules(tolerance);
    rules.report = report;
    const CardListRead cards(scrambled, rules);
    const ReferenceListRead names(reference, rules);
    const RepairResults fastest = repairCardLists(cards, names, rules);
    for (const speedups::WindowForm form : forms) {
      rules.windowForm = form;
      const RepairResults got = repairCardLists(cards, names, rules);
      std::string repaired;
      for (std::size_t i = 0; i < got.repaired.size(); ++i) appendCardLine(repaired, got.repaired[i], "\n");
      check(repaired == want);
      check(got.repairLines == fastest.repairLines);
      check(sameChanges(got.changes, fastest.changes));
      check(got.counts.repaired == fastest.counts.repaired && got.counts.unmatched == fastest.counts.unmatched);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  removeStaleScratch(base);
  std::string pattern = std::string(base) + "/repair_fuzz." + std::to_string(::getpid()) + ".XXXXXX";
  check(::mkdtemp(pattern.data()) != nullptr);
  scratch = pattern;
  std::filesystem::current_path(scratch);
  std::atexit(removeScratch);
  // Standard output goes to a file that each run reads back.
  const int fd = ::open("console.out", O_RDWR | O_CREAT | O_TRUNC, 0600);
  check(fd >= 0 && ::dup2(fd, STDOUT_FILENO) == STDOUT_FILENO);
  ::close(fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string reference = in.ConsumeRandomLengthString(size);
  const std::string scrambled = in.ConsumeRemainingBytesAsString();
  writeBytes("scrambled.txt", scrambled);
  writeBytes("reference.txt", reference);
  std::remove("repairedCards.txt");
  std::remove("scrambledList.txt");
  std::cout.clear();
  check(::ftruncate(STDOUT_FILENO, 0) == 0 && ::lseek(STDOUT_FILENO, 0, SEEK_SET) == 0);

  bool ok = false;
  {
    restoreCards r("scrambled.txt", "reference.txt");
    ok = r.restore();
  }
  std::cout.flush();

  const plainmodel::Outcome want = plainmodel::repair(scrambled, reference, plainmodel::programNamed("cardrestore"));
  check(ok);
  check(readBytes("repairedCards.txt") == want.repaired);
  checkEachWindowForm(scrambled, reference, Tolerance(0.2675F), want.repaired);
  check(readBytes("scrambledList.txt") == want.echo);
  check(readBytes("console.out") == want.console);

  std::remove("repairedCards.txt");
  std::remove("cardOutput.txt");
  check(::ftruncate(STDOUT_FILENO, 0) == 0 && ::lseek(STDOUT_FILENO, 0, SEEK_SET) == 0);
  const int status = runOnePass();
  std::cout.flush();
  const plainmodel::Outcome onepass =
      plainmodel::repair(scrambled, reference, plainmodel::programNamed("cardrestore-onepass"));
  check(status == 0);
  check(readBytes("repairedCards.txt") == onepass.repaired);
  checkEachWindowForm(scrambled, reference, Tolerance(0.2675), onepass.repaired);
  check(readBytes("cardOutput.txt") == onepass.echo);
  check(readBytes("console.out").empty());
  return 0;
}
