/*
 * Copies scenes and cue programs between two heap pools and the caller's memory or the cue buffer.
 * Foreground calls check their index, open a LockedSection, turn the slot or block into a pool
 * address through the handle tables and copy by value, so no pool pointer leaves the section. A
 * scene that cannot be mapped gives result 0, while a cue block that cannot be mapped leads to the
 * fatal handler once the section has closed. The in-tick lookups take no lock and return pool
 * pointers, which release() can free once their caller lets go of the gate.
 */
#include "data/record_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace dimoria::data {
namespace {

// Holds the gate and the store lock for one map-and-copy. Only a section
// that writes scenes (which chase steps read in the tick) rings the tick's
// doorbell on release; cue lines and reads are the foreground's own.
class LockedSection {
 public:
  enum Writes { Nothing, Scenes };
  explicit LockedSection(RecordStore& store, Writes writes = Nothing)
      : store_(store), writes_(writes) {
    // The gate is taken first and given back last, so whoever takes it next already finds the
    // store lock back at 0.
    store_.gate().lock();
    store_.storeLock.store(1);
  }
  ~LockedSection() {
    store_.storeLock.store(0);
    if (writes_ == Scenes) store_.gate().unlock();
    else store_.gate().unlockAfterReading();
  }
  LockedSection(const LockedSection&) = delete;
  LockedSection& operator=(const LockedSection&) = delete;

 private:
  RecordStore& store_;
  Writes writes_;
};

bool validSlot(int slot) { return slot >= 0 && slot < kSceneSlots; }

}  // namespace

RecordStore::RecordStore(platform::InterruptGate& gate, CueLineBuffer& buffer)
    : gate_(gate), buffer_(buffer) {
  // kNoHandle lies above both pool sizes, so it fails the range check of the map functions until
  // open() numbers the blocks.
  for (auto& h : sceneSlots_) h = kNoHandle;
  for (auto& h : cueBlocks_) h = kNoHandle;
  fatal_ = [](const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::exit(1);
  };
}

RecordStore::~RecordStore() = default;

bool RecordStore::open() {
  // A second open keeps the pools and their contents.
  if (isOpen()) return true;
  std::unique_ptr<Scene[]> scenes(new (std::nothrow) Scene[kSceneSlots]);
  std::unique_ptr<CueLine[]> lines(new (std::nothrow) CueLine[kPrograms * kProgramLines]);
  if (!scenes || !lines) {
    storeError = 0x105;
    return false;
  }
  // Zeroing comes before the gate is taken, so the tick does not wait for it. A zeroed scene has
  // number 0, not the -1 of a cleared one, so countScenesFrom(0) counts it until clearScene has
  // run.
  std::memset(static_cast<void*>(scenes.get()), 0, sizeof(Scene) * kSceneSlots);
  std::memset(static_cast<void*>(lines.get()), 0, sizeof(CueLine) * kPrograms * kProgramLines);
  // Pools and handle tables change under one hold, so the tick never sees one without the other.
  platform::GateHold hold(gate_);
  scenes_ = std::move(scenes);
  cueLines_ = std::move(lines);
  for (int s = 0; s < kSceneSlots; ++s) sceneSlots_[s] = static_cast<std::uint32_t>(s);
  for (int b = 0; b < kCueBlocks; ++b) cueBlocks_[b] = static_cast<std::uint32_t>(b);
  storeError = 0;
  storeLock.store(0);
  return true;
}

bool RecordStore::release() {
  // The gate keeps the tick from reading a block while it is freed; afterwards the in-tick lookups
  // return null.
  platform::GateHold hold(gate_);
  scenes_.reset();
  cueLines_.reset();
  for (auto& h : sceneSlots_) h = kNoHandle;
  for (auto& h : cueBlocks_) h = kNoHandle;
  return true;
}

// The caller must have checked the slot and must hold the gate; only the pool and the handle are
// checked here. A failure leaves its reason in storeError, which later successes do not reset.
Scene* RecordStore::mapScene(int slot) {
  if (!scenes_) {
    storeError = StoreNotOpen;
    return nullptr;
  }
  const std::uint32_t handle = sceneSlots_[slot];
  if (handle >= static_cast<std::uint32_t>(kSceneSlots)) {
    storeError = StoreBadHandle;
    return nullptr;
  }
  return &scenes_[handle];
}

