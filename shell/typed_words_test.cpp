#include "shell/typed_words.h"

#include <gtest/gtest.h>

namespace dimoria::shell {
namespace {

TypedCommand typeAndEnter(TypedWords& words, const std::string& text) {
  for (unsigned char c : text) words.key(c);
  return words.enter();
}

TEST(TypedWords, Words) {
  struct Case {
    std::string text;
    TypedCommand command;
  } cases[] = {
      {"qltv", TypedCommand::Utility},
      {"@debug", TypedCommand::Debug},
      {"QLTV", TypedCommand::None},
      {"", TypedCommand::None},
      {"qltvx", TypedCommand::None},
      {"xqltv", TypedCommand::None},
      {"q\x1bltv", TypedCommand::None},  // Esc on the way stays in the text
      // 13 characters fill the buffer; the "q" then empties it and is
      // dropped, leaving "ltv".
      {"abcdefghijklmqltv", TypedCommand::None},
      // Overflowed by a throwaway character, the buffer is empty again, so a
      // word typed right after works.
      {"abcdefghijklm!qltv", TypedCommand::Utility},
  };
  for (const auto& c : cases) {
    TypedWords words;
    EXPECT_EQ(typeAndEnter(words, c.text), c.command) << c.text;
    EXPECT_EQ(words.text(), "");
  }
}

TEST(TypedWords, EnterEmptiesAndKeysWithoutCharacterAddNothing) {
  TypedWords words;
  words.key('q');
  words.key(0x4800);  // Up
  words.key('l');
  words.key(0x7100);  // Alt+F10
  words.key('t');
  words.key('v');
  EXPECT_EQ(words.text(), "qltv");
  EXPECT_EQ(words.enter(), TypedCommand::Utility);
  EXPECT_EQ(words.enter(), TypedCommand::None);
}

}  // namespace
}  // namespace dimoria::shell
