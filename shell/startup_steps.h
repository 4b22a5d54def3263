// The start-up decisions that ask the operator: the board that does not
// answer and the data files that cannot be read. The shut-down that undoes
// start-up in reverse, once, whether the operator quit, a fatal error ended
// the program or SIGTERM/SIGHUP arrived.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace dimoria::shell {

struct StartupDialogs {
  std::function<bool(const std::string& text1, const std::string& text2, int mode)> messageBox;
  std::function<void()> saveScreen;
  std::function<void()> restoreScreen;
  std::function<void()> beepError;
  std::function<void()> beepOk;
};

// The board probe's answer: true to go on (it answered, or the operator
// chose to start without it), false to end with exit code 1.
bool acceptBoardProbe(bool answered, const StartupDialogs& dialogs);

enum class LoadResult {
  Loaded,        // the files were read (perhaps after initialising them)
  PartlyLoaded,  // the operator declined to initialise: start with what was read
  Refused,       // end with exit code 1
};

// Loads the data files; when that fails, asks whether to initialise, and
// then whether really; initialises and loads again.
LoadResult loadOrInitialise(const std::function<bool()>& loadAll,
                            const std::function<void()>& initialiseAllData,
                            const StartupDialogs& dialogs);

// The steps that undo start-up, run last-added first, exactly once.
class ShutdownSequence {
 public:
  void add(std::function<void()> step);
  // Runs the steps once; later and concurrent calls return when the first
  // run has finished.
  void run();

 private:
  std::mutex mutex_;
  bool done_ = false;
  std::vector<std::function<void()>> steps_;
};

}  // namespace dimoria::shell
