#include "disk/data_sets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/records.h"
#include "disk/data_set_files.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/keys.h"
#include "ui/list_cursor.h"
#include "ui/screen.h"

namespace dimoria::disk {
namespace {

using platform::sjis;

struct DataKind {
  const char* nameUtf8;
  const char* extension;
};
constexpr DataKind kKinds[kDataKinds] = {
    {"シーン", "SCN"},           {"チェイス", "CHS"},
    {"キュープログラム", "CUE"}, {"週間タイマープログラム", "TPR"},
    {"パッチ", "PAT"},
};
constexpr int kCueKind = 2;

// Free space a new place needs.
constexpr std::uint64_t kPlaceSpace = 0x130000;
constexpr int kPageRows = 12;

std::string fileName(const char* extension) {
  return std::string(data::kDataBaseName) + "." + extension;
}

// Built step by step: GCC 12 at -O3 warns falsely on "$" + a string.
std::string sideName(const char* extension) {
  std::string name = "$";
  name += fileName(extension);
  return name;
}

std::string join(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// "DATA_???" as a directory search matches it: "DATA_" and up to three
// more characters, no extension, in any letter case.
bool isPlaceName(const std::string& name) {
  if (name.size() < 5 || name.size() > 8 || name[0] == '.') return false;
  if (name.find('.') != std::string::npos) return false;
  return sameIgnoringCase(name.substr(0, 5), "DATA_");
}

platform::Files& fileService(control::ScreenServices& s) { return s.files.files(); }

// The working file of an extension as found (any letter case), and the
// upper-case name a new one gets.
std::string workingFile(control::ScreenServices& s, const char* extension) {
  return s.files.pathOf(extension);
}
std::string sideCopy(control::ScreenServices& s, const char* extension) {
  return fileService(s).pathFor(s.showDirectory, sideName(extension));
}

// Keeps the working file's present contents as its side copy (replacing
// the previous side copy) and gives the working file's path, as found or as
// a new one gets it. The working file itself stays in place until a copy
// replaces it whole, so a load that is killed never leaves a show without
// its file. Failures are not reported: a working file that is not there
// has no side copy.
std::string keepSideCopy(control::ScreenServices& s, const char* extension) {
  platform::Files& f = fileService(s);
  const std::string side = sideCopy(s, extension);
  if (f.exists(side)) f.removeFile(side);
  const std::string working = workingFile(s, extension);
  if (f.exists(working)) {
    const std::string newSide = join(s.showDirectory, sideName(extension));
    if (!f.linkFile(working, newSide)) f.copyFile(working, newSide);
  }
  return working;
}

// Puts the side copy back over the working file `working`; without a side
// copy there was no working file before, and the loaded one goes.
void putBack(control::ScreenServices& s, const char* extension, const std::string& working) {
  platform::Files& f = fileService(s);
  const std::string side = sideCopy(s, extension);
  if (f.exists(side)) {
    f.renameFile(side, working);
    // A working file the load had not replaced yet is still the side
    // copy's own file: the rename leaves both names, and the side one goes.
    if (f.exists(side)) f.removeFile(side);
  } else if (f.exists(working)) {
    f.removeFile(working);
  }
}

// Reads the state of one place from its ENV file. `floppy`: a file that
// cannot be opened because the medium is not there makes the place not
// ready.
void readPlace(control::ScreenServices& s, const std::string& directory, bool floppy,
               DataSetEntry& entry) {
  platform::Files& f = fileService(s);
  f.criticalErrors().clear();
  entry.setName.clear();
  entry.dateText.clear();
  std::optional<std::string> path;
  if (directory.empty()) {
    f.criticalErrors().record(platform::CriticalNotReady);
  } else {
    path = f.find(directory, fileName("ENV"));
  }
  data::SystemSettings image;
  std::memset(static_cast<void*>(&image), 0, sizeof image);
  const bool opened = path && f.readFile(*path, &image, sizeof image).opened;
  if (!opened) {
    entry.state = floppy && f.criticalErrorCode() == platform::CriticalNotReady ? -1 : 0;
    return;
  }
  image.dataSetName[sizeof image.dataSetName - 1] = '\0';
  entry.setName = image.dataSetName;
  if (const auto stamp = f.modificationTime(*path)) {
    char text[32];
    std::snprintf(text, sizeof text, "%4d/%02d/%02d %02d:%02d", stamp->year, stamp->month,
                  stamp->day, stamp->hour, stamp->minute);
    entry.dateText = text;
  }
  entry.state = 1;
}

// The list of places: Enter or F5 chooses (result 1), Esc or F10 leaves
// (result 0).
class Chooser : public ui::Screen {
 public:
  Chooser(control::ScreenServices& s, ui::Window& w, const char* titleUtf8, int mode)
      : s_(s), sc_(s.screen), w_(w), title_(sjis(titleUtf8)), mode_(mode), entries_(kPlaceEntries) {
    cursor_ = ui::createListCursor(w_, 1, 1, 1, kPageRows, kPlaceEntries, kPlaceEntries);
  }
  ~Chooser() { ui::destroyListCursor(cursor_); }

  void open() override {}

  void draw() override {
    if (redraw_) {
      drawList();
      redraw_ = false;
    }
    if (reread_) {
      readPlaces();
      reread_ = false;
      drawList();
    }
    ui::selectWindow(sc_, w_);
  }

  bool key(std::uint16_t key) override {
    ui::clearMessage(sc_, w_);
    cursor_.active = 1;
    redraw_ = true;
    if (ui::listKey(cursor_, key)) return true;
    const int k = ui::listIndex(cursor_);
    switch (key) {
      case ui::kKeyEnter:
      case ui::fKey(5):
        if (choose(k)) {
          result = 1;
          return false;
        }
        break;
      case ui::kKeyEsc:
      case ui::fKey(10): return false;
      case ui::fKey(1):
        if (createPlace()) reread_ = true;
        break;
      case ui::fKey(3):
        if (k >= 1) reread_ = deletePlace(k);
        break;
      case ui::fKey(4): reread_ = true; break;
      default: break;
    }
    return true;
  }

  int result = 0;

 private:
  bool redraw_ = true;
  bool reread_ = true;

  void drawList() {
    if (!w_.isCurrent) ui::drawWindow(sc_, w_);
    ui::drawMenuBarAndStatus(sc_, sjis(" 作成|$ 削除|再取得| 確定|$$$$ 中断"));
    if (ui::listIndex(cursor_) == 0) ui::highlightMenuKey(sc_, 3);
    ui::selectWindow(sc_, w_);
    sc_.gotoXY(2, 1);
    sc_.setForeground(ui::kWhite);
    sc_.setBackground(w_.bodyColour);
    sc_.print("%-20s", title_.c_str());
    for (int i = 0; i < kPageRows; ++i) {
      const int k = cursor_.top + i;
      sc_.gotoXY(2, i + 3);
      sc_.setBackground(i == cursor_.row ? sc_.scheme.selectionColour : w_.bodyColour);
      if (k == 0) {
        sc_.setForeground(ui::kYellow);
        sc_.putString(sjis("ﾌﾛｯﾋﾟｰﾃﾞｨｽｸ "));
      } else if (k < placeCount_) {
        sc_.setForeground(ui::kLightCyan);
        sc_.print("%-12.12s", entries_[static_cast<std::size_t>(k)].dirName.c_str());
      } else {
        sc_.setForeground(ui::kWhite);
        sc_.putSpaces(52);
        continue;
      }
      const DataSetEntry& e = entries_[static_cast<std::size_t>(k)];
      if (e.state < 0) {
        sc_.setForeground(ui::kLightRed);
        sc_.print("%-38s  ", sjis("準備ができてません").c_str());
      } else if (e.state == 0) {
        sc_.setForeground(ui::kBlue);
        sc_.print(" %-38s ", "----- no data  -----");
      } else {
        sc_.setForeground(ui::kWhite);
        sc_.print("[%-20s]  %-16s", e.setName.c_str(), e.dateText.c_str());
      }
    }
  }

  void readPlaces() {
    platform::Files& f = fileService(s_);
    ui::selectWindow(sc_, w_);
    ui::showMessage(sc_, w_, sjis("ﾃﾞｨｽｸの状態を取得してます"));
    sc_.refreshScreen();
    for (auto& e : entries_) e = DataSetEntry{};
    entries_[0].dirName = "A:\\";
    // A save or load a kill interrupted is finished first, so the list
    // shows what the place really holds.
    recoverPlace(f, s_.config.floppy.dir);
    readPlace(s_, s_.config.floppy.dir, true, entries_[0]);
    int g = 1;
    if (const auto listed = f.listDirectory(s_.showDirectory)) {
      for (const auto& item : *listed) {
        if (g >= kPlaceEntries) break;
        if (!item.directory || !isPlaceName(item.name)) continue;
        DataSetEntry& e = entries_[static_cast<std::size_t>(g)];
        e.dirName = item.name;
        recoverPlace(f, join(s_.showDirectory, item.name));
        readPlace(s_, join(s_.showDirectory, item.name), false, e);
        ++g;
      }
    }
    f.criticalErrors().clear();
    placeCount_ = g;
    cursor_.rows = cursor_.items = static_cast<std::int16_t>(placeCount_);
    if (ui::listIndex(cursor_) >= placeCount_) ui::listGoToRow(cursor_, placeCount_ - 1);
    free_ = f.freeSpace(s_.showDirectory).value_or(0);
    ui::clearMessage(sc_, w_);
    char text[64];
    std::snprintf(text, sizeof text, sjis("空き %lu KB").c_str(),
                  static_cast<unsigned long>(free_ / 1024));
    ui::showMessage(sc_, w_, text);
  }

  bool choose(int k) {
    DiskMemory& m = s_.memory.get<DiskMemory>();
    bool taken = false;
    if (k >= 1) {
      const DataSetEntry& e = entries_[static_cast<std::size_t>(k)];
      if (mode_ == 1 || e.state == 1) {
        m.placeIsFloppy = false;
        m.placeDirectory = join(s_.showDirectory, e.dirName);
        taken = true;
      } else {
        ui::showErrorText(sc_, w_, sjis("ﾃﾞｰﾀﾌｧｲﾙがありません"));
      }
    } else {
      m.placeIsFloppy = true;
      m.placeDirectory.clear();
      // The floppy is looked at anew: its medium may have changed.
      platform::Files& f = fileService(s_);
      f.criticalErrors().clear();
      std::optional<std::string> path;
      const std::string& floppy = s_.config.floppy.dir;
      if (floppy.empty()) {
        f.criticalErrors().record(platform::CriticalNotReady);
      } else {
        path = f.find(floppy, fileName("ENV"));
      }
      char none = 0;
      if (path && f.readFile(*path, &none, 0).opened) {
        taken = true;
      } else if (f.criticalErrorCode() != platform::kNoCriticalError) {
        ui::showErrorText(sc_, w_, platform::criticalErrorText(f.criticalErrorCode()));
      } else if (mode_ == 0) {
        ui::showErrorText(sc_, w_, sjis("ﾃﾞｰﾀﾌｧｲﾙがありません"));
      } else {
        taken = true;
      }
    }
    if (!taken) return false;
    if (ui::confirmYesNo(sc_, w_, sjis("よろしいですか? ")) != 1) return false;
    // A save into the place that a kill cut short is finished, and the
    // temporary files of processes that ended are removed, before the place
    // is used.
    recoverPlace(fileService(s_), placeDirectory(s_));
    return true;
  }

  bool createPlace() {
    if (free_ < kPlaceSpace) {
      ui::showErrorText(sc_, w_, sjis("空き領域が足りません"));
      return false;
    }
    if (ui::confirmYesNo(sc_, w_, sjis("新規保存場所を作りますか? ")) != 1) return false;
    platform::Files& f = fileService(s_);
    for (int n = 1; n <= 99; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "DATA_%03d", n);
      bool held = false;
      for (int g = 1; g < placeCount_ && !held; ++g) {
        held = sameIgnoringCase(entries_[static_cast<std::size_t>(g)].dirName, name);
      }
      // A plain file (or anything else) of that name in any letter case
      // holds the name too: the next one is taken.
      if (held || f.find(s_.showDirectory, name)) continue;
      f.clearFailure();
      if (!f.makeDirectory(join(s_.showDirectory, name))) {
        const std::int16_t code = f.criticalErrorCode();
        ui::showErrorText(sc_, w_,
                          code != platform::kNoCriticalError ? platform::criticalErrorText(code)
                                                             : sjis("ﾌｧｲﾙが作れません"));
        f.clearFailure();
        return false;
      }
      readPlaces();
      // The cursor goes to the new place, wherever it sorts.
      for (int g = 1; g < placeCount_; ++g) {
        if (entries_[static_cast<std::size_t>(g)].dirName == name) ui::listGoToRow(cursor_, g);
      }
      return false;
    }
    ui::showErrorText(sc_, w_, sjis("これ以上作れません"));
    return false;
  }

  // True when the places are to be read again.
  bool deletePlace(int k) {
    if (ui::confirmYesNo(sc_, w_, sjis("このデータを削除しますか? ")) != 1) return false;
    platform::Files& f = fileService(s_);
    const std::string directory =
        join(s_.showDirectory, entries_[static_cast<std::size_t>(k)].dirName);
    bool deleted = true;
    if (const auto listed = f.listDirectory(directory)) {
      for (const auto& item : *listed) {
        if (!item.regular) continue;
        if (!f.removeFile(join(directory, item.name))) {
          deleted = false;
          break;
        }
      }
    }
    if (!deleted) {
      ui::showErrorText(sc_, w_, sjis("削除できませんでした"));
    } else {
      f.removeDirectory(directory);
      if (k >= placeCount_ - 1) ui::listUp(cursor_);
    }
    f.criticalErrors().clear();
    return true;
  }

  control::ScreenServices& s_;
  ui::TextScreen& sc_;
  ui::Window& w_;
  std::string title_;
  int mode_;
  std::vector<DataSetEntry> entries_;
  ui::ListCursor cursor_;
  int placeCount_ = 0;
  std::uint64_t free_ = 0;
};

// Shows the last copy's failure; true when there was one.
bool reportCopyFailure(control::ScreenServices& s, ui::Window& w) {
  std::string text;
  if (!fileErrorText(s, text)) return false;
  ui::showErrorText(s.screen, w, text);
  return true;
}

void showFileMessage(control::ScreenServices& s, ui::Window& w, const char* verbUtf8,
                     const char* extension) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %s.%s", sjis(verbUtf8).c_str(), data::kDataBaseName,
                extension);
  ui::showMessage(s.screen, w, text);
}