CueLine* RecordStore::mapCueBlock(int block) {
  if (!cueLines_) {
    storeError = StoreNotOpen;
    return nullptr;
  }
  const std::uint32_t handle = cueBlocks_[block];
  if (handle >= static_cast<std::uint32_t>(kCueBlocks)) {
    storeError = StoreBadHandle;
    return nullptr;
  }
  return &cueLines_[handle * kLinesPerBlock];
}

// The handler has to exit or throw. Callers must have closed their LockedSection first and do not
// get control back, so they need no error result after this call.
void RecordStore::fail(const char* messageUtf8) {
  fatal_(messageUtf8);
  std::abort();  // a fatal handler must not return
}

// A name output needs room for the whole 21-byte field. When the slot is valid but cannot be
// mapped, the outputs keep their old values, so the result has to be checked before they are used.
int RecordStore::getScene(int slot, std::int16_t* number, char* name, Level* levels) {
  if (!validSlot(slot)) {
    if (number) *number = -1;
    if (name) name[0] = '\0';
    if (levels) std::memset(levels, 0, kControlChannels);
    return 0;
  }
  LockedSection section(*this);
  const Scene* scene = mapScene(slot);
  if (!scene) return 0;
  if (number) *number = scene->number;
  if (name) std::memcpy(name, scene->name, sizeof scene->name);
  if (levels) std::memcpy(levels, scene->levels, kControlChannels);
  return 1;
}

int RecordStore::getSceneRecord(int slot, Scene* record) {
  if (!record || !validSlot(slot)) return 0;
  LockedSection section(*this);
  const Scene* scene = mapScene(slot);
  if (!scene) return 0;
  std::memcpy(static_cast<void*>(record), scene, sizeof(Scene));
  return 1;
}

int RecordStore::putScene(int slot, const std::int16_t* number, const char* name,
                          const Level* levels) {
  if (!validSlot(slot)) return 0;
  LockedSection section(*this, LockedSection::Scenes);
  Scene* scene = mapScene(slot);
  if (!scene) return 0;
  if (number) scene->number = *number;
  // The full field is copied, not just up to the terminator, so name must point to 21 readable
  // bytes even for a short text.
  if (name) std::memcpy(scene->name, name, sizeof scene->name);
  if (levels) std::memcpy(scene->levels, levels, kControlChannels);
  return 1;
}

int RecordStore::putSceneRecord(int slot, const Scene& record) {
  if (!validSlot(slot)) return 0;
  LockedSection section(*this, LockedSection::Scenes);
  Scene* scene = mapScene(slot);
  if (!scene) return 0;
  std::memcpy(static_cast<void*>(scene), &record, sizeof(Scene));
  return 1;
}

void RecordStore::clearScene(int slot) {
  if (!validSlot(slot)) return;
  // Number -1 marks a free scene; the number queries skip it.
  const std::int16_t number = -1;
  char name[21] = {};
  Level levels[kControlChannels] = {};
  putScene(slot, &number, name, levels);
}

int RecordStore::loadProgram(int p, int half) {
  if (p < 0 || p >= kPrograms || half < 0 || half > 1) return 0;
  bool mapped = true;
  {
    LockedSection section(*this);
    for (int k = 0; k < 5 && mapped; ++k) {
      const CueLine* block = mapCueBlock(5 * p + k);
      mapped = block != nullptr;
      if (mapped) {
        std::memcpy(static_cast<void*>(&buffer_.halves[half].lines[k * kLinesPerBlock]), block,
                    sizeof(CueLine) * kLinesPerBlock);
      }
    }
  }
  // The fatal path runs outside the locked section: the shut-down it leads
  // to stops the tick, which needs the engine mutex.
  if (!mapped) fail("EMSのﾏｯﾋﾟﾝｸﾞ(get CUE)に失敗しました");
  return 1;
}

// The source is half 0, whichever half was loaded last. Whole blocks are written, so lines behind
// the first empty one are stored too.
int RecordStore::storeProgram(int p) {
  if (p < 0 || p >= kPrograms) return 0;
  bool mapped = true;
  {
    LockedSection section(*this);
    for (int k = 0; k < 5 && mapped; ++k) {
      CueLine* block = mapCueBlock(5 * p + k);
      mapped = block != nullptr;
      if (mapped) {
        std::memcpy(static_cast<void*>(block), &buffer_.halves[0].lines[k * kLinesPerBlock],
                    sizeof(CueLine) * kLinesPerBlock);
      }
    }
  }
  if (!mapped) fail("EMSのﾏｯﾋﾟﾝｸﾞ(put CUE)に失敗しました");
  return 1;
}

