// The keymap in docs/ for the Linux console: every Ctrl and Alt function
// key it defines sends bytes the key decoder reads as that key.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace dimoria::platform {
namespace {

// A keymap string with its octal escapes ("\033") turned into bytes.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escape is a backslash and three digits: "\033" gives stoi("033", base 8) = 27, the Esc
    // byte. A backslash with fewer than three characters after it is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

TEST(LinuxKeymap, CtrlAndAltFunctionKeysSendWhatTheDecoderReadsAsThem) {
  std::ifstream in(std::string(DIMORIA_SOURCE_DIR) + "/docs/linux-console-keys.map");
  ASSERT_TRUE(in) << "docs/linux-console-keys.map is missing";
  const std::regex binding(R"(^(control|alt|altgr) keycode (\d+) = (F\d+)\s*$)");
  // The raw string needs its own delimiter, since the pattern holds )" and a plain R"( would end
  // there.
  const std::regex text(R"re(^string (F\d+) = "(.*)"\s*$)re");
  std::map<std::string, std::string> strings;
  struct Binding {
    std::string modifier;
    int keycode;
    std::string keysym;
  };
  // Bindings are checked only after the whole file is read, so a string line may come after the
  // binding that uses it.
  std::vector<Binding> bindings;
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, binding)) {
      bindings.push_back({m[1], std::stoi(m[2]), m[3]});
    } else if (std::regex_match(line, m, text)) {
      strings[m[1]] = unescape(m[2]);
    } else {
      // A mistyped line fails here instead of being passed over.
      EXPECT_TRUE(line.empty() || line[0] == '#') << "not understood: " << line;
    }
  }
  std::map<std::string, int> covered;
  for (const Binding& b : bindings) {
    ASSERT_GE(b.keycode, 59) << b.keycode;  // F1..F10
    ASSERT_LE(b.keycode, 68) << b.keycode;
    ASSERT_TRUE(strings.count(b.keysym)) << b.keysym << " has no string";
    // Keycode 59 gives 1 and 68 gives 10.
    const int n = b.keycode - 58;
    // Both alt and altgr must decode as Alt.
    const std::uint8_t mods = b.modifier == "control" ? kModCtrl : kModAlt;
    // A fresh decoder for each binding keeps leftover bytes out of the next.
    KeyDecoder d;
    for (char c : strings[b.keysym]) d.feed(static_cast<std::uint8_t>(c));
    auto key = d.next();
    ASSERT_TRUE(key) << b.keysym;
    EXPECT_EQ(key->word, functionKeyWord(n, mods)) << b.modifier << " F" << n;
    EXPECT_FALSE(d.next()) << b.keysym;
    ++covered[b.modifier];
  }
  // With one line per key, ten means none is missing.
  EXPECT_EQ(covered["control"], 10);
  EXPECT_EQ(covered["alt"], 10);
  EXPECT_EQ(covered["altgr"], 10);
}

}  // namespace
}  // namespace dimoria::platform