// The reload after every load: the editors and the engine see the loaded
// show at once.
void reload(control::ScreenServices& s) {
  s.files.loadAll();  // its result is not shown: the files are what was loaded
  s.screen.buzzerOn = s.show.buzzerOn;
}

}  // namespace

std::string placeDirectory(control::ScreenServices& s) {
  const DiskMemory& m = s.memory.get<DiskMemory>();
  return m.placeIsFloppy ? s.config.floppy.dir : m.placeDirectory;
}

std::string dataSetFile(control::ScreenServices& s, const char* extension) {
  const std::string directory = placeDirectory(s);
  if (directory.empty()) return "";
  return fileService(s).pathFor(directory, fileName(extension));
}

int chooseDataSet(control::ScreenServices& s, ui::Window& w, const char* titleUtf8, int mode) {
  Chooser chooser(s, w, titleUtf8, mode);
  ui::runScreen(s.screen, chooser);
  return chooser.result;
}

namespace {

// The progress of a copy, printed where the text cursor is now: right after
// the caller's message.
CopyProgress progressAtCursor(ui::TextScreen& sc) {
  const int x = sc.whereX();
  const int y = sc.whereY();
  return [&sc, x, y](std::uint64_t done, std::uint64_t length) {
    const int percent =
        length == 0
            ? 0
            : static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(length));
    sc.gotoXY(x, y);
    if (percent == 0) {
      sc.print("%8llu/%6llu    %%", static_cast<unsigned long long>(done),
               static_cast<unsigned long long>(length));
    } else {
      sc.print("%8llu/%6llu %3d%%", static_cast<unsigned long long>(done),
               static_cast<unsigned long long>(length), percent);
    }
    sc.refreshScreen();
  };
}

}  // namespace