int RecordStore::countProgramLines(int p) {
  if (p < 0 || p >= kPrograms) return 0;
  int count = kProgramLines;
  bool mapped = true;
  {
    LockedSection section(*this);
    for (int k = 0; k < 5 && mapped && count == kProgramLines; ++k) {
      const CueLine* block = mapCueBlock(5 * p + k);
      mapped = block != nullptr;
      for (int i = 0; mapped && i < kLinesPerBlock; ++i) {
        if (block[i].type == CueEmpty) {
          count = k * kLinesPerBlock + i;
          break;
        }
      }
    }
  }
  if (!mapped) fail("EMSのﾏｯﾋﾟﾝｸﾞ(map CUE)に失敗しました");
  return count;
}

int RecordStore::findSceneByNumber(int number) {
  if (number == -1) return -1;
  // Going upwards makes the lowest slot win when a number occurs twice. Each getScene locks for
  // itself, so the tick can run between two slots.
  for (int slot = 0; slot < kSceneSlots; ++slot) {
    std::int16_t n = -1;
    if (getScene(slot, &n, nullptr, nullptr) && n == number) return slot;
  }
  return -1;
}

int RecordStore::countScenesFrom(int first, int* smallest) {
  int count = 0;
  int least = 10000;
  for (int slot = 0; slot < kSceneSlots; ++slot) {
    std::int16_t n = -1;
    if (!getScene(slot, &n, nullptr, nullptr) || n == -1 || n < first) continue;
    ++count;
    if (n < least) least = n;
  }
  if (smallest) *smallest = least;
  return count;
}

int RecordStore::findSceneInProgram(int p, int slot) {
  // Slot -1 means "none"; it must not match the empty parts of lines.
  if (p < 0 || p >= kPrograms || slot < 0) return -1;
  int found = -1;
  bool mapped = true;
  {
    LockedSection section(*this);
    bool ended = false;
    for (int k = 0; k < 5 && mapped && !ended; ++k) {
      const CueLine* block = mapCueBlock(5 * p + k);
      mapped = block != nullptr;
      for (int i = 0; mapped && i < kLinesPerBlock; ++i) {
        const CueLine& line = block[i];
        if (line.type == CueEmpty) {
          ended = true;
          break;
        }
        if (line.type == CueScene &&
            (line.body.scene.slotA == slot || line.body.scene.slotB == slot ||
             line.body.scene.slotC == slot)) {
          found = k * kLinesPerBlock + i;
          ended = true;
          break;
        }
      }
    }
  }
  if (!mapped) fail("EMSのﾏｯﾋﾟﾝｸﾞ(map CUE)に失敗しました");
  return found;
}

const Scene* RecordStore::sceneInTick(int slot) const {
  if (!validSlot(slot) || !scenes_) return nullptr;
  const std::uint32_t handle = sceneSlots_[slot];
  if (handle >= static_cast<std::uint32_t>(kSceneSlots)) return nullptr;
  return &scenes_[handle];
}

const CueLine* RecordStore::cueLineInTick(int p, int line) const {
  if (p < 0 || p >= kPrograms || line < 0 || line >= kProgramLines || !cueLines_) return nullptr;
  const std::uint32_t handle = cueBlocks_[5 * p + line / kLinesPerBlock];
  if (handle >= static_cast<std::uint32_t>(kCueBlocks)) return nullptr;
  return &cueLines_[handle * kLinesPerBlock + static_cast<std::uint32_t>(line % kLinesPerBlock)];
}

int findSceneInChases(const Chase* chases, int slot) {
  if (slot < 0) return -1;
  for (int c = 0; c < kChases; ++c) {
    // A step count beyond the array is cut to kChaseSteps, so the scan stays inside steps.
    const int used = chases[c].stepCount > kChaseSteps ? kChaseSteps : chases[c].stepCount;
    for (int s = 0; s < used; ++s) {
      if (chases[c].steps[s] == slot) return c;
    }
  }
  return -1;
}

}  // namespace dimoria::data
