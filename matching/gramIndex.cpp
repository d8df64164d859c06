#include "matching/gramIndex.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Packs the first byte lowest, so "ab" gives 0x6261. The cast through unsigned char keeps a byte
// of 0x80 or more from sign-extending over the other bytes where char is signed.
inline std::uint32_t bytesAt(const char* s, std::size_t length) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < length; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  return v;
}

// Bit 24 keeps "ab" (0x1006261) apart from the three bytes 'a', 'b', 0 (0x006261). Keys stay below
// 2^25, so none equals the 0xffffffff that marks an empty slot in the tables.
inline std::uint32_t gramKey(const char* s, std::size_t g) {
  return g == 3 ? bytesAt(s, 3) : bytesAt(s, 2) | (std::uint32_t{1} << 24);
}

// Calls each(i, name, m) for the names to read (names.order, or all by
// length, then index), in that order, but for the lengths where
// skip(m) is true.
template <typename Skip, typename Each>
void forEachName(const IndexedNames& names, Skip&& skip, Each&& each) {
  if (names.order != nullptr && names.lengthStarts != nullptr) {
    for (std::size_t m = 0; m <= GramIndex::kLongest; ++m) {
      const std::uint32_t from = names.lengthStarts[m], to = names.lengthStarts[m + 1];
      if (from == to || skip(m)) continue;
      const char* name = names.bytes + names.start[names.order[from]];
      for (std::uint32_t at = from; at < to; ++at, name += m) each(names.order[at], name, m);
    }
    return;
  }
  std::vector<std::uint32_t> own;
  const std::uint32_t* order = names.order;
  std::size_t count = names.ordered;
  if (order == nullptr) {
    own = GramIndex::orderByLength(names.length, names.count);
    order = own.data();
    count = own.size();
  }
  for (std::size_t at = 0; at < count; ++at) {
    const std::uint32_t i = order[at];
    const std::size_t m = names.length[i];
    if (!skip(m)) each(i, names.bytes + names.start[i], m);
  }
}

// Calls visit(key, i, q, m) for every gram of every name, names in order
// of length, then index, so that every gram's entries come in that order.
template <typename Visit>
void forEachGram(const IndexedNames& names, Visit&& visit) {
  forEachName(names, [](std::size_t) { return false; }, [&](std::uint32_t i, const char* name, std::size_t m) {
    // The key of each 3-byte gram (its bytes, the first in the low byte)
    // from the last one's.
    std::uint32_t triple = m >= 3 ? bytesAt(name, 2) << 8 : 0;
    for (std::size_t q = 0; q + 3 <= m; ++q) {
      triple = triple >> 8 | static_cast<std::uint32_t>(static_cast<unsigned char>(name[q + 2])) << 16;
      visit(triple, i, q, m);
    }
    if (m <= GramIndex::kShortLength)
      for (std::size_t q = 0; q + 2 <= m; ++q) visit(gramKey(name + q, 2), i, q, m);
  });
}