platform::CopyResult copyFile(control::ScreenServices& s, const std::string& source,
                              const std::string& destination) {
  platform::Files& f = fileService(s);
  f.criticalErrors().clear();
  platform::CopyResult result = platform::CopyResult::SourceNotOpened;
  if (!source.empty() && !destination.empty()) {
    result = f.copyFile(source, destination, progressAtCursor(s.screen));
  } else {
    // No place to copy from or to: the floppy is not there.
    f.criticalErrors().record(platform::CriticalNotReady);
  }
  s.memory.get<DiskMemory>().lastCopyResult = result;
  return result;
}

bool fileErrorText(control::ScreenServices& s, std::string& text) {
  text.clear();
  const std::int16_t code = fileService(s).criticalErrorCode();
  if (code != platform::kNoCriticalError) {
    text = platform::criticalErrorText(code);
    return true;
  }
  const char* failure = nullptr;
  switch (s.memory.get<DiskMemory>().lastCopyResult) {
    case platform::CopyResult::Copied: return false;
    case platform::CopyResult::SourceNotOpened: failure = "ﾌｧｲﾙが開けません"; break;
    case platform::CopyResult::NotCreated: failure = "ﾌｧｲﾙが作れません"; break;
    case platform::CopyResult::ReadFailed: failure = "ﾌｧｲﾙが読めません"; break;
    case platform::CopyResult::WriteFailed: failure = "書き込めません"; break;
    case platform::CopyResult::DiskFull: failure = "ﾃﾞｲｽｸが一杯です"; break;
  }
  if (failure == nullptr) return false;
  text = sjis(failure);
  return true;
}

