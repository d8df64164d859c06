// Fuzz target: the matching decision against the plain model, and the
// parts of the finder against plain versions of their own.
//
// A reference list (long enough, often, for the finder's index) and several
// card names, some references made from a name by a few edits so that the
// tolerance test is often near its boundary:
// FirstMatchFinder, prepared once, answers every name (one of them twice) with the index of the
// first reference that the plain scan (full-table distance, literal test, in
// list order) finds, in both precisions; so does a finder prepared for some
// of the names alone (the short-list preparation, forced whatever the list
// sizes; the other names fall back to its full index). Then, on the same list and names:
// the gram index (built over the references as the finder builds it, and
// with the most position blocks) gives,
// for every gram of every name, each reference length and a limit, the
// occurrences that a plain search of every reference finds; the cut of each
// name is valid (k + 1 pieces end to end, each looked up by its rarest gram)
// and every reference within k of the name (full table) holds one of its
// pieces inside that piece's window; a cut into more pieces, counted over
// the index (the count filter), gives the counts of a plain search, at
// least the pieces beyond k for every reference within k; the bag bound's
// shared count is the plain one and the bound never exceeds the
// full-table distance; so for
// the bigram bound. Names of 200 to 2,000 bytes come up too. The
// nearest-name search of both finders gives what the plain full scan gives,
// for the bounds the change table asks (twice the tolerance; one less than
// the repair's distance, after its reference), in both window forms.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "matching/bagBound.h"
#include "matching/bigramBound.h"
#include "matching/firstMatch.h"
#include "matching/gramCount.h"
#include "matching/gramIndex.h"
#include "matching/pieceCut.h"
#include "matching/speedups.h"
#include "tests/model/plainModel.h"
#include "tests/support/engineShortcuts.h"
#include "tests/support/lists.h"
#include "tests/support/nameArena.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// `base` changed by a few edits that the input chooses.
std::string edited(FuzzedDataProvider& in, std::string base) {
  const int edits = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < edits; ++i) {
    const int kind = in.ConsumeIntegralInRange(0, 2);
    const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, base.size());
    const char byte = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
    if (kind == 0) {
      base.insert(base.begin() + static_cast<std::ptrdiff_t>(at), byte);
    } else if (at < base.size()) {
      if (kind == 1)
        base.erase(at, 1);
      else
        base[at] = byte;
    }
  }
  return base;
}

// A card-like name of 4 to 40 letters and spaces, fixed by `seed`.
std::string filler(unsigned seed) {
  std::minstd_rand draw(seed + 1);
  std::string name(4 + draw() % 37, ' ');
  for (char& byte : name) byte = "abcdefghijklmnopqrstuvwxyz  "[draw() % 28];
  return name;
}

// A long name: fillers from `seed` on, joined by spaces and cut to
// `length` bytes (past 255 where a gram index holds no reference).
std::string longName(unsigned seed, std::size_t length) {
  std::string name;
  for (unsigned i = 0; name.size() < length; ++i) name += filler(seed + i) + " ";
  name.resize(length);
  return name;
}

// The occurrences of `gram` in every indexed reference below `limit` of m
// bytes, read from the index, against a plain search of each reference.
void checkGram(const GramIndex& index, const std::vector<std::string>& references, const std::string& gram,
               std::size_t m, std::size_t limit) {
  std::vector<std::uint32_t> expected;
  for (std::uint32_t i = 0; i < limit; ++i) {
    const std::string& ref = references[i];
    if (ref.size() != m || m > GramIndex::kLongest || (gram.size() == 2 && m > GramIndex::kShortLength)) continue;
    for (std::size_t q = ref.find(gram); q != std::string::npos; q = ref.find(gram, q + 1))
      expected.push_back(i << 8 | static_cast<std::uint32_t>(q));
  }
  const std::uint32_t id = index.idOf(gram.data(), gram.size());
  std::vector<std::uint32_t> read;
  if (id != GramIndex::kNoGram) {
    const GramIndex::Stretch stretch = index.stretch(id, m, m);
    for (std::size_t e = 0; e < stretch.count; ++e)
      if (GramIndex::nameOf(stretch.entries[e]) < limit) read.push_back(stretch.entries[e]);
  }
  std::sort(read.begin(), read.end());  // in position blocks a length's entries are not in name order
  check(read == expected);
}

