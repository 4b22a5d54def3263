#include "platform/terminal/terminfo_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace dimoria::platform {
namespace {

// The key word a decoder taught by the terminfo entry gives for bytes.
std::vector<KeyEvent> decodeAs(const std::string& term, const std::string& bytes) {
  KeyDecoder d;
  for (const TerminfoKey& k : terminfoKeys(term)) d.learn(k.sequence, k.key.n, k.key.mods);
  for (char c : bytes) d.feed(static_cast<std::uint8_t>(c));
  d.delayPassed();
  std::vector<KeyEvent> out;
  while (auto e = d.next()) out.push_back(*e);
  return out;
}

TEST(TerminfoKeys, CapabilitiesNumberTheKeysByTheTerminalsFamily) {
  struct Row {
    int capability;
    bool onFromF10;
    FunctionKey key;
  } rows[] = {
      {1, false, {1, 0}},
      {12, false, {12, 0}},
      {13, false, {1, kModShift}},
      {25, false, {1, kModCtrl}},
      {34, false, {10, kModCtrl}},
      {37, false, {1, kModCtrl | kModShift}},
      {58, false, {10, kModAlt}},
      {63, false, {3, kModAlt | kModShift}},
      {10, true, {10, 0}},
      {11, true, {1, kModShift}},
      {20, true, {10, kModShift}},
      {22, true, {12, kModShift}},
      {23, true, {1, kModCtrl}},
      {32, true, {10, kModCtrl}},
      {33, true, {1, kModCtrl | kModShift}},
      {45, true, {}},
      {0, false, {}},
      {64, false, {}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(functionKeyOfCapability(r.capability, r.onFromF10), r.key)
        << r.capability << " " << r.onFromF10;
  }
  EXPECT_TRUE(countsOnFromF10("linux"));
  EXPECT_TRUE(countsOnFromF10("rxvt-unicode-256color"));
  EXPECT_FALSE(countsOnFromF10("xterm-256color"));
  EXPECT_FALSE(countsOnFromF10("tmux-256color"));
}

TEST(TerminfoKeys, TheLinuxConsolesShiftedFunctionKeysAreShiftF1ToF10) {
  // Shift+F1..F10 on the Linux console: Esc [ 23 ~ .. Esc [ 34 ~.
  const char* shifted[] = {"23", "24", "25", "26", "28", "29", "31", "32", "33", "34"};
  for (int i = 0; i < 10; ++i) {
    auto out = decodeAs("linux", std::string("\x1b[") + shifted[i] + "~");
    ASSERT_EQ(out.size(), 1u) << shifted[i];
    EXPECT_EQ(out[0].word, 0x5400 + 0x100 * i) << shifted[i];
    EXPECT_EQ(out[0].modifiers, kModShift) << shifted[i];
  }
  // Its own F1 and F5, and Alt+F10 as an Esc before F10.
  EXPECT_EQ(decodeAs("linux", "\x1b[[A")[0].word, 0x3B00);
  EXPECT_EQ(decodeAs("linux", "\x1b[[E")[0].word, 0x3F00);
  EXPECT_EQ(decodeAs("linux", "\x1b\x1b[21~")[0].word, 0x7100);
}

TEST(TerminfoKeys, RxvtsCtrlKeysAndTheOtherTerminalsKeepTheirMeaning) {
  EXPECT_EQ(decodeAs("rxvt", "\x1b[11^")[0].word, 0x5E00);  // Ctrl+F1
  EXPECT_EQ(decodeAs("rxvt", "\x1b[21^")[0].word, 0x6700);  // Ctrl+F10
  EXPECT_EQ(decodeAs("rxvt", "\x1b[34~")[0].word, 0x5D00);  // Shift+F10
  // On xterm Esc [ 23 ~ is F11 (no command key) and Shift+F1 its own form.
  auto f11 = decodeAs("xterm", "\x1b[23~");
  ASSERT_EQ(f11.size(), 1u);
  EXPECT_EQ(f11[0].word, 0);
  EXPECT_EQ(decodeAs("xterm", "\x1b[1;2P")[0].word, 0x5400);
  EXPECT_EQ(decodeAs("xterm", "\x1b[21;3~")[0].word, 0x7100);
  // A terminal terminfo does not know teaches nothing; the built-in forms stay.
  EXPECT_TRUE(terminfoKeys("no-such-terminal-here").empty());
  EXPECT_EQ(decodeAs("no-such-terminal-here", "\x1bOP")[0].word, 0x3B00);
}

}  // namespace
}  // namespace dimoria::platform
