#ifndef MATCHING_BIGRAMBOUND_H
#define MATCHING_BIGRAMBOUND_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bigram count bound: a lower bound on the edit distance from the
// 2-byte substrings ("bigrams") the two strings share, regardless of where.
// In an alignment of a string of n bytes with another by e edits, each edit
// touches at most two of its n - 1 bigrams (a substitution or deletion the
// two that hold the byte, an insertion the one it splits), and every bigram
// it leaves untouched is found in the other string, at a place of its own.
// So the two share, as multisets, at least n - 1 - 2e bigrams, and likewise
// for the other string: a shared count below max(n, m) - 1 - 2 * bound
// proves the distance above `bound` (the q-gram lemma for q = 2: Jokinen
// and Ukkonen, "Two algorithms for approximate string matching in static
// texts", MFCS 1991). Unlike the bag bound (bagBound.h) it sees the order
// of neighbouring bytes, which keeps it strong where the bound is a fair
// part of the length: on long names written in words, most pairs that
// share their bytes do not share their bigrams.
//
// One side (the name) is held as counts by bigram and as a bit per bigram
// it holds. A test first counts the other side's bigrams that the name
// holds at all, with no count taken: at least the shared count, so a
// count below the threshold proves it already, in a loop of loads alone.
// Only where it does not, the other side is walked again, taking what it
// finds from the counts, then giving it back.
class BigramBound {
 public:
  // Names up to this many bytes keep their counts in 16 bits (a table of
  // 128 KiB); a longer one in 32 bits, in a second table made when the
  // first such name comes.
  static constexpr std::size_t kNarrowCounts = 65535;

  BigramBound() : counts(std::size_t{1} << 16, 0), present(std::size_t{1} << 10, 0) {}

  // Holds the bigrams of `next` (copied: the bytes need not stay alive).
  void reset(std::string_view next);

  // True when the bound proves the edit distance between the name and
  // `text` above `bound`; false says nothing.
  bool exceeds(std::string_view text, std::size_t bound);

 private:
  static std::uint16_t keyAt(const char* at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) << 8 | static_cast<unsigned char>(at[1]));
  }
  template <typename Count>
  static std::size_t sharedUpTo(Count* at, std::uint16_t* kept, std::size_t inName, std::size_t needed);

  std::vector<std::uint16_t> counts;      // by bigram, the name's (names up to kNarrowCounts bytes)
  std::vector<std::uint32_t> wideCounts;  // the same for a longer name
  bool wide = false;                      // the name's counts are in wideCounts
  std::vector<std::uint64_t> present;  // a bit by bigram, set where counts is not 0
  std::vector<std::uint16_t> taken;    // work space of one test: the text's bigrams the name holds
  std::string name;
};

#endif
