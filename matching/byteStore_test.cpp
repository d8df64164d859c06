#include "matching/byteStore.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// Kept copies stay where they are and as they were while more are kept,
// across chunks, a copy longer than a chunk among them.
TEST(ByteStore, CopiesStayPutAndUnchanged) {
  ByteStore store;
  std::vector<std::string> originals;
  std::vector<std::string_view> kept;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes(i == 1500 ? 200000 : static_cast<std::size_t>(i % 90), static_cast<char>(i));
    kept.push_back(store.keep(bytes));
    EXPECT_NE(bytes.data(), kept.back().data());
    originals.push_back(std::move(bytes));
  }
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(originals[i], kept[i]) << i;
}