// Calls visit(key, number, i, q, m) for every gram held by `only`
// (`number` its number there), in the order of forEachGram. Without keys
// held everywhere, the 3-byte grams of a name go through the two passes
// without a branch that GramKeySet describes; names of a length at which
// no key is held are passed over.
template <typename Visit>
void forEachHeldGram(const IndexedNames& names, const GramKeySet& only, Visit&& visit) {
  const bool everywhere = only.anyEverywhere();
  std::uint8_t noted[GramIndex::kLongest];
  std::uint8_t heldAt[GramIndex::kLongest];
  std::uint32_t heldNumber[GramIndex::kLongest];
  const auto skip = [&](std::size_t m) { return !everywhere && only.atLength(m).empty(); };
  forEachName(names, skip, [&](std::uint32_t i, const char* name, std::size_t m) {
    const GramKeySet::AtLength& keysAt = only.atLength(m);
    std::uint32_t triple = m >= 3 ? bytesAt(name, 2) << 8 : 0;
    if (everywhere) {
      for (std::size_t q = 0; q + 3 <= m; ++q) {
        triple = triple >> 8 | static_cast<std::uint32_t>(static_cast<unsigned char>(name[q + 2])) << 16;
        const std::uint32_t number = only.numberAt(triple, m, q);
        if (number != GramKeySet::kNotHeld) visit(triple, number, i, q, m);
      }
    } else {
      std::size_t count = 0;
      for (std::size_t q = 0; q + 3 <= m; ++q) {
        triple = triple >> 8 | static_cast<std::uint32_t>(static_cast<unsigned char>(name[q + 2])) << 16;
        noted[count] = static_cast<std::uint8_t>(q);
        count += only.mayHoldPlaced(triple, q);
      }
      std::size_t held = 0;
      for (std::size_t c = 0; c < count; ++c) {
        const std::size_t q = noted[c];
        const std::uint32_t key = gramKey(name + q, 3);
        const std::uint32_t number = keysAt.numberAt(key, GramKeySet::hashOf(key), q);
        heldAt[held] = static_cast<std::uint8_t>(q);
        heldNumber[held] = number;
        held += static_cast<std::size_t>(number != GramKeySet::kNotHeld);
      }
      for (std::size_t h = 0; h < held; ++h) visit(gramKey(name + heldAt[h], 3), heldNumber[h], i, heldAt[h], m);
    }
    if (m <= GramIndex::kShortLength) {
      for (std::size_t q = 0; q + 2 <= m; ++q) {
        const std::uint32_t pair = gramKey(name + q, 2);
        const std::uint32_t number = only.numberAt(pair, m, q);
        if (number != GramKeySet::kNotHeld) visit(pair, number, i, q, m);
      }
    }
  });
}

}  // namespace

GramKeySet::KeySlot& GramKeySet::keyOf(std::uint32_t key) {
  const auto number = static_cast<std::uint32_t>(keys.size());
  return *keys.insert(hashOf(key), [key](const KeySlot& s) { return s.key == key; }, [key, number] {
    return KeySlot{key, number, false};
  }).first;
}

// Puts a key not yet held in its bucket; false when the bucket is full.
bool GramKeySet::AtLength::place(std::uint32_t key, const Held& held) {
  const std::size_t bucket = (hashOf(key) & mask) * 4;
  for (std::size_t s = bucket; s < bucket + 4; ++s) {
    if (keys[s] != kNotHeld) continue;
    keys[s] = key;
    places[s] = held;
    return true;
  }
  return false;
}

// Twice the buckets (more while some bucket would take a fifth key), or
// at least `fewest` buckets.
void GramKeySet::AtLength::grow(std::size_t fewest) {
  std::vector<std::uint32_t> oldKeys;
  std::vector<Held> oldPlaces;
  oldKeys.swap(keys);
  oldPlaces.swap(places);
  std::size_t buckets = oldKeys.empty() ? 4 : 2 * (mask + 1);
  while (buckets < fewest) buckets *= 2;
  for (;; buckets *= 2) {
    keys.assign(4 * buckets, kNotHeld);
    places.assign(4 * buckets, Held{0, 0xff, 0});
    mask = buckets - 1;
    bool placed = true;
    for (std::size_t s = 0; placed && s < oldKeys.size(); ++s)
      if (oldKeys[s] != kNotHeld) placed = place(oldKeys[s], oldPlaces[s]);
    if (placed) return;
  }
}

// Enough buckets for `more` keys beyond those held at two a bucket on
// average, as add() keeps them.
void GramKeySet::AtLength::reserve(std::size_t more) {
  const std::size_t buckets = (count + more + 1) / 2;
  if (keys.empty() || buckets > mask + 1) grow(buckets);
}

void GramKeySet::AtLength::add(std::uint32_t key, std::uint32_t number, std::size_t low, std::size_t high) {
  if (!keys.empty()) {
    const std::size_t bucket = (hashOf(key) & mask) * 4;
    for (std::size_t s = bucket; s < bucket + 4; ++s) {
      if (keys[s] != key) continue;
      places[s].low = static_cast<std::uint8_t>(std::min<std::size_t>(places[s].low, low));
      places[s].high = static_cast<std::uint8_t>(std::max<std::size_t>(places[s].high, high));
      return;
    }
  }
  // At most two keys a bucket on average.
  if (keys.empty() || count + 1 > 2 * (mask + 1)) grow();
  const Held held{number, static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)};
  while (!place(key, held)) grow();
  ++count;
}

