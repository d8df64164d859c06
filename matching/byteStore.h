#ifndef MATCHING_BYTESTORE_H
#define MATCHING_BYTESTORE_H

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// Copies of byte strings at addresses that stay put: filled chunk by chunk.
class ByteStore {
 public:
  std::string_view keep(std::string_view bytes) {
    if (bytes.size() > kChunk - used || chunks.empty()) {
      chunks.emplace_back(new char[std::max(kChunk, bytes.size())]);
      used = 0;
    }
    char* at = chunks.back().get() + used;
    std::copy(bytes.begin(), bytes.end(), at);
    used = bytes.size() > kChunk ? kChunk : used + bytes.size();
    return std::string_view(at, bytes.size());
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  std::vector<std::unique_ptr<char[]>> chunks;
  std::size_t used = 0;
};

#endif