// The window test over the stretch of `gram` in references of `from` to
// `to` bytes, by each form, against a plain test of each occurrence.
void checkWindow(const GramIndex& index, const std::vector<std::string>& references, const std::string& gram,
                 std::size_t from, std::size_t to, const speedups::EntryWindow& window) {
  std::vector<std::uint32_t> expected;
  for (std::size_t m = from; m <= to; ++m) {
    if (m > GramIndex::kLongest || (gram.size() == 2 && m > GramIndex::kShortLength)) continue;
    for (std::uint32_t i = 0; i < references.size(); ++i) {
      const std::string& ref = references[i];
      if (ref.size() != m) continue;
      for (std::size_t q = ref.find(gram); q != std::string::npos; q = ref.find(gram, q + 1)) {
        const auto position = static_cast<std::uint32_t>(q);
        const auto end = static_cast<std::uint32_t>(m - q);
        if ((i << 8 | position) < window.entryBelow && position - window.positionLow <= window.positionWidth &&
            end - window.fromEndLow <= window.fromEndWidth)
          expected.push_back(i);
      }
    }
  }
  const std::uint32_t id = index.idOf(gram.data(), gram.size());
  for (const speedups::WindowForm form : {speedups::WindowForm::portable, speedups::WindowForm::avx2}) {
    std::vector<std::uint32_t> got;
    if (id != GramIndex::kNoGram) {
      got.resize(index.stretch(id, from, to).count + speedups::kWindowSlack);
      got.resize(index.namesInWindow(form, id, from, to, window, got.data()));
    }
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    check(got == expected);
  }
}

// The index's count of the `g`-byte gram at each position of `name`.
std::vector<std::uint32_t> gramCountsAt(const GramIndex& index, const std::string& name, std::size_t g) {
  std::vector<std::uint32_t> countAt(name.size());
  for (std::size_t p = 0; p + g <= name.size(); ++p) {
    const std::uint32_t id = index.idOf(name.data() + p, g);
    countAt[p] = id == GramIndex::kNoGram ? 0 : index.total(id);
  }
  return countAt;
}

// The cut of `name`, with gram counts from the index: valid, and holding
// the pigeonhole claim for every reference within k.
void checkCut(const GramIndex& index, const std::vector<std::string>& references, const std::string& name,
              Tolerance tolerance) {
  const std::int64_t largest = tolerance.largestPassing(name.size());
  if (largest < 1 || name.size() > GramIndex::kLongest) return;
  const auto k = static_cast<std::size_t>(largest);
  const std::size_t n = name.size();
  const std::size_t g = cutGramLength(n, k, GramIndex::kShortLength);
  if (g == 0) return;
  const std::vector<std::uint32_t> countAt = gramCountsAt(index, name, g);
  CutScratch scratch;
  std::vector<Piece> cut;
  check(chooseCut(n, k, g, countAt.data(), scratch, cut));
  check(cut.size() == k + 1);
  std::size_t end = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    const Piece& piece = cut[i];
    check(piece.start == end && piece.index == i && piece.length >= g && piece.length <= g + 2);
    check(piece.gramStart >= piece.start && piece.gramStart + g <= piece.start + piece.length);
    for (std::size_t p = piece.start; p + g <= piece.start + piece.length; ++p)
      check(countAt[piece.gramStart] <= countAt[p]);
    end = piece.start + piece.length;
  }
  check(end == n);
  if (n > 64) return;  // the full tables would slow the target down too much
  for (const std::string& ref : references) {
    if (ref.size() + k < n || ref.size() > n + k) continue;
    if (static_cast<std::size_t>(plainmodel::fullTableDistance(name, ref)) > k) continue;
    bool held = false;
    for (const Piece& piece : cut) {
      const Window window = pieceWindow(piece, n, k, ref.size());
      for (std::int64_t q = window.low; q <= window.high && !held; ++q)
        held = ref.compare(static_cast<std::size_t>(q), piece.length, name, piece.start, piece.length) == 0;
    }
    check(held);
  }
}

