#ifndef PLATFORM_CONSOLEPIECES_H
#define PLATFORM_CONSOLEPIECES_H

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace platform {

// The most UTF-16 units given to one console write. Some versions of
// Windows refuse one large write to a console; pieces of a few thousand
// units always go.
constexpr std::size_t kConsolePiece = 8192;

// Writes `units` in pieces of at most `pieceSize` units (at least 2), each
// ending on a whole character: a piece never ends between the two halves of
// a surrogate pair, unless the text itself ends there. `write(piece)`
// writes a prefix of `piece` and returns how many units it took, 0 for a
// failure; what it did not take goes again at the start of the next piece.
// Returns false after the first failure.
template <typename Write>
bool writeInPieces(std::u16string_view units, std::size_t pieceSize, Write&& write) {
  const auto isHighSurrogate = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  while (!units.empty()) {
    std::size_t size = std::min(units.size(), pieceSize);
    if (size < units.size() && isHighSurrogate(units[size - 1])) --size;
    const std::size_t written = write(units.substr(0, size));
    if (written == 0) return false;
    units.remove_prefix(std::min(written, units.size()));
  }
  return true;
}

}  // namespace platform

#endif
