#include "editors/channel_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace dimoria::editors {
namespace {

// Every value the parser gives for a text, up to and including the first
// one outside 1 to 300, as the channel-list command reads it.
std::vector<int> channels(std::string text) {
  ChannelListState state;
  EXPECT_EQ(nextChannel(state), -1);
  std::vector<int> out;
  for (int guard = 0; guard < 400; ++guard) {
    const int n = nextChannel(state, text);
    out.push_back(n);
    if (n < 1 || n > 300) break;
  }
  return out;
}

TEST(ChannelListTest, ItemsRangesAndTheirEnds) {
  struct Case {
    const char* text;
    std::vector<int> values;
  };
  const Case cases[] = {
      {"1-5,7+10", {1, 2, 3, 4, 5, 7, 10, 0}},
      {"5-5", {-1}},
      {"7-3", {-1}},
      {"5-1", {-1}},
      {"0", {0}},
      {"abc", {0}},
      {"", {0}},
      {",,+", {0}},
      {",3", {3, 0}},
      {"4-", {-1}},
      {"2,9-10", {2, 9, 10, 0}},
      {"300,301", {300, 301}},
      {"12\r\n13", {12, 0}},
      {"99999999999999999999", {99999}},
  };
  for (const Case& c : cases) EXPECT_EQ(channels(c.text), c.values) << c.text;
}

TEST(ChannelListTest, RangeRunsPastTheLastChannel) {
  const std::vector<int> got = channels("290-310");
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(got.front(), 290);
  EXPECT_EQ(got.back(), 301);
}

TEST(ChannelListTest, ResetClosesAnOpenRange) {
  ChannelListState state;
  std::string text = "10-20";
  EXPECT_EQ(nextChannel(state, text), 10);
  EXPECT_EQ(nextChannel(state, text), 11);
  nextChannel(state);
  std::string other = "3";
  EXPECT_EQ(nextChannel(state, other), 3);
  // A lone dash gives the last result back unchanged.
  std::string dash = "-";
  EXPECT_EQ(nextChannel(state, dash), 3);
}

}  // namespace
}  // namespace dimoria::editors
