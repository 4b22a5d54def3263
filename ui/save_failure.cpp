/*
 * Turns the failure recorded in a Files object into a message and shows it after a beep.
 */
#include "ui/save_failure.h"

#include "platform/system/critical_error.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"

namespace dimoria::ui {

std::string saveFailureText(const platform::Files& files) {
  // The full disk is tested first, so it wins over any critical-error code also recorded.
  if (files.lastFailureWasDiskFull()) return platform::sjis("ﾃﾞｲｽｸが一杯です");
  const int code = files.criticalErrorCode();
  if (code != platform::kNoCriticalError) return platform::criticalErrorText(code);
  return platform::sjis("書き込めません");
}

void showSaveFailure(TextScreen& screen, const platform::Files& files) {
  screen.beepError();
  messageBox(screen, "ERROR!", saveFailureText(files), 0);
}

}  // namespace dimoria::ui