void saveDataSet(control::ScreenServices& s, ui::Window& w) {
  ui::TextScreen& sc = s.screen;
  if (chooseDataSet(s, w, "データの保存", 1) != 1) return;

  data::SystemSettings& settings = s.show.settings;
  std::string buffer(settings.dataSetName,
                     strnlen(settings.dataSetName, sizeof settings.dataSetName));
  ui::showMessage(sc, w, sjis("データ名="));
  if (ui::editField(sc, w, buffer, sc.whereX(), sc.whereY(), ui::FieldKind::Text, 20, 0, 0)) {
    {
      platform::GateHold hold(s.show.gate);
      std::memset(settings.dataSetName, 0, sizeof settings.dataSetName);
      std::memcpy(settings.dataSetName, buffer.data(),
                  std::min(buffer.size(), sizeof settings.dataSetName - 1));
    }
    s.files.saveSettings();
  }
  char question[80];
  std::snprintf(
      question, sizeof question, sjis("データ名=[%-20s] OK?").c_str(),
      std::string(settings.dataSetName, strnlen(settings.dataSetName, sizeof settings.dataSetName))
          .c_str());
  if (ui::confirmYesNo(sc, w, question) != 1) return;
  if (writeDataSet(s, w)) ui::showFinished(sc, w);
}

