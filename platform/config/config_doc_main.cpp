// dimoria-config-doc: writes docs/dimoria.toml.example and the README's
// table of keys from the table of keys, or checks that they match it. A
// development tool; never installed.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/config/config_table.h"

namespace {

using dimoria::platform::configExample;
using dimoria::platform::configReadmeTable;

// Both markers are searched for byte for byte, newline included, so the README has to hold them
// exactly as written here.
constexpr const char* kBegin =
    "<!-- The table of keys: written by dimoria-config-doc from "
    "platform/config/config_table.cpp. -->\n";
constexpr const char* kEnd = "<!-- End of the table of keys. -->\n";

constexpr const char* kUsage =
    "usage: dimoria-config-doc example | readme-table | --write SOURCE_DIR | --check SOURCE_DIR\n";

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  // An empty file counts as read and gives empty text. When the file cannot be opened, text is
  // left as it was.
  text = out.str();
  return !in.bad();
}

bool writeFile(const std::string& path, const std::string& text) {
  // The new text goes to a sibling file first and then takes the old name in one step, so a failed
  // write leaves the old document whole. The inner block closes the stream before the rename.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The README with its table replaced by `table`; false when the markers
// are missing.
bool withTable(const std::string& readme, const std::string& table, std::string& out) {
  const auto begin = readme.find(kBegin);
  const auto end = readme.find(kEnd);
  // Markers in the wrong order are refused too, since the text between them would not be the
  // table.
  if (begin == std::string::npos || end == std::string::npos || end < begin) return false;
  const auto from = begin + std::string(kBegin).size();
  // Both markers are kept, so the result can be passed through here again on the next run.
  out = readme.substr(0, from) + table + readme.substr(end);
  return true;
}

// The first line where `have` and `want` differ, 1-based.
int firstDifference(const std::string& have, const std::string& want) {
  std::istringstream a(have), b(want);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, x));
    const bool moreB = static_cast<bool>(std::getline(b, y));
    // Both texts ended together without a difference, and 0 tells the caller so. If only one has
    // ended, the line below reports the first extra line: two lines against three gives 3.
    if (!moreA && !moreB) return 0;
    if (moreA != moreB || x != y) return line;
  }
}

int run(const std::string& mode, const std::string& source) {
  const std::string examplePath = source + "/docs/dimoria.toml.example";
  const std::string readmePath = source + "/README.md";
  std::string readme, example;
  if (!readFile(readmePath, readme)) {
    std::fprintf(stderr, "dimoria-config-doc: %s: cannot be read\n", readmePath.c_str());
    return 1;
  }
  std::string newReadme;
  // Done before the mode is looked at, so missing markers stop a write before either document is
  // touched.
  if (!withTable(readme, configReadmeTable(), newReadme)) {
    std::fprintf(stderr, "dimoria-config-doc: %s: the markers of the table of keys are missing\n",
                 readmePath.c_str());
    return 1;
  }
  if (mode == "--write") {
    if (!writeFile(examplePath, configExample()) || !writeFile(readmePath, newReadme)) {
      std::fprintf(stderr, "dimoria-config-doc: cannot write into %s\n", source.c_str());
      return 1;
    }
    return 0;
  }
  readFile(examplePath, example);
  int status = 0;
  // Both documents are compared even when the first one differs, so one run reports each of them.
  for (const auto& [path, have, want] : {std::tuple{examplePath, example, configExample()},
                                         std::tuple{readmePath, readme, newReadme}}) {
    if (const int line = firstDifference(have, want)) {
      std::fprintf(stderr,
                   "%s:%d: differs from the table of keys (platform/config/config_table.cpp)\n",
                   path.c_str(), line);
      status = 1;
    }
  }
  if (status) {
    std::fprintf(
        stderr,
        "dimoria-config-doc: rewrite them with: cmake --build BUILD --target config_docs\n");
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 2 && mode == "example") {
    std::fputs(configExample().c_str(), stdout);
    return 0;
  }
  if (argc == 2 && mode == "readme-table") {
    std::fputs(configReadmeTable().c_str(), stdout);
    return 0;
  }
  // run takes any mode but --write as a check, so the mode has to be tested here. Bad usage exits
  // with 2, while a difference or a file error exits with 1.
  if (argc == 3 && (mode == "--write" || mode == "--check")) return run(mode, argv[2]);
  std::fputs(kUsage, stderr);
  return 2;
}
