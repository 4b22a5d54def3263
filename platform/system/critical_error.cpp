/*
 * Keeps the last critical-error code, gives its CP932 text and maps errno values to codes. A
 * caller can pass the result of criticalCodeFor to record, which ignores the -1 of an ordinary
 * failure.
 */
#include "platform/system/critical_error.h"

#include <cerrno>

#include "platform/text/sjis.h"

namespace dimoria::platform {

void CriticalErrors::record(int code) {
  // An ignored code leaves the earlier one in place; only clear() resets it.
  if (code < 0 || code >= kCriticalErrorTexts) return;
  code_ = static_cast<std::int16_t>(code);
}

const std::string& criticalErrorText(int code) {
  // The index is the code, so the order is fixed: entry 2 belongs to CriticalNotReady.
  static const char* const texts[kCriticalErrorTexts] = {
      "書き込み禁止",
      "未定義のユニット",
      "準備ができてません",
      "未定義のコマンド",
      "データエラー(CRC)",
      "要求エラー",
      "シークエラー",
      "未定義のメディアの種類",
      "セクタが見つかりません",
      "プリンタの用紙切れ",
      "書き込みエラー",
      "読み込みエラー",
      "一般的なエラー",
      "予備",
      "予備",
      "無効なディスク変更",
  };
  // Static because the function returns a reference that must outlive the call.
  static const std::string none;
  if (code < 0 || code >= kCriticalErrorTexts) return none;
  return sjis(texts[code]);
}

int criticalCodeFor(int error, FileAccess access, bool directoryMissing) {
  switch (error) {
    case EROFS: return CriticalWriteProtected;
    case EACCES:
    case EPERM:
      return access == FileAccess::Write ? CriticalWriteProtected : CriticalGeneralFailure;
    case ENOENT:
      // A file that is not there is an ordinary failure; a directory that is
      // gone stands for a drive without its medium.
      return directoryMissing ? CriticalNotReady : -1;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return CriticalNotReady;
    case EIO: return access == FileAccess::Read ? CriticalReadFault : CriticalWriteFault;
    // Error 0 would end here too, so call this only after a failure.
    default: return CriticalGeneralFailure;
  }
}

}  // namespace dimoria::platform
