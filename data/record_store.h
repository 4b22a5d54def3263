// The record store: the scene pool (2000 slots) and the cue pool (16
// programs of five 100-line blocks), reached only through locked get and
// put operations. The pools are plain memory; the slot tables still map a
// scene slot or cue block to its block so that a bad handle is caught.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "data/records.h"
#include "platform/system/interrupt_gate.h"

namespace dimoria::data {

constexpr int kCueBlocks = kPrograms * 5;
constexpr int kLinesPerBlock = 100;
constexpr std::uint32_t kNoHandle = 0xFFFFFFFFu;

// storeError codes kept for inspection.
constexpr std::int16_t StoreNotOpen = 0x102;
constexpr std::int16_t StoreBadHandle = 0x107;

class RecordStore {
 public:
  // The fatal path of a cue block that cannot be mapped: shows the message
  // (UTF-8) and ends the process. Set by start-up; the default writes the
  // message to standard error and exits with code 1.
  using FatalHandler = std::function<void(const char* messageUtf8)>;

  RecordStore(platform::InterruptGate& gate, CueLineBuffer& buffer);
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Allocates the 2000 + 80 blocks and fills the slot tables; false when
  // the memory cannot be had. Every block starts zeroed. Leaves the store
  // lock 0.
  bool open();
  // Gives the pools back; true also when the store was never opened.
  bool release();
  bool isOpen() const { return scenes_ != nullptr; }

  void setFatalHandler(FatalHandler handler) { fatal_ = std::move(handler); }

  // ---- Scenes (slot 0 to 1999) ----
  // Outputs may be null. A slot out of range gives -1, "" and zero levels
  // in the outputs present and result 0.
  int getScene(int slot, std::int16_t* number, char* name, Level* levels);
  int getSceneRecord(int slot, Scene* record);
  // Writes the fields that are present (2, 21 and 300 bytes).
  int putScene(int slot, const std::int16_t* number, const char* name, const Level* levels);
  int putSceneRecord(int slot, const Scene& record);
  void clearScene(int slot);

  // ---- Cue programs (p 0 to 15) ----
  int loadProgram(int p, int half);
  int storeProgram(int p);
  int countProgramLines(int p);

  // ---- Queries ----
  int findSceneByNumber(int number);
  // Used scenes numbered at least `first`; *smallest gets the smallest such
  // number, 10000 when there is none.
  int countScenesFrom(int first, int* smallest);
  int findSceneInProgram(int p, int slot);

  // ---- For the engine tick, which already holds the gate ----
  // The scene in a slot, or null for a slot out of range or a free pool.
  const Scene* sceneInTick(int slot) const;
  // Line `line` of program p as stored, or null for one out of range or a
  // store that is not open.
  const CueLine* cueLineInTick(int p, int line) const;

  // The store lock: while not 0 the tick does no level work. It reads 1
  // until the store is opened.
  std::atomic<std::int16_t> storeLock{1};
  std::int16_t storeError = 0;

  platform::InterruptGate& gate() { return gate_; }
  CueLineBuffer& buffer() { return buffer_; }

 private:
  Scene* mapScene(int slot);
  CueLine* mapCueBlock(int block);
  [[noreturn]] void fail(const char* messageUtf8);

  platform::InterruptGate& gate_;
  CueLineBuffer& buffer_;
  std::unique_ptr<Scene[]> scenes_;
  std::unique_ptr<CueLine[]> cueLines_;
  std::uint32_t sceneSlots_[kSceneSlots];
  std::uint32_t cueBlocks_[kCueBlocks];
  FatalHandler fatal_;
};

// The first chase whose played steps contain `slot`, -1 when none.
int findSceneInChases(const Chase* chases, int slot);

}  // namespace dimoria::data
