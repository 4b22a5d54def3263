/*
 * Feeds raw terminal bytes to a KeyDecoder and checks the keys it queues: their words, modifiers
 * and unconvertible marks. Most checks go through one helper that decodes a whole string with a
 * new decoder, so nothing held or learnt carries over between strings. Tests about waiting drive a
 * decoder by hand, since they must look at it between bytes or choose when the Esc delay passes.
 * There each queued key has to be read before the next input, or a later check would see the wrong
 * one.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dimoria::platform {
namespace {

// With `timeout` false the delay never passes, so bytes still held give no key and the result
// shows what the input completes by itself.
std::vector<KeyEvent> decode(const std::string& bytes, bool timeout = true) {
  KeyDecoder d;
  for (char c : bytes) d.feed(static_cast<std::uint8_t>(c));
  if (timeout) d.delayPassed();
  std::vector<KeyEvent> out;
  while (auto e = d.next()) out.push_back(*e);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::uint16_t word;
  std::uint8_t mods;
};

TEST(KeyDecoder, SequencesGiveBiosWords) {
  // Each input must give exactly one key, even where the word is 0: the event still carries the
  // modifiers. For Ctrl+F10, "21;5~" has modifier parameter 5, so bits 4, Ctrl; 21 is F10, and
  // 0x5E + 9 = 0x67 gives 0x6700.
  const Case cases[] = {
      {"F1 ss3", "\x1bOP", 0x3B00, 0},
      {"F4 ss3", "\x1bOS", 0x3E00, 0},
      {"F5", "\x1b[15~", 0x3F00, 0},
      {"F6", "\x1b[17~", 0x4000, 0},
      {"F10", "\x1b[21~", 0x4400, 0},
      {"F1 rxvt", "\x1b[11~", 0x3B00, 0},
      {"F3 linux", "\x1b[[C", 0x3D00, 0},
      {"Shift+F1", "\x1b[1;2P", 0x5400, kModShift},
      {"Shift+F10", "\x1b[21;2~", 0x5D00, kModShift},
      {"Ctrl+F1", "\x1b[1;5P", 0x5E00, kModCtrl},
      {"Ctrl+F10", "\x1b[21;5~", 0x6700, kModCtrl},
      {"Alt+F10", "\x1b[21;3~", 0x7100, kModAlt},
      {"Alt+F10 esc prefix", "\x1b\x1b[21~", 0x7100, kModAlt},
      {"Alt+F1", "\x1b[1;3P", 0x6800, kModAlt},
      {"Ctrl+Shift+F1", "\x1b[1;6P", 0x0000, kModCtrl | kModShift},
      {"F11", "\x1b[23~", 0x0000, 0},
      {"Up", "\x1b[A", 0x48E0, 0},
      {"Up ss3", "\x1bOA", 0x48E0, 0},
      {"Shift+Up", "\x1b[1;2A", 0x48E0, kModShift},
      {"Ctrl+Left", "\x1b[1;5D", 0x0000, kModCtrl},
      {"Home", "\x1b[H", 0x47E0, 0},
      {"Home tilde", "\x1b[1~", 0x47E0, 0},
      {"End", "\x1b[F", 0x4FE0, 0},
      {"End tilde", "\x1b[4~", 0x4FE0, 0},
      {"Insert", "\x1b[2~", 0x52E0, 0},
      {"Delete", "\x1b[3~", 0x53E0, 0},
      {"PgUp", "\x1b[5~", 0x49E0, 0},
      {"PgDn", "\x1b[6~", 0x51E0, 0},
      {"Shift+Tab", "\x1b[Z", 0x0F00, kModShift},
      {"keypad Enter", "\x1bOM", 0xE00D, 0},
      {"Enter", "\r", 0x1C0D, 0},
      {"Tab", "\t", 0x0F09, 0},
      {"Backspace", "\x7f", 0x0E08, 0},
      {"ctrl+H", "\x08", 0x2308, kModCtrl},
      {"ctrl+C", "\x03", 0x2E03, kModCtrl},
      {"ctrl+S", "\x13", 0x1F13, kModCtrl},
      {"ctrl+Q", "\x11", 0x1011, kModCtrl},
      {"ctrl+E", "\x05", 0x1205, kModCtrl},
      {"Esc alone", "\x1b", 0x011B, 0},
      {"letter", "f", 0x2166, 0},
      {"capital", "F", 0x2146, kModShift},
      {"digit", "7", 0x0037, 0},
      {"Alt+x", "\x1bx", 0x2D00, kModAlt},
      // rxvt's modified keys: '^' Ctrl, '$' Shift, '@' Ctrl+Shift.
      {"Ctrl+F1 rxvt", "\x1b[11^", 0x5E00, kModCtrl},
      {"Ctrl+F10 rxvt", "\x1b[21^", 0x6700, kModCtrl},
      {"Ctrl+Shift+F1 rxvt", "\x1b[23@", 0x0000, kModCtrl | kModShift},
      {"Shift+Insert rxvt", "\x1b[2$", 0x52E0, kModShift},
      {"Shift+PgDn rxvt", "\x1b[6$", 0x51E0, kModShift},
      {"Ctrl+Home rxvt", "\x1b[7^", 0x0000, kModCtrl},
      {"Shift+Up rxvt", "\x1b[a", 0x48E0, kModShift},
      {"Shift+Left rxvt", "\x1b[d", 0x4BE0, kModShift},
      {"Ctrl+Down rxvt", "\x1bOb", 0x0000, kModCtrl},
  };
  for (const Case& c : cases) {
    auto out = decode(c.bytes);
    // Stops the test before out[0] is read from an empty result, and catches bytes of a sequence
    // that leak out as extra keys.
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(out[0].word, c.word) << c.name;
    EXPECT_EQ(out[0].modifiers, c.mods) << c.name;
    EXPECT_FALSE(out[0].unconvertible) << c.name;
  }
}

TEST(KeyDecoder, EscWaitsForTheDelayAndIsToldApartFromSequences) {
  KeyDecoder d;
  d.feed(0x1B);
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.next());
  d.delayPassed();
  EXPECT_EQ(d.next()->word, 0x011B);
  // Esc Esc is two Esc keys; Esc then a sequence after the delay is Esc, F1.
  auto two = decode("\x1b\x1b");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].word, 0x011B);
  EXPECT_EQ(two[1].word, 0x011B);
  KeyDecoder e;
  e.feed(0x1B);
  // The delay has to pass here: held together, Esc Esc O P would be read as Alt+F1, 0x6800.
  e.delayPassed();
  for (char c : std::string("\x1bOP")) e.feed(static_cast<std::uint8_t>(c));
  EXPECT_EQ(e.next()->word, 0x011B);
  EXPECT_EQ(e.next()->word, 0x3B00);
}

TEST(KeyDecoder, Utf8TextArrivesAsCp932Bytes) {
  // The three UTF-8 bytes of the first character become two keys with no scan code in the high
  // byte; the letter A keeps its own, 0x1E.
  auto out = decode("日A", false);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].word, 0x93);  // 日 = 0x93FA
  EXPECT_EQ(out[1].word, 0xFA);
  EXPECT_EQ(out[2].word, 0x1E41);
  auto kana = decode("ｱ", false);
  ASSERT_EQ(kana.size(), 1u);
  EXPECT_EQ(kana[0].word, 0xB1);
}

TEST(KeyDecoder, TextOutsideCp932AndBrokenUtf8AreMarkedUnconvertible) {
  // Three different paths give one marked key each: a complete character that does not convert, a
  // byte that cannot start a character, and an unfinished character ended by the delay.
  for (const std::string& bytes :
       {std::string("😀"), std::string("\xff"), std::string("\xe6\x97")}) {
    auto out = decode(bytes);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].unconvertible);
  }
  // A split character waits for its last byte.
  KeyDecoder d;
  d.feed(0xE6);
  d.feed(0x97);
  EXPECT_TRUE(d.pending());
  d.feed(0xA5);
  EXPECT_EQ(d.next()->word, 0x93);
}

TEST(KeyDecoder, LearntSequencesComeFirstAndWaitForTheirLastByte) {
  KeyDecoder d;
  d.learn("\x1bP", 1, 0);                // a terminal whose F1 is Esc P
  d.learn("\x1b[23~", 1, kModShift);     // the Linux console's Shift+F1
  d.learn("\x1b[23;2~", 11, kModShift);  // longer: matched before the shorter
  auto feed = [&](const std::string& bytes) {
    for (char c : bytes) d.feed(static_cast<std::uint8_t>(c));
  };
  feed("\x1bP");
  EXPECT_EQ(d.next()->word, 0x3B00);
  // These four bytes begin both longer learnt sequences, so they are held and no key comes out.
  feed("\x1b[23");
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.next());
  feed("~");
  auto shiftF1 = d.next();
  ASSERT_TRUE(shiftF1);
  EXPECT_EQ(shiftF1->word, 0x5400);
  EXPECT_EQ(shiftF1->modifiers, kModShift);
  feed("\x1b[23;2~");
  EXPECT_EQ(d.next()->word, 0);  // Shift+F11: no command key
  // Esc before a learnt sequence adds Alt; Esc alone is still Esc.
  feed("\x1b\x1bP");
  // The second Esc matches no learnt sequence from the start of the held bytes, so matching is
  // tried again from it with Alt added: 0x68 for F1.
  auto altF1 = d.next();
  ASSERT_TRUE(altF1);
  EXPECT_EQ(altF1->word, 0x6800);
  feed("\x1b");
  d.delayPassed();
  EXPECT_EQ(d.next()->word, 0x011B);
  // The rxvt Shift form ends its sequence: the next key is not swallowed.
  feed("\x1b[2$x");
  // '$' lies in the parameter range; if it did not end the sequence, x would be taken as the final
  // byte.
  EXPECT_EQ(d.next()->word, 0x52E0);
  EXPECT_EQ(d.next()->word, 0x2D78);
}

TEST(KeyDecoder, UnknownAndPrivateSequencesAreDropped) {
  auto mouse = decode("\x1b[<0;10;5Mq");
  ASSERT_EQ(mouse.size(), 1u);
  EXPECT_EQ(mouse[0].word, 0x1071);
  // A runaway sequence does not swallow what follows for ever.
  auto junk = decode("\x1b[" + std::string(40, '1') + "~x");
  // Reading gives up at offset 25, dropping Esc, '[' and 23 digits. The other 17 digits and '~'
  // arrive as ordinary keys, so only the last key is compared.
  ASSERT_FALSE(junk.empty());
  EXPECT_EQ(junk.back().word, 0x2D78);
}

}  // namespace
}  // namespace dimoria::platform
