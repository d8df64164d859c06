#ifndef MATCHING_GRAMINDEX_H
#define MATCHING_GRAMINDEX_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "matching/probeTable.h"
#include "matching/speedups.h"

// The names a gram index is built over: name i is the `length[i]` bytes at
// bytes + start[i]; a length of 0 leaves the name out. With `order`, only
// the names order[0..ordered) are read, which must be in order of length,
// then index (as GramIndex::orderByLength gives them, or a part of that);
// without, all are, in that order, worked out anew.
struct IndexedNames {
  const char* bytes;
  const std::uint32_t* start;
  const std::uint8_t* length;
  std::size_t count;
  const std::uint32_t* order = nullptr;
  std::size_t ordered = 0;
  // Optional, with an order of all the names: order[lengthStarts[m] ..
  // lengthStarts[m + 1]) are the names of m bytes (m up to 255), and they
  // lie one after the other from bytes + start[order[lengthStarts[m]]],
  // as in the prepared references' arena. The names are then read length
  // by length, without looking up where each starts and how long it is
  // (two reads at scattered places of two long arrays).
  const std::uint32_t* lengthStarts = nullptr;
};

// A set of gram keys (GramIndex::keyOf), each held at every position of
// names of every length or at some positions in names of some lengths,
// asked about every gram of every name; each key has a number, 0 to
// size() - 1 in order of its first add(). Two filters answer most "not
// held" from one word each: one bit per 16-bit hash of each key held
// everywhere (8 KiB), one bit per 17-bit hash of key and position for each
// position where a key is held in names of some length (16 KiB). The keys
// held at some positions of names of one length are an AtLength, four to
// a bucket, with the hull of their positions there. A scan tests every
// gram of a name against the place filter (mayHoldPlaced()) without a
// branch, noting its position and raising the count by the answer, then
// asks the name's AtLength about each noted gram, again without a branch:
// most grams that pass the filter are held at some length but not at this
// one, and a branch on each would mostly be mispredicted.
class GramKeySet {
 public:
  static constexpr std::uint32_t kNotHeld = 0xffffffff;

  // The keys held at some positions of names of one length.
  class AtLength {
   public:
    bool empty() const { return count == 0; }
    // The number of `key` (whose hashOf() is `hash`) where its hull holds
    // position q, else kNotHeld.
    std::uint32_t numberAt(std::uint32_t key, std::uint64_t hash, std::size_t q) const {
      if (count == 0) return kNotHeld;
      const std::size_t bucket = (hash & mask) * 4;
      const std::uint32_t* at = keys.data() + bucket;
      // At most one of the four is the key.
      const std::size_t one = static_cast<std::size_t>(at[1] == key), two = static_cast<std::size_t>(at[2] == key),
                        three = static_cast<std::size_t>(at[3] == key);
      const Held& held = places[bucket + one + 2 * two + 3 * three];
      // Bitwise, without a branch: a scan asks this of grams that are
      // mostly held at some other length, so a branch would often be
      // mispredicted.
      const std::size_t in = (static_cast<std::size_t>(at[0] == key) | one | two | three) &
                             static_cast<std::size_t>(held.low <= q) & static_cast<std::size_t>(q <= held.high);
      const std::uint32_t keep = 0u - static_cast<std::uint32_t>(in);
      return (held.number & keep) | (kNotHeld & ~keep);
    }

   private:
    friend class GramKeySet;
    struct Held {
      std::uint32_t number;
      std::uint8_t low, high;
    };
    void add(std::uint32_t key, std::uint32_t number, std::size_t low, std::size_t high);
    bool place(std::uint32_t key, const Held& held);
    void grow(std::size_t fewest = 0);
    void reserve(std::size_t more);

    std::vector<std::uint32_t> keys;  // four a bucket, kNotHeld where free
    std::vector<Held> places;         // beside each key
    std::size_t mask = 0;             // buckets - 1
    std::size_t count = 0;
  };

  // Room for `more` keys held at names of m bytes beyond those held there,
  // so that adding them does not grow the table step by step (the keys
  // held stay as they are).
  void reserve(std::size_t m, std::size_t more) { lengths[m].reserve(more); }
  // The gram at every position of names of every length.
  void add(std::uint32_t key);
  // The gram at positions low..high (at most 255) of names of m bytes.
  void add(std::uint32_t key, std::size_t m, std::size_t low, std::size_t high);

