/*
 * Turns a typed channel list into one number per call, with the caller's string and the state
 * carrying the position between calls. An open range is served first, by counting up from the last
 * result; the text is cut only when no range is open. Reset the state before a new list, or an
 * unfinished range from the old one goes on.
 */
#include "editors/channel_list.h"

#include <string_view>

namespace dimoria::editors {
namespace {

constexpr int kValueCap = 99999;  // long digit runs saturate instead of overflowing

bool isSeparator(char c) { return c == ',' || c == '+'; }

// The value of the leading digits, 0 when there are none.
int leadingValue(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kValueCap) value = kValueCap;
  }
  return value;
}

}  // namespace

int nextChannel(ChannelListState& state) {
  state = ChannelListState{};
  return -1;
}

int nextChannel(ChannelListState& state, std::string& text) {
  if (state.start != -1) {
    const int n = state.last + 1;
    // The end itself is still returned: with 1-5 open and last 4, n is 5 and the range closes.
    if (n >= state.end) state.start = state.end = -1;
    return state.last = n;
  }
  std::size_t begin = 0;
  while (begin < text.size() && isSeparator(text[begin])) ++begin;
  std::string item;
  if (begin == text.size()) {
    item = text;  // no item: the whole text stands for it
    text.clear();
  } else {
    std::size_t stop = begin;
    while (stop < text.size() && !isSeparator(text[stop])) ++stop;
    item = text.substr(begin, stop - begin);
    std::string rest = stop < text.size() ? text.substr(stop + 1) : std::string();
    const std::size_t lineEnd = rest.find_first_of("\r\n");
    if (lineEnd != std::string::npos) rest.resize(lineEnd);
    text = rest;
  }
  const std::size_t dash = item.find('-');
  if (dash == std::string::npos) return state.last = leadingValue(item);

  // A range: the parts around the first '-' after any leading '-'.
  std::size_t first = 0;
  while (first < item.size() && item[first] == '-') ++first;
  // Only dashes: the item is used up, but the last result is repeated.
  if (first == item.size()) return state.last;
  std::size_t firstEnd = item.find('-', first);
  // Without a further '-', firstEnd is npos and substr stops at the item's end; "-5" then has no
  // second part and gives -1.
  const int a = leadingValue(std::string_view(item).substr(first, firstEnd - first));
  std::size_t second = firstEnd == std::string::npos ? item.size() : firstEnd;
  while (second < item.size() && item[second] == '-') ++second;
  if (second < item.size()) {
    const std::size_t secondEnd = item.find('-', second);
    const int b = leadingValue(std::string_view(item).substr(second, secondEnd - second));
    if (a < b) {
      state.start = a;
      state.end = b;
      return state.last = a;
    }
  }
  state.start = state.end = -1;
  return state.last = -1;
}

}  // namespace dimoria::editors
