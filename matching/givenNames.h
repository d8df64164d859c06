#ifndef MATCHING_GIVENNAMES_H
#define MATCHING_GIVENNAMES_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cards/referenceList.h"
#include "matching/byteStore.h"
#include "matching/nameTable.h"

// The distinct card names given to a finder up front, each with a number
// (0 to size() - 1, in order of first appearance), and the first reference
// identical to each, found in one pass over the list: a reference whose
// 16-bit sketch (length, first and last byte) no given name has is passed
// over without hashing it. No table of every reference name is built.
class GivenNames {
 public:
  GivenNames(const ReferenceList& list, const std::vector<std::string_view>& names);

  // The number of `name` (hash NameTable::hashOf), or nullptr where it was
  // not given.
  const std::uint32_t* numberOf(std::string_view name, std::uint64_t hash) const { return table.find(name, hash); }
  std::size_t size() const { return firsts.size(); }
  std::string_view name(std::uint32_t number) const { return distinct[number]; }
  // The first reference identical to name `number`, or the list's size.
  std::size_t firstIdentical(std::uint32_t number) const { return firsts[number]; }

 private:
  NameTable table;
  ByteStore bytes;
  std::vector<std::string_view> distinct;  // bytes in `bytes`
  std::vector<std::size_t> firsts;
};

#endif
