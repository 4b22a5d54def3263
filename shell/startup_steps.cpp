/*
 * Settles with the operator how start-up goes on after a failed board probe or data load, and
 * keeps the steps that undo it. Mode 1 boxes are questions whose answer steers the flow; the
 * answers of modes 0 and 2 are ignored. Beep and screen hooks may be empty, but messageBox must be
 * set.
 */
#include "shell/startup_steps.h"

#include "platform/text/sjis.h"

namespace dimoria::shell {

namespace {
using platform::sjis;
void call(const std::function<void()>& f) {
  if (f) f();
}
}  // namespace

bool acceptBoardProbe(bool answered, const StartupDialogs& d) {
  if (answered) return true;
  call(d.beepError);
  return d.messageBox(sjis("拡張ボードが応答しません！"), sjis("このまま起動しますか？"), 1);
}

LoadResult loadOrInitialise(const std::function<bool()>& loadAll,
                            const std::function<void()>& initialiseAllData,
                            const StartupDialogs& d) {
  if (loadAll()) return LoadResult::Loaded;
  call(d.beepError);
  if (!d.messageBox(sjis("データファイルが読み込めません！"), sjis("初期化していいですか ?"), 1)) {
    return LoadResult::Refused;
  }
  if (!d.messageBox(sjis("全てのデータを消去・初期化します"), sjis("ほんとうにいいですか ?"), 1)) {
    return LoadResult::PartlyLoaded;
  }
  call(d.saveScreen);
  d.messageBox(sjis("全てのデータが初期化中です..."), "", 2);
  initialiseAllData();
  call(d.restoreScreen);
  call(d.beepOk);
  d.messageBox("", sjis("全てのデータが初期化されました"), 0);
  if (loadAll()) return LoadResult::Loaded;
  d.messageBox("ERROR!", sjis("データファイルが読み込めません"), 0);
  return LoadResult::Refused;
}

void ShutdownSequence::add(std::function<void()> step) {
  std::lock_guard lock(mutex_);
  steps_.push_back(std::move(step));
}

void ShutdownSequence::run() {
  // Held until the last step returns, which makes a concurrent caller wait. A step must therefore
  // not call add or run.
  std::lock_guard lock(mutex_);
  if (done_) return;
  done_ = true;
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    if (*it) (*it)();
  }
}

}  // namespace dimoria::shell