// The ten files go into the place as one replacement: a failure leaves the
// place as it was, a kill the whole old set or the whole new one once the
// place is next opened. Each file's message and progress are shown as it is
// copied.
bool writeDataSet(control::ScreenServices& s, ui::Window& w) {
  platform::Files& f = fileService(s);
  CopyProgress print;
  const platform::CopyResult result = saveDataSetFiles(
      f, s.showDirectory, placeDirectory(s),
      [&](int i) {
        showFileMessage(s, w, "保存中...", kDataSetFiles[i].extension);
        print = progressAtCursor(s.screen);
      },
      [&](std::uint64_t done, std::uint64_t length) { print(done, length); });
  s.memory.get<DiskMemory>().lastCopyResult = result;
  return !reportCopyFailure(s, w);
}

void loadDataSet(control::ScreenServices& s, ui::Window& w) {
  if (chooseDataSet(s, w, "データの読み込み", 0) != 1) return;
  if (readDataSet(s, w)) ui::showFinished(s.screen, w);
  reload(s);
}

namespace {

// Reads and checks one file of the chosen place. False when it cannot be
// loaded: the message naming the file and what is wrong has been shown. A
// file that may be missing and is not there is no failure (`missing`).
bool readChecked(control::ScreenServices& s, ui::Window& w, const DataSetFile& file,
                 platform::CheckedFile& checked, bool& missing) {
  platform::Files& f = fileService(s);
  DiskMemory& m = s.memory.get<DiskMemory>();
  showFileMessage(s, w, "読み込み中...", file.extension);
  f.clearFailure();
  missing = false;
  const std::string place = placeDirectory(s);
  if (place.empty()) {
    f.criticalErrors().record(platform::CriticalNotReady);
    m.lastCopyResult = platform::CopyResult::SourceNotOpened;
    reportCopyFailure(s, w);
    return false;
  }
  checked = readDataSetFile(f, place, file);
  if (checked.check == platform::FileCheck::Ok) return true;
  if (checked.check == platform::FileCheck::Missing && file.mayBeMissing) {
    missing = true;
    return true;
  }
  m.lastCopyResult = checked.check == platform::FileCheck::Missing
                         ? platform::CopyResult::SourceNotOpened
                         : platform::CopyResult::ReadFailed;
  ui::showErrorText(s.screen, w, checkFailureText(f, checked));
  return false;
}

// Why staging or renaming the loaded files failed, as the error line shows
// it: a full disk as the copy's own text, not as a general failure. Taken
// before the clean-up after the failure, which must not change it.
std::string writeFailureText(control::ScreenServices& s) {
  platform::Files& f = fileService(s);
  DiskMemory& m = s.memory.get<DiskMemory>();
  if (f.lastFailureWasDiskFull()) {
    f.criticalErrors().clear();
    m.lastCopyResult = platform::CopyResult::DiskFull;
  } else {
    m.lastCopyResult = platform::CopyResult::WriteFailed;
  }
  std::string text;
  fileErrorText(s, text);
  return text;
}

void removeSideCopy(control::ScreenServices& s, const char* extension) {
  platform::Files& f = fileService(s);
  const std::string side = sideCopy(s, extension);
  if (f.exists(side)) f.removeFile(side);
}

}  // namespace

