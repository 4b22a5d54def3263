#include "shell/typed_words.h"

namespace dimoria::shell {

TypedCommand TypedWords::enter() {
  TypedCommand command = TypedCommand::None;
  if (typed_ == "qltv") command = TypedCommand::Utility;
  else if (typed_ == "@debug") command = TypedCommand::Debug;
  typed_.clear();
  return command;
}

void TypedWords::key(std::uint16_t commandKey) {
  if (typed_.size() > 12) {
    typed_.clear();
    return;
  }
  // A key without a character (arrows, shifted function keys) adds a NUL,
  // which ends the text where it is.
  const char c = static_cast<char>(commandKey & 0xFF);
  if (c != '\0') typed_ += c;
}

}  // namespace dimoria::shell
