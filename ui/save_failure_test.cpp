#include "ui/save_failure.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ui/ui_test_support.h"

namespace dimoria::ui {
namespace {

using testing::sj;

TEST(SaveFailure, TheTextSaysWhyAndTheBoxShowsIt) {
  const auto gone = std::filesystem::temp_directory_path() / "dimoria-save-failure-gone";
  std::filesystem::remove_all(gone);
  struct Case {
    const char* what;
    std::function<void(platform::Files&)> fail;
    const char* text;
  };
  const Case cases[] = {
      // /dev/full answers every write with "no space left".
      {"full disk", [](platform::Files& f) { f.writeAt("/dev/full", 0, "x", 1); },
       "ﾃﾞｲｽｸが一杯です"},
      {"missing directory",
       [&](platform::Files& f) { f.writeFileAtomic((gone / "F").string(), "x", 1); },
       "準備ができてません"},
      {"nothing recorded", [](platform::Files&) {}, "書き込めません"},
      // A later failure of another kind is not taken for a full disk.
      {"full, then gone",
       [&](platform::Files& f) {
         f.writeAt("/dev/full", 0, "x", 1);
         f.writeFileAtomic((gone / "F").string(), "x", 1);
       },
       "準備ができてません"},
  };
  for (const Case& c : cases) {
    platform::Files files;
    c.fail(files);
    EXPECT_EQ(saveFailureText(files), sj(c.text)) << c.what;
    files.clearFailure();
    EXPECT_EQ(saveFailureText(files), sj("書き込めません")) << c.what;
  }

  testing::Fixture f;
  platform::Files files;
  files.writeAt("/dev/full", 0, "x", 1);
  f.term.pushKey(0x1C0D, 5000);
  bool shown = false;
  // Looked at while the box waits for its key.
  f.term.onTimeAdvance = [&](std::uint64_t) {
    for (int y = 1; y <= 25; ++y) {
      if (f.shown(1, y, 80).find(sj("ﾃﾞｲｽｸが一杯です")) != std::string::npos) shown = true;
    }
  };
  showSaveFailure(f.screen, files);
  EXPECT_TRUE(shown);
  EXPECT_GE(f.term.bells(), 1);
}

}  // namespace
}  // namespace dimoria::ui
