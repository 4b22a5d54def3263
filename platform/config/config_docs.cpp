// docs/dimoria.toml.example and the README's table of keys, written from
// the rows of config_table.cpp.
#include <sstream>

#include "platform/config/config_table.h"

namespace dimoria::platform {
namespace {

constexpr const char* kExampleHead =
    "# dimoria.toml: where the Linux-only services of the console are.\n"
    "#\n"
    "# The file lives in the show directory ($DIMORIA_HOME, else\n"
    "# $XDG_DATA_HOME/dimoria, else ~/.local/share/dimoria); $DIMORIA_CONFIG names\n"
    "# another file. Without a file every value below is used as shown here.\n"
    "# An unknown section or key, a wrong type or an impossible value stops the\n"
    "# console before the screen is touched, naming the file, line and key.\n"
    "#\n"
    "# Everything the show itself keeps (patch, limits, baud rates, buzzer ...)\n"
    "# stays in the DMRDATA files and the system settings screen, not here.\n"
    "#\n"
    "# This file is written from the table of keys in the source\n"
    "# (platform/config/config_table.cpp).\n";

// A trailing comment starts at column 32 unless the key and its default are longer, and lines are
// wrapped to end by column 100.
constexpr std::size_t kCommentColumn = 32;
constexpr std::size_t kWidth = 100;

// "doc; values", the comment of a key.
std::string comment(const ConfigKey& k) {
  std::string text = k.doc;
  if (!k.value.values.empty()) text += "; " + k.value.values;
  return text;
}

// Words of `text` in lines of at most `width` columns (a longer word
// stands alone).
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
  // Starts with one empty line, so the result has at least one element even for empty text;
  // configExample relies on that when it takes lines[0].
  std::vector<std::string> lines(1);
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    // The 1 is the space between words: with a width of 10, alpha and beta fit exactly (5 + 1 +
    // 4), while alpha and gamma need 11 and are split.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  return lines;
}

// Text in a Markdown table cell: | escaped, < and > as entities.
std::string tableCell(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else {
      // An unescaped bar would end the cell, and the lists of allowed values are full of them.
      if (ch == '|') out += '\\';
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string configExample() {
  std::string out = kExampleHead;
  for (const ConfigSection& section : configSections()) {
    out += "\n[" + std::string(section.name) + "]\n";
    std::istringstream note(section.note);
    // A section with an empty note yields no line at all, so its header is followed directly by
    // its keys.
    for (std::string line; std::getline(note, line);)
      out += line.empty() ? "#\n" : "# " + line + "\n";
    for (const ConfigKey& k : configKeys()) {
      if (std::string(k.section) != section.name) continue;
      std::string line = std::string(k.key) + " = " + k.value.fallback;
      // universe = 1 has 12 characters and is padded to 32. A line of 40 gets column 41, which
      // keeps one space before the comment.
      const std::size_t column = std::max(kCommentColumn, line.size() + 1);
      line.resize(column, ' ');
      // At the usual column this leaves 100 - 32 - 2 = 66 for the words, the 2 being the hash and
      // its space. The subtraction is unsigned, so column has to stay at 98 or less.
      const std::vector<std::string> lines = wrap(comment(k), kWidth - column - 2);
      out += line + "# " + lines[0] + "\n";
      for (std::size_t i = 1; i < lines.size(); ++i) {
        out += std::string(column, ' ') + "# " + lines[i] + "\n";
      }
    }
  }
  return out;
}

std::string configReadmeTable() {
  std::string out =
      "| Key | Values | Default | What it sets |\n"
      "|---|---|---|---|\n";
  for (const ConfigKey& k : configKeys()) {
    // Rows come out in table order with the section in front of the key. A value without a list of
    // allowed forms is shown as a string.
    out += "| `" + std::string(k.section) + "." + k.key + "` | " +
           tableCell(k.value.values.empty() ? "a string" : k.value.values) + " | `" +
           tableCell(k.value.fallback) + "` | " + tableCell(k.doc) + " |\n";
  }
  return out;
}

}  // namespace dimoria::platform
