// Channel lists typed in the scene editor: items separated by ',' or '+',
// each a channel number n or a range a-b ("1-5,7+10").
#pragma once

#include <string>

namespace dimoria::editors {

// What the parser keeps between calls: the last result and the open range
// (start and end -1 when none).
struct ChannelListState {
  int last = -1;
  int start = -1;
  int end = -1;
};

// Resets the parser; gives -1.
int nextChannel(ChannelListState& state);
// The next channel of the list; each call consumes one item of `text` (or
// one value of an open range). The list ends with the first result outside
// 1 to 300: an empty text gives 0, a range whose end is not above its start
// gives -1.
int nextChannel(ChannelListState& state, std::string& text);

}  // namespace dimoria::editors