  // The number of `key` where it is held at position q of names of m
  // bytes, else kNotHeld. Held: at every place added; not where the key
  // was not added, nor at lengths where it was not added, nor outside the
  // hull of its ranges at a length; within the hull, between two ranges,
  // only where the place filter lets a place through.
  std::uint32_t numberAt(std::uint32_t key, std::size_t m, std::size_t q) const {
    const std::uint64_t hash = hashOf(key);
    if ((keyBit(hash) & 1) != 0) {
      const KeySlot* slot = keys.find(hash, [key](const KeySlot& s) { return s.key == key; });
      if (slot != nullptr && slot->everywhere) return slot->number;
    }
    if ((placeBit(key, q) & 1) == 0) return kNotHeld;
    return lengths[m].numberAt(key, hash, q);
  }
  bool holds(std::uint32_t key, std::size_t m, std::size_t q) const { return numberAt(key, m, q) != kNotHeld; }

  // For a set without keys held everywhere (anyEverywhere() false): 0
  // where numberAt() is kNotHeld at position q of names of every length;
  // 1 where it may not be. Then atLength(m).numberAt(key, hashOf(key), q)
  // is numberAt(key, m, q).
  std::uint32_t mayHoldPlaced(std::uint32_t key, std::size_t q) const {
    return static_cast<std::uint32_t>(placeBit(key, q) & 1);
  }
  const AtLength& atLength(std::size_t m) const { return lengths[m]; }
  static std::uint64_t hashOf(std::uint32_t key) { return (key * 0x9E3779B97F4A7C15ULL) >> 40; }
  bool anyEverywhere() const { return everywhereCount != 0; }
  // The number of distinct keys.
  std::size_t size() const { return keys.size(); }

 private:
  struct KeySlot {
    std::uint32_t key, number;
    bool everywhere;
  };
  struct Keys {
    using Slot = KeySlot;
    static constexpr Slot empty{kNotHeld, 0, false};
    static bool isEmpty(const Slot& slot) { return slot.key == kNotHeld; }
    static std::uint64_t hashOf(const Slot& slot) { return GramKeySet::hashOf(slot.key); }
  };
  // The key table takes the low bits of hashOf(), the key filter its top
  // 16 and AtLength its low bits again.
  std::uint64_t keyBit(std::uint64_t hash) const {
    const std::uint64_t bit = hash >> 8;
    return keyFilter[bit >> 6] >> (bit & 63);
  }
  static std::uint64_t placeHashOf(std::uint32_t key, std::size_t q) {
    return ((key | std::uint64_t{q} << 32) * 0x9E3779B97F4A7C15ULL) >> 47;
  }
  std::uint64_t placeBit(std::uint32_t key, std::size_t q) const {
    const std::uint64_t bit = placeHashOf(key, q);
    return placeFilter[bit >> 6] >> (bit & 63);
  }
  KeySlot& keyOf(std::uint32_t key);

  std::vector<std::uint64_t> keyFilter = std::vector<std::uint64_t>(1024, 0);
  std::vector<std::uint64_t> placeFilter = std::vector<std::uint64_t>(2048, 0);
  ProbeTable<Keys> keys;
  std::size_t everywhereCount = 0;
  std::vector<AtLength> lengths = std::vector<AtLength>(256);
};

// Every 3-byte substring ("gram") of every name, and every 2-byte one of
// names of at most kShortLength bytes, with where it occurs. Each distinct
// gram has a dense id; its entries (name index << 8 | position) are ordered
// by the name's length, then, in names of at least kBlockedFrom bytes, by
// position block (blocksOf(id) blocks a length, blockOf() the block of a
// position), then by name index; and a
// directory row per gram gives where each length (and each block of it)
// starts, so that the entries of one gram in names of lengths from..to are
// one stretch, and those of one length at positions low..high lie in the
// blocks of low to high, one range. In an index whose names of
// kBlockedFrom bytes and more hold a quarter of its entries or more, a
// gram gets blocks where its lengths from kBlockedFrom on hold many
// entries (kEntriesPerBlock a block or more), so that a narrow window of
// positions (the count filter's, on long names) reads about its own
// entries rather than the whole length. In an
// index of fewer than kEndBytesBelow entries, a byte beside each entry holds
// its position from the name's end, so that a window on both ends of the
// name is tested over the whole stretch at once; a larger one goes through
// the stretch length by length, where the window from the end is a range of
// positions, and spares the byte (a fifth of its memory).
class GramIndex {
 public:
  static constexpr std::uint32_t kNoGram = 0xffffffff;
  static constexpr std::size_t kLongest = 255;  // positions and lengths fit a byte
  static constexpr std::size_t kShortLength = 10;
  static constexpr std::size_t kMaxNames = std::size_t{1} << 24;  // name indices fit 24 bits