// Every file of the data set is read and checked before anything changes:
// a file that is not a regular file of its record size refuses the load
// with the file named, and the working files stay as they are. Then the
// files are written beside the working files (keeping their own time
// stamps) and renamed over them only when every one is there (a journal
// lets the next start finish renames a kill cut short): a failure or a kill
// leaves the whole old show or the whole loaded one. The side copies keep
// the files as they were before the load; after a failed load there are
// none.
bool readDataSet(control::ScreenServices& s, ui::Window& w) {
  platform::CheckedFile loaded[kDataSetFileCount];
  bool missing[kDataSetFileCount] = {};
  for (int i = 0; i < kDataSetFileCount; ++i) {
    if (!readChecked(s, w, kDataSetFiles[i], loaded[i], missing[i])) return false;
  }
  std::string working[kDataSetFileCount];
  for (int i = 0; i < kDataSetFileCount; ++i) {
    working[i] = keepSideCopy(s, kDataSetFiles[i].extension);
  }
  platform::Files& f = fileService(s);
  f.clearFailure();
  platform::FileReplacement replacement(f);
  bool written = true;
  for (int i = 0; i < kDataSetFileCount && written; ++i) {
    if (missing[i]) continue;
    written = replacement.add(working[i], loaded[i].bytes.data(), loaded[i].bytes.size(),
                              &loaded[i].modified);
  }
  if (!written || !replacement.commit()) {
    // Nothing of the working files changed: the side copies go again, before
    // the message holds the screen.
    const std::string text = writeFailureText(s);
    replacement.discard();
    for (const DataSetFile& file : kDataSetFiles) removeSideCopy(s, file.extension);
    ui::showErrorText(s.screen, w, text);
    return false;
  }
  s.memory.get<DiskMemory>().lastCopyResult = platform::CopyResult::Copied;
  // Not in the data set: the working file goes (its side copy keeps it) and
  // the reload supplies the defaults.
  for (int i = 0; i < kDataSetFileCount; ++i) {
    if (missing[i] && f.exists(working[i])) f.removeFile(working[i]);
  }
  return true;
}

namespace {

// The data kinds with their marks: Enter or F5 after the question starts
// (result 1), Esc or F10 leaves (result 0). Drawn after each key.
class KindsChooser : public ui::Screen {
 public:
  KindsChooser(control::ScreenServices& s, ui::Window& w)
      : sc_(s.screen),
        w_(w),
        m_(s.memory.get<DiskMemory>()),
        cursor_(ui::createListCursor(w, 2, 4, 1, 10, 10, 10)) {}

