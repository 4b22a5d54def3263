#include "platform/text/sjis.h"

#include <gtest/gtest.h>

namespace dimoria::platform {
namespace {

TEST(Sjis, ConvertsHalfAndFullWidthTexts) {
  // "ｼｰﾝ" is three single-byte katakana, "終了" two double-byte characters.
  EXPECT_EQ(sjis("ｼｰﾝ"), std::string("\xBC\xB0\xDD"));
  EXPECT_EQ(sjis("終了"), std::string("\x8F\x49\x97\xB9"));
  EXPECT_EQ(sjis("no name"), "no name");
  // The same text is converted once and stays where it is.
  EXPECT_EQ(&sjis("終了"), &sjis("終了"));
}

TEST(Sjis, OutsideTextWithoutCounterpartIsRefused) {
  EXPECT_FALSE(utf8ToCp932("\xF0\x9F\x8E\xAD").has_value());  // an emoji
  EXPECT_EQ(cp932ToUtf8("\x8F\x49\x97\xB9").value(), "終了");
  EXPECT_EQ(sjis("a\xF0\x9F\x8E\xAD"
                 "b"),
            "a?b");
}

}  // namespace
}  // namespace dimoria::platform