// Counts go one cell above their length, so after the running sum byLength[m] is the first place
// for length m; the largest index used is 256, hence kLongest + 2 cells. Lengths {3, 2, 3} give
// the order {1, 0, 2}: equal lengths keep index order.
std::vector<std::uint32_t> GramIndex::orderByLength(const std::uint8_t* length, std::size_t count) {
  std::vector<std::uint32_t> byLength(kLongest + 2, 0);
  for (std::size_t i = 0; i < count; ++i) ++byLength[length[i] + 1];
  for (std::size_t m = 1; m < byLength.size(); ++m) byLength[m] += byLength[m - 1];
  std::vector<std::uint32_t> order(byLength.back());
  for (std::size_t i = 0; i < count; ++i) order[byLength[length[i]]++] = static_cast<std::uint32_t>(i);
  return order;
}

void GramKeySet::add(std::uint32_t key) {
  KeySlot& slot = keyOf(key);
  if (!slot.everywhere) ++everywhereCount;
  slot.everywhere = true;
  const std::uint64_t bit = hashOf(key) >> 8;
  keyFilter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
}

void GramKeySet::add(std::uint32_t key, std::size_t m, std::size_t low, std::size_t high) {
  lengths[m].add(key, keyOf(key).number, low, high);
  for (std::size_t q = low; q <= high; ++q) {
    const std::uint64_t bit = placeHashOf(key, q);
    placeFilter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

std::uint32_t GramIndex::keyOf(const char* bytes, std::size_t g) { return gramKey(bytes, g); }

void GramIndex::Free::operator()(std::uint32_t* table) const {
  std::free(table);  // NOLINT(cppcoreguidelines-no-malloc): from calloc, whose pages stay untouched until written
}

void GramIndex::useDirectIds() {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): calloc leaves the pages untouched
  directIds.reset(static_cast<std::uint32_t*>(std::calloc(kKeys, sizeof(std::uint32_t))));
}

static_assert(KeyNumbers::kNone == GramIndex::kNoGram, "a key never added has no gram");

std::uint32_t GramIndex::idOfKey(std::uint32_t key) const {
  if (directIds) return directIds[key] - 1;  // 0 - 1 is kNoGram
  return ids.find(key);
}

std::uint32_t GramIndex::addKey(std::uint32_t key) {
  if (directIds) {
    std::uint32_t& slot = directIds[key];
    if (slot == 0) {
      grams.push_back(GramInfo{0, 0, 0, 0, 0});
      slot = static_cast<std::uint32_t>(grams.size());
    }
    return slot - 1;
  }
  const auto added = ids.add(key, static_cast<std::uint32_t>(grams.size()));
  if (added.second) grams.push_back(GramInfo{0, 0, 0, 0, 0});
  return added.first;
}

std::uint32_t GramIndex::idOf(const char* bytes, std::size_t g) const { return idOfKey(gramKey(bytes, g)); }

void GramIndex::prefetchDirectory(std::uint32_t id, std::size_t from, std::size_t to) const {
  const GramInfo& gram = grams[id];
  from = std::max<std::size_t>(from, gram.shortest);
  to = std::min<std::size_t>(to, gram.longest);
  if (from > to) return;
  speedups::prefetch(cellOf(gram, from));
  speedups::prefetch(cellOf(gram, to + 1));
}

void GramIndex::prefetch(std::uint32_t id, std::size_t from, std::size_t to) const {
  const GramInfo& gram = grams[id];
  from = std::max<std::size_t>(from, gram.shortest);
  to = std::min<std::size_t>(to, gram.longest);
  if (from > to) return;
  const std::uint32_t begin = *cellOf(gram, from), end = *cellOf(gram, to + 1);
  const char* first = reinterpret_cast<const char*>(entries.get() + begin);
  const char* last = reinterpret_cast<const char*>(entries.get() + end);
  for (const char* at = first; at < last; at += 64) speedups::prefetch(at);
  if (!fromEnd) return;
  const char* firstEnd = reinterpret_cast<const char*>(fromEnd.get() + begin);
  const char* lastEnd = reinterpret_cast<const char*>(fromEnd.get() + end);
  for (const char* at = firstEnd; at < lastEnd; at += 64) speedups::prefetch(at);
}

std::size_t GramIndex::namesInWindow(speedups::WindowForm form, std::uint32_t id, std::size_t from, std::size_t to,
                                     const speedups::EntryWindow& window, std::uint32_t* out) const {
  const GramInfo& gram = grams[id];
  from = std::max<std::size_t>(from, gram.shortest);
  to = std::min<std::size_t>(to, gram.longest);
  if (from > to) return 0;
  std::size_t passed = 0;
  // With bytes from the end, the lengths without blocks are one stretch,
  // tested at once.
  if (fromEnd && (gram.shift == 0 || from < kBlockedFrom)) {
    const std::size_t wholeTo = gram.shift == 0 ? to : std::min(to, kBlockedFrom - 1);
    const std::uint32_t begin = *cellOf(gram, from), end = *cellOf(gram, wholeTo + 1);
    passed = speedups::namesInWindow(form, entries.get() + begin, fromEnd.get() + begin, end - begin, window, out);
    if (wholeTo == to) return passed;
    from = wholeTo + 1;
  }
  // Length by length: in names of m bytes, a position from the end e = m - q
  // in [fromEndLow, fromEndLow + fromEndWidth] is a position q in
  // [m - fromEndLow - fromEndWidth, m - fromEndLow], which joins the window's
  // range of positions; the test then takes any byte from the end (a
  // block of zeros stands for them). Positions first..last lie in the
  // blocks of first to last, which are read alone. A length without blocks
  // has its entries in order of name, so those at or past the window's
  // limit are its last ones.
  static constexpr std::size_t kBlock = 4096;
  static const std::uint8_t zeros[kBlock] = {};
  const std::int64_t low = window.positionLow, high = low + window.positionWidth;
  const std::int64_t endLow = window.fromEndLow, endHigh = endLow + window.fromEndWidth;
  const std::size_t blocks = std::size_t{1} << gram.shift;
  // The ranges of the lengths with blocks, found (and asked for ahead)
  // first, then tested at once: they lie apart, and one after the other
  // each would wait for memory.
  speedups::EntryRange ranges[kLongest + 1];
  std::size_t rangeCount = 0;
  for (std::size_t m = from; m <= to; ++m) {
    const auto length = static_cast<std::int64_t>(m);
    // Every entry's position is at most m - 2.
    const std::int64_t first = std::max(low, length - endHigh), last = std::min({high, length - endLow, length - 2});
    if (first > last) continue;
    const std::uint32_t* const cells = cellOf(gram, m);
    if (blocks == 1 || m < kBlockedFrom) {
      const std::uint32_t* begin = entries.get() + cells[0];
      const std::uint32_t* const whole = entries.get() + cells[1];
      const std::uint32_t* end = std::lower_bound(begin, whole, window.entryBelow);
      const speedups::EntryWindow atLength{window.entryBelow, static_cast<std::uint32_t>(first),
                                           static_cast<std::uint32_t>(last - first), 0, 0xff};
      for (const std::uint32_t* at = begin; at < end; at += kBlock) {
        const auto count = std::min<std::size_t>(kBlock, static_cast<std::size_t>(end - at));
        passed += speedups::namesInWindow(form, at, zeros, count, atLength, out + passed);
      }
      continue;
    }
    const std::size_t reciprocal = reciprocalOf(m);
    const std::uint32_t begin = cells[blockOf(static_cast<std::size_t>(first), reciprocal, blocks)];
    const std::uint32_t end = cells[blockOf(static_cast<std::size_t>(last), reciprocal, blocks) + 1];
    if (begin == end) continue;
    ranges[rangeCount++] = speedups::EntryRange{entries.get() + begin, end - begin, static_cast<std::uint32_t>(first),
                                                static_cast<std::uint32_t>(last - first)};
    for (std::uint32_t at = begin; at < end; at += 16) speedups::prefetch(entries.get() + at);
  }
  return passed + speedups::namesInRanges(form, ranges, rangeCount, window.entryBelow, out + passed);
}

// The first pass: ids, totals and the lengths of every gram (of `only`).
void GramIndex::countGrams(const IndexedNames& names, const GramKeySet* only) {
  auto add = [&](std::uint32_t id, std::size_t m) {
    GramInfo& gram = grams[id];
    if (gram.total++ == 0) gram.shortest = static_cast<std::uint8_t>(m);
    gram.longest = static_cast<std::uint8_t>(m);
  };
  if (only == nullptr) {
    ids.reserve(2048);
    forEachGram(names, [&](std::uint32_t key, std::uint32_t, std::size_t, std::size_t m) { add(addKey(key), m); });
    return;
  }
  ids.reserve(only->size());
  std::vector<std::uint32_t> idOfNumber(only->size(), kNoGram);
  forEachHeldGram(names, *only, [&](std::uint32_t key, std::uint32_t number, std::uint32_t, std::size_t, std::size_t m) {
    std::uint32_t& id = idOfNumber[number];
    if (id == kNoGram) id = addKey(key);
    add(id, m);
  });
}

void GramIndex::count(const IndexedNames& names, const GramKeySet& only) { countGrams(names, &only); }

// The entries of every gram of every name.
std::size_t GramIndex::entryCountOf(const IndexedNames& names) {
  std::size_t entryCount = 0;
  for (std::size_t i = 0; i < names.count; ++i) {
    const std::size_t m = names.length[i];
    if (m >= 3) entryCount += m - 2;
    if (m >= 2 && m <= kShortLength) entryCount += m - 1;
  }
  return entryCount;
}

bool GramIndex::countEvery(const IndexedNames& names, Ids idsBy) {
  const std::size_t entryCount = entryCountOf(names);
  if (entryCount > std::numeric_limits<std::uint32_t>::max() / 2) return false;
  if (idsBy == Ids::automatic) idsBy = entryCount >= kDirectFrom ? Ids::direct : Ids::hashed;
  if (idsBy == Ids::direct) useDirectIds();
  countGrams(names, nullptr);
  return true;
}

bool GramIndex::build(const IndexedNames& names, const GramKeySet* only, Ids idsBy, EndBytes ends) {
  if (only == nullptr) {
    if (!countEvery(names, idsBy)) return false;
    placeEntries(names, nullptr, nullptr, ends);
    return true;
  }
  const std::size_t entryCount = entryCountOf(names);
  if (entryCount > std::numeric_limits<std::uint32_t>::max() / 2) return false;
  if (idsBy == Ids::direct) useDirectIds();
  // With `only`, few grams are kept: one pass keeps their ids and entries
  // in visiting order, where a second pass would test every gram again.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
  // Room for one a name, claimed only as it is written: most of it is
  // never touched, and the kept entries are not copied as they grow.
  kept.reserve(names.count);
  ids.reserve(only->size());
  // The ids by the keys' numbers in `only`, so that a gram seen before
  // takes no lookup.
  std::vector<std::uint32_t> idOfNumber(only->size(), kNoGram);
  forEachHeldGram(names, *only, [&](std::uint32_t key, std::uint32_t number, std::uint32_t i, std::size_t q,
                                    std::size_t m) {
    std::uint32_t& id = idOfNumber[number];
    if (id == kNoGram) id = addKey(key);
    GramInfo& gram = grams[id];
    if (gram.total++ == 0) gram.shortest = static_cast<std::uint8_t>(m);
    gram.longest = static_cast<std::uint8_t>(m);
    kept.emplace_back(id, i << 8 | static_cast<std::uint32_t>(q));
  });
  placeEntries(names, nullptr, &kept, ends);
  return true;
}

void GramIndex::placeKept(const IndexedNames& names, std::vector<std::uint64_t> keep, EndBytes ends) {
  keep.resize((grams.size() + 63) / 64, 0);
  placeEntries(names, &keep, nullptr, ends);
  keptIds = std::move(keep);
}

void GramIndex::placeEntries(const IndexedNames& names, const std::vector<std::uint64_t>* keep,
                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>* kept, EndBytes ends) {
  const auto keeps = [keep](std::size_t id) { return keep == nullptr || ((*keep)[id / 64] >> (id % 64) & 1) != 0; };
  // Rows of the directory and places of the entries.
  std::vector<std::uint32_t> next(grams.size());
  std::vector<std::uint16_t> lastLength(grams.size());
  std::uint32_t rows = 0;
  std::uint32_t placed = 0;
  for (std::size_t id = 0; id < grams.size(); ++id) {
    if (!keeps(id)) continue;
    GramInfo& gram = grams[id];
    gram.row = rows;
    rows += gram.longest - gram.shortest + 2u;
    next[id] = placed;
    placed += gram.total;
    lastLength[id] = static_cast<std::uint16_t>(gram.shortest - 1);  // shortest >= 2
  }
  directory.reset(new std::uint32_t[rows]);
  // The window test over ranges reads up to kWindowSlack entries past
  // each range.
  entries.reset(new std::uint32_t[placed + speedups::kWindowSlack]);
  std::fill(entries.get() + placed, entries.get() + placed + speedups::kWindowSlack, 0);
  if (ends == EndBytes::automatic) ends = placed < kEndBytesBelow ? EndBytes::kept : EndBytes::spared;
  fromEnd.reset(ends == EndBytes::kept ? new std::uint8_t[placed] : nullptr);
  std::uint8_t* const endBytes = fromEnd.get();
  auto place = [&](std::uint32_t id, std::uint32_t entry, std::size_t m) {
    if (lastLength[id] != m) {
      const GramInfo& gram = grams[id];
      for (std::size_t length = lastLength[id] + 1u; length <= m; ++length)
        directory[gram.row + length - gram.shortest] = next[id];
      lastLength[id] = static_cast<std::uint16_t>(m);
    }
    if (endBytes != nullptr) endBytes[next[id]] = static_cast<std::uint8_t>(m - positionOf(entry));
    entries[next[id]++] = entry;
  };
  if (kept != nullptr) {
    for (const auto& [id, entry] : *kept) place(id, entry, names.length[nameOf(entry)]);
  } else if (keep == nullptr) {
    forEachGram(names, [&](std::uint32_t key, std::uint32_t i, std::size_t q, std::size_t m) {
      place(idOfKey(key), i << 8 | static_cast<std::uint32_t>(q), m);
    });
  } else {
    forEachGram(names, [&](std::uint32_t key, std::uint32_t i, std::size_t q, std::size_t m) {
      const std::uint32_t id = idOfKey(key);
      if (keeps(id)) place(id, i << 8 | static_cast<std::uint32_t>(q), m);
    });
  }
  for (std::size_t id = 0; id < grams.size(); ++id) {
    if (!keeps(id)) continue;
    const GramInfo& gram = grams[id];
    directory[gram.row + gram.longest - gram.shortest + 1u] = next[id];
  }
  placeBlocks(keep);
}

void GramIndex::placeBlocks(const std::vector<std::uint64_t>* keep) {
  if (blocksBy == Blocks::none) return;
  const auto keeps = [keep](std::size_t id) { return keep == nullptr || ((*keep)[id / 64] >> (id % 64) & 1) != 0; };
  // The blocks of each gram: kEntriesPerBlock or more entries a block on
  // average over its lengths from kBlockedFrom on that hold any, at most
  // kMostBlocks.
  // Only where the long names hold a quarter of the entries or more: a
  // list of shorter names with a tail of long ones (a long list of
  // everyday names) would pay the blocks' cells and their sort for the few
  // queries that read them.
  std::size_t rows = 0;
  bool any = false;
  if (blocksBy == Blocks::automatic) {
    std::size_t all = 0, longOnes = 0;
    for (std::size_t id = 0; id < grams.size(); ++id) {
      if (!keeps(id)) continue;
      const GramInfo& gram = grams[id];
      const std::uint32_t* const row = directory.get() + gram.row - gram.shortest;
      all += gram.total;
      if (gram.longest >= kBlockedFrom)
        longOnes += row[gram.longest + 1] - row[std::max<std::size_t>(gram.shortest, kBlockedFrom)];
    }
    if (longOnes * 4 < all) return;
  }
  for (std::size_t id = 0; id < grams.size(); ++id) {
    if (!keeps(id)) continue;
    GramInfo& gram = grams[id];
    const std::uint32_t* const row = directory.get() + gram.row - gram.shortest;
    std::size_t held = 0, lengths = 0;
    for (std::size_t m = std::max<std::size_t>(gram.shortest, kBlockedFrom); m <= gram.longest; ++m) {
      const std::uint32_t count = row[m + 1] - row[m];
      held += count;
      lengths += count != 0 ? 1 : 0;
    }
    std::size_t shift = 0;
    if (blocksBy == Blocks::finest && lengths != 0) {
      while ((std::size_t{2} << shift) <= kMostBlocks) ++shift;
    } else {
      while ((std::size_t{2} << shift) <= kMostBlocks &&
             (std::size_t{2} << shift) * kEntriesPerBlock * lengths <= held)
        ++shift;
    }
    gram.shift = static_cast<std::uint8_t>(shift);
    any = any || shift != 0;
    rows += cellOffset(gram.shortest, shift, gram.longest + 1u) + 1u;
  }
  if (!any) return;
  // The new rows, each length's entries from kBlockedFrom on put in order
  // of block by a counting sort, which keeps the order of names within a
  // block.
  std::unique_ptr<std::uint32_t[]> blocked(new std::uint32_t[rows]);
  std::vector<std::uint32_t> sortedEntries;
  std::vector<std::uint8_t> sortedEnds;
  std::uint32_t startOf[kMostBlocks + 1];
  std::uint32_t at = 0;
  for (std::size_t id = 0; id < grams.size(); ++id) {
    if (!keeps(id)) continue;
    GramInfo& gram = grams[id];
    const std::uint32_t* const row = directory.get() + gram.row - gram.shortest;
    const std::size_t blocks = std::size_t{1} << gram.shift;
    for (std::size_t m = gram.shortest; m <= gram.longest; ++m) {
      std::uint32_t* const cells = blocked.get() + at + cellOffset(gram.shortest, gram.shift, m);
      const std::uint32_t begin = row[m], end = row[m + 1];
      if (blocks == 1 || m < kBlockedFrom) {
        cells[0] = begin;
        continue;
      }
      std::fill(startOf, startOf + blocks + 1, 0);
      for (std::uint32_t e = begin; e < end; ++e) ++startOf[blockOf(positionOf(entries[e]), reciprocalOf(m), blocks) + 1];
      startOf[0] = begin;
      for (std::size_t j = 1; j <= blocks; ++j) startOf[j] += startOf[j - 1];
      for (std::size_t j = 0; j < blocks; ++j) cells[j] = startOf[j];
      sortedEntries.assign(entries.get() + begin, entries.get() + end);
      if (fromEnd) sortedEnds.assign(fromEnd.get() + begin, fromEnd.get() + end);
      for (std::uint32_t e = 0; e < end - begin; ++e) {
        const std::uint32_t entry = sortedEntries[e];
        const std::uint32_t to = startOf[blockOf(positionOf(entry), reciprocalOf(m), blocks)]++;
        entries[to] = entry;
        if (fromEnd) fromEnd[to] = sortedEnds[e];
      }
    }
    const std::size_t end = cellOffset(gram.shortest, gram.shift, gram.longest + 1u);
    blocked[at + end] = row[gram.longest + 1];
    gram.row = at;
    at += static_cast<std::uint32_t>(end + 1);
  }
  directory = std::move(blocked);
}