  void open() override {
    ui::drawWindow(sc_, w_);
    ui::showMessage(sc_, w_, sjis("データを選択して下さい"));
    cursor_.rows = kDataKinds;
  }
  void draw() override {
    if (!due_) return;
    due_ = false;
    const int nameWidth = (w_.right - w_.left) - cursor_.originX - 14;
    ui::drawMenuBarAndStatus(sc_, sjis(" 選択| 解除|$$ 実行|$$$$ 中断"));
    if (!w_.isCurrent) ui::drawWindow(sc_, w_);
    ui::selectWindow(sc_, w_);
    for (int i = 0; i < kDataKinds; ++i) {
      sc_.gotoXY(cursor_.originX, cursor_.originY + i);
      if (m_.kindSelected[i]) {
        sc_.setBlackOn(ui::kYellow);
        sc_.putString(sjis("選択＞"));
      } else {
        sc_.setBackground(w_.bodyColour);
        sc_.putString(sjis("　　　"));
      }
      sc_.setForeground(ui::kWhite);
      sc_.setBackground(i == ui::listIndex(cursor_) ? sc_.scheme.selectionColour : w_.bodyColour);
      sc_.print("%-*s", nameWidth, sjis(kKinds[i].nameUtf8).c_str());
    }
  }
  bool key(std::uint16_t key) override {
    due_ = true;
    cursor_.active = 1;
    ui::clearMessage(sc_, w_);
    if (ui::listKey(cursor_, key)) return true;
    const int k = ui::listIndex(cursor_);
    if (key == ' ') {
      m_.kindSelected[k] = !m_.kindSelected[k];
    } else if (key == ui::fKey(1)) {
      m_.kindSelected[k] = true;
    } else if (key == ui::fKey(2)) {
      m_.kindSelected[k] = false;
    } else if (key == ui::kKeyEnter || key == ui::fKey(5)) {
      if (std::none_of(std::begin(m_.kindSelected), std::end(m_.kindSelected),
                       [](bool b) { return b; })) {
        ui::showErrorText(sc_, w_, sjis("選択されていません"));
      } else if (ui::confirmStart(sc_, w_) == 1) {
        result = 1;
        return false;
      }
    } else if (key == ui::kKeyEsc || key == ui::fKey(10)) {
      return false;
    }
    return true;
  }
  void close() override {
    ui::destroyListCursor(cursor_);
    ui::drawWindow(sc_, w_);
  }

  int result = 0;

 private:
  ui::TextScreen& sc_;
  ui::Window& w_;
  DiskMemory& m_;
  ui::ListCursor cursor_;
  bool due_ = true;
};

}  // namespace

int chooseDataKinds(control::ScreenServices& s, ui::Window& w) {
  KindsChooser chooser(s, w);
  ui::runScreen(s.screen, chooser);
  return chooser.result;
}

void loadSelectedData(control::ScreenServices& s, ui::Window& w) {
  const std::string& title = sjis("選択データの読み込み");
  std::memset(w.title, 0, sizeof w.title);
  std::memcpy(w.title, title.data(), std::min(title.size(), sizeof w.title - 1));
  if (chooseDataSet(s, w, "選択読み込み場所の指定", 0) != 1) return;
  if (chooseDataKinds(s, w) != 1) return;
  const DiskMemory& m = s.memory.get<DiskMemory>();

  // Every chosen kind is read and checked before anything changes; the cue
  // programs bring their cue numbers (CUX, which may be missing).
  platform::CheckedFile loaded[kDataKinds];
  platform::CheckedFile cueNumbers;
  bool cueNumbersMissing = false;
  bool checked = true;
  for (int i = 0; i < kDataKinds && checked; ++i) {
    if (!m.kindSelected[i]) continue;
    bool missing = false;
    checked = readChecked(s, w, *dataSetFileOf(kKinds[i].extension), loaded[i], missing);
    if (checked && i == kCueKind) {
      checked = readChecked(s, w, *dataSetFileOf("CUX"), cueNumbers, cueNumbersMissing);
    }
  }
  if (checked) {
    platform::Files& f = fileService(s);
    bool finished = true;
    for (int i = 0; i < kDataKinds && finished; ++i) {
      if (!m.kindSelected[i]) continue;
      const char* extension = kKinds[i].extension;
      showFileMessage(s, w, "読み込み中...", extension);
      const std::string working = keepSideCopy(s, extension);
      // The programs and their cue numbers are one replacement; the cue
      // numbers have no side copy.
      f.clearFailure();
      platform::FileReplacement replacement(f);
      bool written = replacement.add(working, loaded[i].bytes.data(), loaded[i].bytes.size(),
                                     &loaded[i].modified);
      if (written && i == kCueKind && !cueNumbersMissing) {
        written = replacement.add(workingFile(s, "CUX"), cueNumbers.bytes.data(),
                                  cueNumbers.bytes.size(), &cueNumbers.modified);
      }
      if (!written || !replacement.commit()) {
        const std::string text = writeFailureText(s);
        replacement.discard();
        putBack(s, extension, working);
        ui::showErrorText(s.screen, w, text);
        finished = false;
      } else if (i == kCueKind && cueNumbersMissing) {
        // The reload gives the loaded programs default cue numbers.
        const std::string cux = workingFile(s, "CUX");
        if (f.exists(cux)) f.removeFile(cux);
      }
    }
    if (finished) ui::showFinished(s.screen, w);
  }
  reload(s);
}

}  // namespace dimoria::disk
