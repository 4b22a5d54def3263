// The words typed blind in the main menu: "qltv" runs the external utility,
// "@debug" turns the debug digits on. Exact and case-sensitive; control
// characters typed on the way become part of the text, so a mistyped word
// is cleared only by Enter or by overflowing 13 characters.
#pragma once

#include <cstdint>
#include <string>

namespace dimoria::shell {

enum class TypedCommand { None, Utility, Debug };

class TypedWords {
 public:
  // Enter: the word typed so far, which is then emptied.
  TypedCommand enter();
  // Any key the main menu does not handle itself.
  void key(std::uint16_t commandKey);
  const std::string& text() const { return typed_; }

 private:
  std::string typed_;  // at most 13 characters
};

}  // namespace dimoria::shell
