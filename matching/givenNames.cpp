#include "matching/givenNames.h"

namespace {

std::size_t sketchOf(std::string_view name) {
  if (name.empty()) return 0;
  const std::size_t first = static_cast<unsigned char>(name.front());
  const std::size_t last = static_cast<unsigned char>(name.back());
  return (name.size() * 961 + first * 31 + last) & 0xffff;
}

}  // namespace

GivenNames::GivenNames(const ReferenceList& list, const std::vector<std::string_view>& names) {
  const std::size_t notFound = list.size();
  for (const std::string_view name : names) {
    const std::uint64_t hash = NameTable::hashOf(name);
    if (table.find(name, hash) != nullptr || !NameTable::fits(name, firsts.size())) continue;
    distinct.push_back(bytes.keep(name));
    table.insert(distinct.back(), hash, firsts.size());
    firsts.push_back(notFound);
  }
  std::vector<std::uint64_t> sketches(1024, 0);
  table.forEachKey([&](std::string_view key) {
    const std::size_t sketch = sketchOf(key);
    sketches[sketch / 64] |= std::uint64_t{1} << (sketch % 64);
  });
  std::size_t left = firsts.size();
  for (std::size_t i = 0; i < list.size() && left > 0; ++i) {
    const std::string_view ref = list[i];
    const std::size_t sketch = sketchOf(ref);
    if ((sketches[sketch / 64] >> (sketch % 64) & 1) == 0) continue;
    const std::uint32_t* at = table.find(ref, NameTable::hashOf(ref));
    if (at == nullptr || firsts[*at] != notFound) continue;
    firsts[*at] = i;
    --left;
  }
}