  // How a gram's key finds its id: through a hash table (memory by the
  // grams held), or a direct table of every key (2^25 of them, allocated
  // untouched: only the pages of keys held become memory, a few MiB for
  // text), which takes no hash, no probe and no comparison. `automatic`
  // takes the direct table for a full index of at least kDirectFrom
  // entries, where it pays (bench/README.md has the figures).
  enum class Ids { automatic, hashed, direct };
#ifdef __EMSCRIPTEN__
  // A WebAssembly memory has no untouched pages: the whole table would be
  // the page's memory. The web page keeps the hash table.
  static constexpr std::size_t kDirectFrom = ~std::size_t{0};
#else
  static constexpr std::size_t kDirectFrom = std::size_t{1} << 20;
#endif

  // Whether the entries have their bytes from the end: `automatic` where
  // fewer than kEndBytesBelow are placed (bench/README.md has the figures).
  enum class EndBytes { automatic, kept, spared };
  static constexpr std::size_t kEndBytesBelow = std::size_t{1} << 22;

  // Position blocks: `automatic` as the class comment says, `none` for
  // none (every length in name order), `finest` for kMostBlocks at every
  // length from kBlockedFrom on of every gram with entries there (for the
  // tests). Set before build().
  enum class Blocks { automatic, none, finest };
  static constexpr std::size_t kBlockedFrom = 32;
  static constexpr std::size_t kEntriesPerBlock = 8;
  static constexpr std::size_t kMostBlocks = 64;
  void setBlocks(Blocks blocks) { blocksBy = blocks; }
  // The position blocks a length of gram `id` (1: none).
  std::size_t blocksOf(std::uint32_t id) const { return std::size_t{1} << grams[id].shift; }
  // The block of position q (at most m - 2) in names of m bytes (at least
  // kBlockedFrom), for a gram of `blocks` blocks (a power of 2, at most
  // kMostBlocks), given reciprocalOf(m): about q * blocks / (m - 1),
  // rising with q, below `blocks` (q * reciprocal < 2^16).
  static std::size_t reciprocalOf(std::size_t m) { return 65536 / (m - 1); }
  static std::size_t blockOf(std::size_t q, std::size_t reciprocal, std::size_t blocks) {
    return q * reciprocal * blocks >> 16;
  }

  // Builds the index over `names` (fewer than kMaxNames, none longer than
  // kLongest bytes), of every gram or, with `only`, of the grams it holds
  // (any other gram then reads as held by no name). Returns false, leaving
  // the index empty, when the entries would not fit 32-bit offsets.
  bool build(const IndexedNames& names, const GramKeySet* only = nullptr, Ids ids = Ids::automatic,
             EndBytes ends = EndBytes::automatic);
  // Only counts the grams of `only` in `names`: total() and idOf() answer,
  // there are no entries to read.
  void count(const IndexedNames& names, const GramKeySet& only);
  // build() in two halves, for an index whose entries only some grams need.
  // countEvery() counts every gram of `names` (false as build()): idOf()
  // and total() answer for every gram, with no entries yet. placeKept()
  // then places the entries of the grams whose ids `keep` has (bit id % 64
  // of keep[id / 64]); only those may be asked for a stretch
  // (holdsEntries()).
  bool countEvery(const IndexedNames& names, Ids ids = Ids::automatic);
  void placeKept(const IndexedNames& names, std::vector<std::uint64_t> keep, EndBytes ends = EndBytes::automatic);
  // Whether the entries of gram `id` were placed (all are, but after
  // placeKept()).
  bool holdsEntries(std::uint32_t id) const {
    return keptIds.empty() || (keptIds[id / 64] >> (id % 64) & 1) != 0;
  }

  // The indices 0..count-1 by length[i], each length in index order (a
  // counting sort): the order in which build() reads the names.
  static std::vector<std::uint32_t> orderByLength(const std::uint8_t* length, std::size_t count);

  // The key of the gram of `g` (2 or 3) bytes at `bytes`: 3-byte grams are
  // their bytes (24 bits); 2-byte grams are told apart by bit 24.
  static std::uint32_t keyOf(const char* bytes, std::size_t g);

  // The id of the gram of `g` (2 or 3) bytes at `bytes`, or kNoGram when no
  // name holds it.
  std::uint32_t idOf(const char* bytes, std::size_t g) const;
  // The number of entries of a gram (its occurrences in all names).
  std::uint32_t total(std::uint32_t id) const { return grams[id].total; }

