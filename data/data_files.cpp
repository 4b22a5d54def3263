/*
 * Loads the tables of the show from their data files and saves them back. Most saves go through
 * writeWhole, which replaces one file atomically or, between beginReplacement and
 * commitReplacement, queues it so that several files change together; a single scene is written in
 * place. Tables shared with the running show are copied under the gate, and the file work is done
 * outside it. Loading and saving programs uses half 0 of the cue buffer as work space, so a caller
 * must store what it holds there first. loadAll has to read the settings before the rest, because
 * their version decides whether the programs are altered.
 */
#include "data/data_files.h"

#include <cstring>
#include <vector>

#include "data/cue_line.h"
#include "platform/system/critical_error.h"
#include "platform/system/log.h"
#include "platform/text/sjis.h"

namespace dimoria::data {
namespace {

constexpr const char* kCurrentVersion = "1.15";
// Compared as text, so the order holds only while versions keep this form: "1.06" sorts below it,
// "1.10" above.
constexpr const char* kMmcClearedBefore = "1.07";

std::string fileName(const char* extension) { return std::string(kDataBaseName) + "." + extension; }

bool isMmcCue(std::int16_t type) {
  return type == CueMmcStop || type == CueMmcDeferredPlay || type == CueMmcLocate ||
         type == CueMmcPlay;
}

// The bytes of a whole table, as its file holds them.
template <typename T>
std::vector<unsigned char> imageOf(const T& table) {
  // A table passed as an array keeps its array type here, so sizeof(T) is the size of the whole
  // table. The type must be plain data that can be copied as bytes.
  std::vector<unsigned char> bytes(sizeof(T));
  std::memcpy(bytes.data(), &table, sizeof(T));
  return bytes;
}

// Saves report nothing on the screen; the log keeps what failed and why.
void logSaveFailure(platform::Files& files, const std::string& path) {
  // Without a critical error the failure is taken to be a missing file. The code is whatever was
  // recorded since the last clearFailure, which is why saves call beginSave before they touch a
  // file.
  const int code = files.criticalErrorCode();
  std::string why = "the file is not there";
  if (code != platform::kNoCriticalError) {
    // The system's text is in code page 932 and the log line is UTF-8; text that does not convert
    // becomes "?", and the code number is still logged.
    const std::optional<std::string> text =
        platform::cp932ToUtf8(platform::criticalErrorText(code));
    why = (text ? *text : std::string("?")) + " (critical error " + std::to_string(code) + ")";
  }
  platform::logError("save failed: " + path + ": " + why);
}

}  // namespace

// A Files object passed in stays the caller's and must outlive this one; with null the object
// creates and owns its own.
DataFiles::DataFiles(Show& show, platform::Clock& clock, std::string directory,
                     platform::Files* files)
    : show_(show), clock_(clock), directory_(std::move(directory)) {
  if (!files) {
    ownFiles_ = std::make_unique<platform::Files>();
    files = ownFiles_.get();
  }
  files_ = files;
}

std::string DataFiles::pathOf(const char* extension) const {
  return files_->pathFor(directory_, fileName(extension));
}

void DataFiles::stamp(const std::string& path) {
  // A file whose stamp cannot be set keeps the time the write gave it.
  files_->setModificationTime(path, clock_.now());
}

void DataFiles::beginSave() {
  // Inside a replacement the failure is kept, so saving the next file of the group does not wipe
  // the reason an earlier one failed.
  if (replacementDepth_ == 0) files_->clearFailure();
}

// Outside a replacement, true means that the file is written. Inside one it means only that the
// bytes are queued, and the real result comes from commitReplacement.
bool DataFiles::writeWhole(const char* extension, const void* data, std::size_t size) {
  if (readOnly_) return false;
  beginSave();
  const std::string path = pathOf(extension);
  if (replacement_) {
    // After one failure the rest of the group is neither queued nor logged, because the commit
    // will discard the whole group anyway.
    if (replacementFailed_) return false;
    if (!replacement_->add(path, data, size)) {
      replacementFailed_ = true;
      logSaveFailure(*files_, path);
      return false;
    }
    replaced_.push_back(path);
    return true;
  }
  if (!files_->writeFileAtomic(path, data, size)) {
    logSaveFailure(*files_, path);
    return false;
  }
  stamp(path);
  return true;
}

void DataFiles::beginReplacement() {
  // Groups nest: only the outermost call sets up a replacement. When saveAllPrograms runs inside
  // another group, the depth goes from 1 to 2 and its files join that group.
  if (replacementDepth_++ > 0) return;
  files_->clearFailure();
  replacement_ = std::make_unique<platform::FileReplacement>(*files_);
  replacementFailed_ = false;
  replaced_.clear();
}

bool DataFiles::commitReplacement() {
  if (replacementDepth_ == 0) return false;
  // An inner commit writes nothing; it reports only whether queuing has succeeded so far. The
  // outermost one decides for all files.
  if (--replacementDepth_ > 0) return !replacementFailed_;
  // Taken out of the member first, so that later saves write directly again whether this commit
  // succeeds or not.
  std::unique_ptr<platform::FileReplacement> replacement = std::move(replacement_);
  bool ok = !replacementFailed_;
  if (ok) {
    ok = replacement->commit();
  } else {
    replacement->discard();
  }
  if (ok) {
    // The stamps wait for the commit, because only then do the new files stand under their final
    // names.
    for (const std::string& path : replaced_) stamp(path);
  }
  replaced_.clear();
  replacementFailed_ = false;
  return ok;
}

int DataFiles::recoverInterruptedSaves() {
  // An interrupted replacement is finished before the temporary files are swept, so the sweep
  // cannot take a file it may still need.
  files_->finishInterruptedReplacement(directory_);
  return files_->removeStaleTempFiles(directory_);
}

void DataFiles::copyRunsFromShow() {
  if (!show_.runRanges) return;
  // The players are asked first: their view may take the gate itself.
  ProgramRun runs[kPrograms];
  for (int p = 0; p < kPrograms; ++p) runs[p] = show_.runRanges->runRange(p);
  // All ranges are stored in one hold, so a reader that takes the gate sees either the old set or
  // the new one.
  platform::GateHold hold(show_.gate);
  for (int p = 0; p < kPrograms; ++p) {
    ProgramRun& stored = show_.settings.programRuns[p];
    stored.topLine = runs[p].topLine;
    stored.endLine = runs[p].endLine;
    stored.mode = runs[p].mode;  // the reserved word keeps what the file held
  }
}

void DataFiles::copyRunsToShow() {
  if (!show_.runRanges) return;
  for (int p = 0; p < kPrograms; ++p) {
    ProgramRun run;
    std::memcpy(&run, &show_.settings.programRuns[p], sizeof run);
    show_.runRanges->setRunRange(p, run);
  }
}

bool DataFiles::saveSettings() {
  // The players hold the current run ranges, so these are fetched before the image is taken. That
  // call releases the gate before the hold below begins.
  copyRunsFromShow();
  SystemSettings image;
  {
    platform::GateHold hold(show_.gate);
    std::memcpy(&image, &show_.settings, sizeof image);
  }
  return writeWhole("ENV", &image, sizeof image);
}

// Writes one record at its own offset, slot times the record size, so the other scenes in the file
// are not touched. Returns 1 when written and 0 otherwise.
int DataFiles::saveScene(int slot) {
  if (readOnly_ || slot < 0 || slot >= kSceneSlots) return 0;
  beginSave();
  Scene scene;
  if (!show_.store.getSceneRecord(slot, &scene)) return 0;
  const auto path = files_->find(directory_, fileName("SCN"));
  // A missing file is logged and not created here, since a file with a single record would not be
  // a full table.
  if (!path) {
    logSaveFailure(*files_, pathOf("SCN"));
    return 0;
  }
  const std::uint64_t end = static_cast<std::uint64_t>(slot + 1) * sizeof(Scene);
  const auto size = files_->sizeOf(*path);
  // A file that ends before this record is rewritten whole. Writing past its end would leave a gap
  // where the scenes between should be.
  if (size && *size < end) return saveAllScenes();
  if (!files_->writeAt(*path, static_cast<std::uint64_t>(slot) * sizeof(Scene), &scene,
                       sizeof scene)) {
    logSaveFailure(*files_, *path);
    return 0;
  }
  stamp(*path);
  return 1;
}

int DataFiles::saveAllScenes() {
  std::vector<Scene> scenes(kSceneSlots);
  for (int slot = 0; slot < kSceneSlots; ++slot) {
    Scene& scene = scenes[static_cast<std::size_t>(slot)];
    if (!show_.store.getSceneRecord(slot, &scene)) {
      // An unreadable slot is written free, so every record keeps its offset.
      std::memset(static_cast<void*>(&scene), 0, sizeof scene);
      scene.number = -1;
    }
  }
  return writeWhole("SCN", scenes.data(), scenes.size() * sizeof(Scene)) ? 1 : 0;
}

bool DataFiles::saveChases() {
  std::vector<unsigned char> image;
  {
    // The gate is held only for the copy, so the slow file write does not hold up the show.
    platform::GateHold hold(show_.gate);
    image = imageOf(show_.chases);
  }
  return writeWhole("CHS", image.data(), image.size());
}

bool DataFiles::saveProgram(int p) {
  if (readOnly_ || p < 0 || p >= kPrograms) return false;
  beginSave();
  // The copy to save comes from the store, so an edit still in half 0 is overwritten here unless
  // it was stored before the call.
  show_.store.loadProgram(p, 0);
  const CueProgram& program = show_.cueBuffer.halves[0];
  const auto cue = files_->find(directory_, fileName("CUE"));
  const auto cux = files_->find(directory_, fileName("CUX"));
  // The end of program p in each file. CUX has 1000 bytes a program, 500 numbers of two bytes, so
  // program 2 lies at 2000 to 2999 and needs a file of at least 3000.
  const std::uint64_t cueEnd = static_cast<std::uint64_t>(p + 1) * sizeof(CueProgram);
  const std::uint64_t cuxEnd = static_cast<std::uint64_t>(p + 1) * 1000;
  // Plain sizes, 0 for a file that is not there (GCC 12 at -O3 warns falsely
  // on optionals read in several branches).
  const bool haveCue = cue && files_->sizeOf(*cue).has_value();
  const bool haveCux = cux && files_->sizeOf(*cux).has_value();
  const std::uint64_t cueSize = haveCue ? files_->sizeOf(*cue).value_or(0) : 0;
  const std::uint64_t cuxSize = haveCux ? files_->sizeOf(*cux).value_or(0) : 0;
  // A file too short for the program is rewritten whole rather than
  // extended with zero bytes that would read back as empty programs.
  if ((haveCue && cueSize < cueEnd) || (haveCux && cuxSize < cuxEnd)) {
    const bool saved = saveAllPrograms();
    // The whole save passes every program through half 0: p goes back.
    show_.store.loadProgram(p, 0);
    return saved;
  }
  // "r+b": a file that is not there is not written.
  if (!haveCue || !haveCux) {
    logSaveFailure(*files_, pathOf(haveCue ? "CUX" : "CUE"));
    return false;
  }
  // The program's bytes go into the files as they are, and CUE with CUX is
  // one replacement: a kill never leaves a new program with old cue numbers.
  const std::string cuePath = *cue;
  const std::string cuxPath = *cux;
  std::vector<unsigned char> cueImage(static_cast<std::size_t>(cueSize));
  std::vector<unsigned char> cuxImage(static_cast<std::size_t>(cuxSize));
  const platform::ReadResult cueRead = files_->readFile(cuePath, cueImage.data(), cueImage.size());
  const platform::ReadResult cuxRead = files_->readFile(cuxPath, cuxImage.data(), cuxImage.size());
  // The whole files are written back, so a short read must stop the save; otherwise the other
  // programs would be replaced by zero bytes.
  if (cueRead.length != cueImage.size() || cuxRead.length != cuxImage.size()) {
    logSaveFailure(*files_, cueRead.length != cueImage.size() ? cuePath : cuxPath);
    return false;
  }
  // Only the part of program p changes in each image; every other program goes back with the bytes
  // just read.
  std::memcpy(cueImage.data() + static_cast<std::size_t>(p) * sizeof(CueProgram), &program,
              sizeof program);
  std::memcpy(cuxImage.data() + static_cast<std::size_t>(p) * 1000, show_.cueNumbers.numbers[p],
              1000);
  beginReplacement();
  // The two results can be ignored: a failure is remembered in replacementFailed_ and makes the
  // commit return false.
  writeWhole("CUE", cueImage.data(), cueImage.size());
  writeWhole("CUX", cuxImage.data(), cuxImage.size());
  return commitReplacement();
}

bool DataFiles::saveAllPrograms() {
  std::vector<unsigned char> image(static_cast<std::size_t>(kCueFileSize));
  for (int p = 0; p < kPrograms; ++p) {
    // Each program passes through half 0, which ends up holding the last one. A caller that needs
    // another program there must load it again.
    show_.store.loadProgram(p, 0);
    std::memcpy(image.data() + static_cast<std::size_t>(p) * sizeof(CueProgram),
                &show_.cueBuffer.halves[0], sizeof(CueProgram));
  }
  beginReplacement();
  writeWhole("CUE", image.data(), image.size());
  writeWhole("CUX", show_.cueNumbers.numbers, kCuxFileSize);
  return commitReplacement();
}

bool DataFiles::saveTimers() { return writeWhole("TPR", show_.timers, sizeof show_.timers); }

bool DataFiles::saveContacts() {
  std::vector<unsigned char> image;
  {
    // The tick marks contact triggers.
    platform::GateHold hold(show_.gate);
    image = imageOf(show_.contacts);
  }
  return writeWhole("DIN", image.data(), image.size());
}

bool DataFiles::savePatch() { return writeWhole("PAT", &show_.patch, sizeof show_.patch); }

bool DataFiles::saveAttributes() {
  return writeWhole("ATR", &show_.attributes, sizeof show_.attributes);
}

bool DataFiles::saveLimits() { return writeWhole("LMT", &show_.limits, sizeof show_.limits); }

// Resets the numbers of every program in memory, not only of one, before writing the file.
bool DataFiles::writeDefaultCueNumbers() {
  for (int p = 0; p < kPrograms; ++p) setDefaultCueNumbers(show_.cueNumbers, p);
  return writeWhole("CUX", show_.cueNumbers.numbers, kCuxFileSize);
}

bool DataFiles::readTable(const char* extension, void* destination, std::size_t size,
                          bool underGate) {
  const auto path = files_->find(directory_, fileName(extension));
  if (!path) return false;
  // Read into a buffer first, so that the gate is held for a copy and not for disk access, and a
  // file that does not open leaves the table untouched.
  std::vector<unsigned char> bytes(size);
  const platform::ReadResult read = files_->readFile(*path, bytes.data(), size);
  if (!read.opened) return false;
  // A short file fills the table as far as it goes; the rest keeps what it
  // held.
  if (underGate) {
    platform::GateHold hold(show_.gate);
    std::memcpy(destination, bytes.data(), read.length);
  } else {
    std::memcpy(destination, bytes.data(), read.length);
  }
  return true;
}

bool DataFiles::readScenes() {
  const auto path = files_->find(directory_, fileName("SCN"));
  if (!path) return false;
  std::vector<Scene> scenes(kSceneSlots);
  const platform::ReadResult read =
      files_->readFile(*path, scenes.data(), scenes.size() * sizeof(Scene));
  if (!read.opened) return false;
  // Only whole records count: a file of two and a half scenes gives 2, so slots 0 and 1 are filled
  // and the rest are cleared.
  const std::size_t whole = read.length / sizeof(Scene);
  for (int slot = 0; slot < kSceneSlots; ++slot) {
    if (static_cast<std::size_t>(slot) < whole) {
      show_.store.putSceneRecord(slot, scenes[static_cast<std::size_t>(slot)]);
    } else {
      // Past the end of a short file (or a partial last record): free.
      show_.store.clearScene(slot);
    }
  }
  return true;
}

// Loads program p and its cue numbers by way of half 0 into the store. Returns 0 only for a bad
// index or when CUE is missing or cannot be opened; trouble with CUX falls back to default numbers
// and still counts as loaded.
int DataFiles::loadProgramFile(int p) {
  if (p < 0 || p >= kPrograms) return 0;
  const auto cue = files_->find(directory_, fileName("CUE"));
  if (!cue) return 0;
  CueProgram program;
  const platform::ReadResult read = files_->readAt(
      *cue, static_cast<std::uint64_t>(p) * sizeof(CueProgram), &program, sizeof program);
  if (!read.opened) return 0;
  // Start from the program as the store holds it, so bytes a short file
  // lacks keep this program's own contents.
  show_.store.loadProgram(p, 0);
  std::memcpy(static_cast<void*>(&show_.cueBuffer.halves[0]), &program, read.length);
  show_.store.storeProgram(p);

  const auto cux = files_->find(directory_, fileName("CUX"));
  if (!cux) {
    // This also creates the file, so when loadAll goes on to the next program it normally finds
    // CUX there.
    writeDefaultCueNumbers();
    return 1;
  }
  std::uint16_t numbers[kProgramLines];
  const platform::ReadResult numbersRead =
      files_->readAt(*cux, static_cast<std::uint64_t>(p) * 1000, numbers, sizeof numbers);
  if (!numbersRead.opened) {
    // There but unreadable: defaults in memory, the file is left alone.
    setDefaultCueNumbers(show_.cueNumbers, p);
    return 1;
  }
  // A short file replaces only the numbers it holds; the others keep their present values.
  std::memcpy(show_.cueNumbers.numbers[p], numbers, numbersRead.length);
  return 1;
}

// Returns 1 when everything is loaded, or 0 at the first file that fails, with its name in
// lastError_. Tables read before that point stay loaded. LMT is the exception, since it has a
// default.
int DataFiles::loadAll() {
  lastError_.clear();
  auto failed = [this](const char* extension) {
    lastError_ = fileName(extension) + ": cannot be read";
    return 0;
  };

  if (!readTable("ENV", &show_.settings, sizeof show_.settings, true)) return failed("ENV");
  show_.buzzerOn = show_.settings.buzzer != 0;
  // Must come before the saveSettings call below, which copies the ranges back from the players.
  // Without this step it would overwrite the ranges just loaded with whatever the players held.
  copyRunsToShow();

  bool clearMmcDevices = false;
  // One byte longer than the field, so the text is terminated even when the version fills the
  // field completely.
  char version[sizeof show_.settings.version + 1] = {};
  std::memcpy(version, show_.settings.version, sizeof show_.settings.version);
  if (std::strcmp(version, kCurrentVersion) != 0) {
    // Only noted here, because the programs are not loaded yet; the clearing is done at the end.
    clearMmcDevices = std::strcmp(version, kMmcClearedBefore) < 0;
    {
      platform::GateHold hold(show_.gate);
      // Cleared before the copy, so no tail of a longer old version remains in the field.
      std::memset(show_.settings.version, 0, sizeof show_.settings.version);
      std::memcpy(show_.settings.version, kCurrentVersion, std::strlen(kCurrentVersion));
    }
    saveSettings();
  }

  if (!readScenes()) return failed("SCN");
  if (!readTable("CHS", show_.chases, sizeof show_.chases, true)) return failed("CHS");
  for (int p = 0; p < kPrograms; ++p) {
    if (!loadProgramFile(p)) return failed("CUE");
  }
  if (!readTable("TPR", show_.timers, sizeof show_.timers, false)) return failed("TPR");
  if (!readTable("DIN", show_.contacts, sizeof show_.contacts, true)) return failed("DIN");
  if (!readTable("ATR", &show_.attributes, sizeof show_.attributes, true)) return failed("ATR");
  if (!readTable("PAT", &show_.patch, sizeof show_.patch, true)) return failed("PAT");
  {
    platform::GateHold hold(show_.gate);
    // The live patch starts as a copy of the stored one, so it has to follow the reading of PAT.
    std::memcpy(show_.livePatch, show_.patch.patch, sizeof show_.livePatch);
  }

  if (!readTable("LMT", &show_.limits, sizeof show_.limits, true)) {
    {
      platform::GateHold hold(show_.gate);
      // Every limit byte becomes 255, which also wipes anything the table held before the failed
      // read.
      std::memset(&show_.limits, 255, sizeof show_.limits);
    }
    // Only a file that is not there is created; one that is there but
    // cannot be read is left alone.
    if (!files_->find(directory_, fileName("LMT"))) saveLimits();
  }

  if (clearMmcDevices) {
    for (int p = 0; p < kPrograms; ++p) {
      show_.store.loadProgram(p, 0);
      CueProgram& program = show_.cueBuffer.halves[0];
      // Stops at the first empty line, as programLength does, since what lies after it is not part
      // of the program.
      for (int i = 0; i < kProgramLines && program.lines[i].type != CueEmpty; ++i) {
        if (isMmcCue(program.lines[i].type)) program.lines[i].body.mmc.deviceId = 0;
      }
      // Stored before saving, because saveProgram loads p from the store again and would otherwise
      // write the old device numbers.
      show_.store.storeProgram(p);
      saveProgram(p);
    }
  }
  return 1;
}

}  // namespace dimoria::data
