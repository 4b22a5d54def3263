/*
 * Pins three things: which critical error code an errno value gives, how the record holds on to a
 * code, and the text that belongs to each code. The mapping also depends on whether the access
 * read or wrote and on whether the directory itself was missing. In all three, -1 stands for no
 * critical error, and the codes with a text start at 0.
 */
#include "platform/system/critical_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/text/sjis.h"

namespace dimoria::platform {
namespace {

TEST(CriticalError, ErrnoMapping) {
  // One errno may give several codes: EACCES is 0 on a write but 12 on a read, EIO is 10 on a
  // write but 11 on a read, and ENOENT is 2 only with the directory missing.
  const struct {
    int error;
    FileAccess access;
    bool directoryMissing;
    int code;
  } cases[] = {
      {EROFS, FileAccess::Write, false, 0},    {EACCES, FileAccess::Write, false, 0},
      {EPERM, FileAccess::Write, false, 0},    {EACCES, FileAccess::Read, false, 12},
      {ENOENT, FileAccess::Read, true, 2},     {ENOENT, FileAccess::Write, true, 2},
      {ENOENT, FileAccess::Read, false, -1},  // only the file is not there
      {ENODEV, FileAccess::Read, false, 2},    {ENXIO, FileAccess::Write, false, 2},
      {ENOMEDIUM, FileAccess::Read, false, 2}, {EIO, FileAccess::Read, false, 11},
      {EIO, FileAccess::Write, false, 10},     {ENOSPC, FileAccess::Write, false, 12},
      {EISDIR, FileAccess::Read, false, 12},   {EMFILE, FileAccess::Read, false, 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(criticalCodeFor(c.error, c.access, c.directoryMissing), c.code)
        << "errno " << c.error << (c.access == FileAccess::Read ? " read" : " write");
  }
}

TEST(CriticalError, RecordKeepsTheLastCodeAndIgnoresOthers) {
  CriticalErrors errors;
  EXPECT_EQ(errors.criticalErrorCode(), -1);
  errors.record(2);
  errors.record(-1);  // "no critical error" leaves the code
  errors.record(16);
  EXPECT_EQ(errors.criticalErrorCode(), 2);
  // Zero is a real code, so it must replace the 2 and not pass for an empty record.
  errors.record(0);
  EXPECT_EQ(errors.criticalErrorCode(), 0);
  errors.clear();
  EXPECT_EQ(errors.criticalErrorCode(), -1);
}

TEST(CriticalError, Texts) {
  EXPECT_EQ(criticalErrorText(0), sjis("書き込み禁止"));
  EXPECT_EQ(criticalErrorText(2), sjis("準備ができてません"));
  EXPECT_EQ(criticalErrorText(4), sjis("データエラー(CRC)"));
  EXPECT_EQ(criticalErrorText(13), sjis("予備"));
  EXPECT_EQ(criticalErrorText(15), sjis("無効なディスク変更"));
  EXPECT_EQ(criticalErrorText(-1), "");
  EXPECT_EQ(criticalErrorText(16), "");
  for (int code = 0; code < kCriticalErrorTexts; ++code) {
    // Each fits its 40-byte field with the NUL and converted cleanly.
    EXPECT_LT(criticalErrorText(code).size(), 40u) << code;
    EXPECT_EQ(criticalErrorText(code).find('?'), std::string::npos) << code;
  }
}

}  // namespace
}  // namespace dimoria::platform