// The count filter: a cut of the name into k + s pieces (s from 1 to as
// many as fit, chosen by the name's length), counted over the index, gives
// for every reference the pieces that a plain search finds in their
// windows, and every reference within k of the name (full table) counts at
// least s.
void checkCounts(const GramIndex& index, const std::vector<std::string>& references, const std::string& name,
                 Tolerance tolerance) {
  const std::int64_t largest = tolerance.largestPassing(name.size());
  const std::size_t n = name.size();
  if (largest < 1 || n > GramIndex::kLongest || references.empty()) return;
  const auto k = static_cast<std::size_t>(largest);
  const std::size_t g = 3;
  if (g * (k + 1) > n) return;
  const std::size_t pieces = k + 1 + n % (n / g - k);
  const std::vector<std::uint32_t> countAt = gramCountsAt(index, name, g);
  CutScratch scratch;
  std::vector<Piece> cut;
  if (!chooseCut(n, k, g, countAt.data(), scratch, cut, pieces)) return;
  check(cut.size() == pieces);
  GramCounts counts;
  counts.resize(references.size());
  const std::size_t upTo = references.size() - n % references.size();
  countPieces(index, name, g, cut, k, upTo, speedups::WindowForm::portable, counts);
  std::size_t touched = 0;
  for (std::size_t r = 0; r < references.size(); ++r) {
    const std::string& ref = references[r];
    const auto m = static_cast<std::int64_t>(ref.size());
    const auto shift = m - static_cast<std::int64_t>(n);
    std::size_t held = 0;
    if (r < upTo && ref.size() <= GramIndex::kLongest && ref.size() + k >= n && ref.size() <= n + k) {
      for (const Piece& piece : cut) {
        const std::int64_t p = piece.start, i = piece.index, off = piece.gramStart - piece.start;
        const std::int64_t left = std::min<std::int64_t>(i, largest);
        const std::int64_t right = std::min<std::int64_t>(static_cast<std::int64_t>(pieces) - 1 - i, largest);
        bool found = false;
        for (std::int64_t x = p - left; x <= p + left && !found; ++x)
          found = x + off >= 0 && x + off + 3 <= m && std::abs(x - p - shift) <= right &&
                  ref.compare(static_cast<std::size_t>(x + off), g, name, piece.gramStart, g) == 0;
        held += found ? 1 : 0;
      }
    }
    check(counts.countOf(static_cast<std::uint32_t>(r)) == held);
    touched += held != 0 ? 1 : 0;
    if (r < upTo && n <= 64 && ref.size() + k >= n && ref.size() <= n + k &&
        static_cast<std::size_t>(plainmodel::fullTableDistance(name, ref)) <= k)
      check(held + k >= pieces);
  }
  check(counts.touchedCount() == touched);
}

// The bag bound of one pair against the plain shared count and distance.
void checkBagBound(const std::string& name, const std::string& ref, const ByteClasses& classes) {
  if (name.size() > 255) return;
  unsigned own[32] = {}, counts[32] = {};
  for (const char c : name) ++own[classes.of[static_cast<unsigned char>(c)]];
  for (const char c : ref) ++counts[classes.of[static_cast<unsigned char>(c)]];
  unsigned plain = 0;
  for (std::size_t c = 0; c < 32; ++c) plain += counts[c] >= 15 ? own[c] : std::min(own[c], counts[c]);
  const unsigned shared = sharedBytes(nameClassCounts(name, classes), packClassCounts(ref, classes));
  check(shared == plain);
  check(std::max(name.size(), ref.size()) - shared <=
        static_cast<std::size_t>(plainmodel::fullTableDistance(name, ref)));
}