  static std::uint32_t nameOf(std::uint32_t entry) { return entry >> 8; }
  static std::uint32_t positionOf(std::uint32_t entry) { return entry & 0xff; }

  // The entries of gram `id` in names of `from` to `to` bytes, one stretch:
  // by length, then name index.
  struct Stretch {
    const std::uint32_t* entries;
    std::size_t count;
  };
  Stretch stretch(std::uint32_t id, std::size_t from, std::size_t to) const {
    const GramInfo& gram = grams[id];
    from = from > gram.shortest ? from : gram.shortest;
    to = to < gram.longest ? to : gram.longest;
    if (from > to) return Stretch{nullptr, 0};
    const std::uint32_t begin = *cellOf(gram, from), end = *cellOf(gram, to + 1);
    return Stretch{entries.get() + begin, end - begin};
  }

  // The window test of a piece over stretch(id, from, to): writes the name
  // of each entry that passes `window` (speedups::EntryWindow, its
  // position from the end being the name's length minus its position), in
  // stretch order, to `out`, which must have room for the stretch's count
  // plus speedups::kWindowSlack names, by the test's `form`; returns how
  // many passed.
  std::size_t namesInWindow(speedups::WindowForm form, std::uint32_t id, std::size_t from, std::size_t to,
                            const speedups::EntryWindow& window, std::uint32_t* out) const;
  // Whether the entries have their bytes from the end.
  bool hasEndBytes() const { return fromEnd != nullptr; }

  // Asks ahead for the directory cells of gram `id` for names of `from` to
  // `to` bytes, which prefetch() then reads.
  void prefetchDirectory(std::uint32_t id, std::size_t from, std::size_t to) const;
  // Asks ahead for the entries of gram `id` in names of `from` to `to` bytes
  // (one stretch).
  void prefetch(std::uint32_t id, std::size_t from, std::size_t to) const;

 private:
  struct GramInfo {
    // directory[row + cellOffset(shortest, shift, m) + j]: first entry of
    // block j of length m; one cell past the longest length ends the row.
    std::uint32_t row;
    std::uint32_t total;  // entries of the gram
    std::uint8_t shortest, longest;
    std::uint8_t shift;  // blocks a length: 1 << shift
  };
  // Where length m (shortest to longest + 1) of a gram's row starts: a
  // cell for each length below kBlockedFrom, 1 << shift from there on.
  static std::size_t cellOffset(std::size_t shortest, std::size_t shift, std::size_t m) {
    const std::size_t blocked = m > kBlockedFrom && m > shortest ? m - std::max(shortest, kBlockedFrom) : 0;
    return m - shortest + (blocked << shift) - blocked;
  }
  const std::uint32_t* cellOf(const GramInfo& gram, std::size_t m) const {
    return directory.get() + gram.row + cellOffset(gram.shortest, gram.shift, m);
  }
  static constexpr std::size_t kKeys = std::size_t{1} << 25;  // 3-byte keys and 2-byte ones (bit 24)
  struct Free {
    void operator()(std::uint32_t* table) const;
  };
  static std::size_t entryCountOf(const IndexedNames& names);
  void useDirectIds();
  std::uint32_t idOfKey(std::uint32_t key) const;
  std::uint32_t addKey(std::uint32_t key);
  void countGrams(const IndexedNames& names, const GramKeySet* only);
  // The directory and entries of the grams `keep` has (all without), read
  // from `names`, or from `kept` (id and entry, in visiting order) where
  // given.
  void placeEntries(const IndexedNames& names, const std::vector<std::uint64_t>* keep,
                    const std::vector<std::pair<std::uint32_t, std::uint32_t>>* kept, EndBytes ends);
  // Orders the entries of the lengths from kBlockedFrom on by position
  // block, for the grams that get blocks, and widens their rows.
  void placeBlocks(const std::vector<std::uint64_t>* keep);

  KeyNumbers ids;  // gram ids by key
  // The direct table, where it is chosen: id + 1 by key, 0 for none.
  std::unique_ptr<std::uint32_t[], Free> directIds;
  std::vector<GramInfo> grams;
  // All three are written in full by build(), so they are allocated
  // without being cleared first (each page is touched once); fromEnd only
  // where the entries have their bytes from the end.
  std::unique_ptr<std::uint32_t[]> directory;
  std::unique_ptr<std::uint32_t[]> entries;
  std::unique_ptr<std::uint8_t[]> fromEnd;
  std::vector<std::uint64_t> keptIds;  // placeKept()'s grams, empty where all are placed
  Blocks blocksBy = Blocks::automatic;
};

#endif