// The bigram bound of one pair against the plain multiset count and the
// distance.
void checkBigramBound(const std::string& name, const std::string& ref, std::size_t bound) {
  if (name.size() > 300 || ref.size() > 300) return;  // full tables of long pairs are slow
  std::vector<int> own(65536, 0);
  for (std::size_t i = 0; i + 1 < name.size(); ++i)
    ++own[static_cast<unsigned char>(name[i]) << 8 | static_cast<unsigned char>(name[i + 1])];
  std::size_t shared = 0;
  for (std::size_t i = 0; i + 1 < ref.size(); ++i) {
    int& left = own[static_cast<unsigned char>(ref[i]) << 8 | static_cast<unsigned char>(ref[i + 1])];
    if (left > 0) {
      --left;
      ++shared;
    }
  }
  const std::size_t longer = std::max(name.size(), ref.size());
  const bool plain = longer >= 1 + 2 * bound + 1 && shared < longer - 1 - 2 * bound;
  BigramBound bigrams;
  bigrams.reset(name);
  const bool proved = bigrams.exceeds(ref, bound);
  check(proved == plain);
  check(!proved || static_cast<std::size_t>(plainmodel::fullTableDistance(name, ref)) > bound);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool single = in.ConsumeBool();
  const Tolerance precision = single ? Tolerance(0.2675F) : Tolerance(0.2675);

  std::vector<std::string> names;
  const int nameCount = in.ConsumeIntegralInRange(1, 8);
  names.reserve(static_cast<std::size_t>(nameCount) + 1);
  for (int i = 0; i < nameCount; ++i) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0:  // the default once the input runs out
        names.push_back(edited(in, filler(in.ConsumeIntegralInRange(0U, 200U))));
        break;
      case 1: names.push_back(in.ConsumeRandomLengthString(300)); break;
      default:
        // 200 to 2,000 bytes, for the first two names only: the plain
        // model's full tables of long pairs are slow.
        if (i < 2) {
          const unsigned seed = in.ConsumeIntegralInRange(0U, 200U);
          names.push_back(edited(in, longName(seed, 200 + in.ConsumeIntegralInRange<std::size_t>(0, 1800))));
        } else {
          names.push_back(in.ConsumeRandomLengthString(300));
        }
        break;
    }
  }

  // Up to 160 references, so that lists long enough for the finder's index
  // come up often: fillers (made from their place in the list, costing no
  // input, the default once the input runs out), copies of a name with a
  // few edits, strings from the input, and empty names.
  std::vector<std::string> references;
  const int referenceCount = 160 - in.ConsumeIntegralInRange(0, 160);
  for (int i = 0; i < referenceCount; ++i) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: references.push_back(filler(static_cast<unsigned>(i))); break;
      case 1:
        references.push_back(edited(in, names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)]));
        break;
      case 2: references.push_back(in.ConsumeRandomLengthString(300)); break;
      default: references.emplace_back(); break;
    }
  }

  // The first name is asked again at the end: answers are remembered. The
  // input chooses which names the second and third finders are given.
  names.push_back(names.front());
  std::vector<std::string_view> given;
  for (const std::string& name : names)
    if (in.ConsumeBool()) given.emplace_back(name);
  const ReferenceList list = referenceListOf(references);
  std::vector<std::size_t> wanted;
  for (const std::string& name : names) {
    const long long expected = plainmodel::firstMatch(name, references, single);
    wanted.push_back(expected < 0 ? FirstMatchFinder::none : static_cast<std::size_t>(expected));
  }
  // The nearest names the change table would ask for, by the plain scan; a
  // name over 64 bytes only when it is the first and at most 300 bytes long
  // (full tables are slow).
  struct NearestQuery {
    const std::string* name;
    std::int64_t bound;
    std::size_t from;
    plainmodel::Nearest want;
  };
  std::vector<NearestQuery> nearestQueries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.size() > 64 && (i != 0 || name.size() > 300)) continue;
    const std::int64_t twice = suggestionBound(precision, name.size());
    nearestQueries.push_back({&name, twice, 0, plainmodel::nearest(name, references, twice)});
    if (wanted[i] == FirstMatchFinder::none) continue;
    const std::size_t j = wanted[i];
    const std::int64_t nearer = plainmodel::fullTableDistance(name, references[j]) - 1;
    nearestQueries.push_back({&name, nearer, j + 1, plainmodel::nearest(name, references, nearer, j + 1)});
  }
  // Both forms of the window test (the AVX2 one where the processor has it).
  for (const speedups::WindowForm form : {speedups::WindowForm::portable, speedups::WindowForm::avx2}) {
    FirstMatchFinder finder = fullFinder(list, precision, form);
    FirstMatchFinder prepared = finderFor(list, precision, given, FirstMatchFinder::Preparation::givenNames, form);
    FirstMatchFinder placed = finderFor(list, precision, given, FirstMatchFinder::Preparation::full, form);
    for (std::size_t at = 0; at < names.size(); ++at) {
      check(finder.find(names[at]) == wanted[at]);
      check(prepared.find(names[at]) == wanted[at]);
      check(placed.find(names[at]) == wanted[at]);
    }
    for (const NearestQuery& q : nearestQueries) {
      const std::size_t want = q.want.reference < 0 ? NearestName::none : static_cast<std::size_t>(q.want.reference);
      for (FirstMatchFinder* f : {&finder, &prepared, &placed}) {
        const NearestName got = f->nearest(*q.name, q.bound, q.from);
        check(got.reference == want);
        check(want == NearestName::none || static_cast<long long>(got.distance) == q.want.distance);
      }
    }
  }

  const NameArena arena(references);
  GramIndex index;
  if (!index.build(arena.view())) return 0;
  // The same index without the bytes from the end (a long list's layout).
  GramIndex spared;
  if (!spared.build(arena.view(), nullptr, GramIndex::Ids::automatic, GramIndex::EndBytes::spared)) return 0;
  // Both with the most position blocks at every length that has them.
  GramIndex blocked, blockedSpared;
  blocked.setBlocks(GramIndex::Blocks::finest);
  blockedSpared.setBlocks(GramIndex::Blocks::finest);
  if (!blocked.build(arena.view())) return 0;
  if (!blockedSpared.build(arena.view(), nullptr, GramIndex::Ids::automatic, GramIndex::EndBytes::spared)) return 0;
  for (const std::string& name : names) {
    for (std::size_t g = 2; g <= 3; ++g) {
      for (std::size_t p = 0; p + g <= name.size() && p < 64; ++p) {
        for (const std::size_t m : {name.size(), name.size() + 1, name.size() - std::min<std::size_t>(name.size(), 2)}) {
          checkGram(index, references, name.substr(p, g), m, references.size() - p % (references.size() + 1));
          checkGram(blocked, references, name.substr(p, g), m, references.size() - p % (references.size() + 1));
        }
        if (p >= 8) continue;
        const std::size_t n = name.size();
        const auto q = static_cast<std::uint32_t>(p);
        const speedups::EntryWindow window{static_cast<std::uint32_t>((references.size() - p) << 8), q / 2, 2 * q % 7,
                                           static_cast<std::uint32_t>(n > p + 3 ? n - p - 3 : 0), q % 5};
        for (const GramIndex* each : {&index, &spared, &blocked, &blockedSpared})
          checkWindow(*each, references, name.substr(p, g), n - std::min<std::size_t>(n, 3), n + 3, window);
      }
    }
    checkCut(index, references, name, precision);
    checkCounts(index, references, name, precision);
    checkCounts(blocked, references, name, precision);
  }
  // Classes shared out by the list, as the finder makes them.
  const ByteClasses classes = balancedClasses(arena.bytes);
  for (std::size_t i = 0; i < references.size() && i < 16; ++i) {
    const std::string& name = names[i % names.size()];
    checkBagBound(name, references[i], classes);
    const std::int64_t largest = precision.largestPassing(name.size());
    checkBigramBound(name, references[i], static_cast<std::size_t>(std::max<std::int64_t>(largest, 0)) + i % 3);
  }
  return 0;
}
