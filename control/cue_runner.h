// Cue execution: each program n runs on player n. The run screens call
// advance() once per pass of their loop; it fires every line whose start
// time the player's show clock has reached. Also the operations that put
// scene fades, chases and levels onto a player, and the run state.
//
// All of this runs in the foreground. Writes to a player hold the engine
// mutex; the store lock and `busy` are kept around them as the tick's own
// switches. The record store takes the mutex itself, so no store call is
// made while it is held.
#pragma once

#include <atomic>
#include <cstdint>

#include "control/equipment_cues.h"
#include "data/records.h"
#include "engine/engine.h"

namespace dimoria::control {

// Run state of a player, with the values the screens and files use.
enum RunState : int {
  StateReady = 0,
  StateRun = 1,
  StatePause = 2,
  StateEnd = 3,
  StateOver = 4,
};

class CueRunner {
 public:
  explicit CueRunner(engine::Engine& engine, EquipmentCues* equipment = nullptr);

  // Outside-equipment cues go here; null = they do nothing.
  void setEquipment(EquipmentCues* equipment) { equipment_ = equipment; }

  // Every operation takes the player (= program) number p; one outside 0 to
  // 15 does nothing (runState and advance then give Ready).
  void startRun(int p);
  void pauseRun(int p);
  void resumeRun(int p);
  void stopCues(int p);
  void stopAllCues();

  // Called run: the program's clock stands still and only GO
  // (control/called_run.h) fires its lines; startRun, resumeRun and the
  // scheduler step never start its clock. Switched on, the clock stops
  // where it stands; switched off, a program with a line to fire
  // continues on its clock from there.
  void setCalled(int p, bool called);
  bool called(int p) const;

  bool isDue(int p, std::uint32_t time, int line);
  int lineAfter(int p, int line);
  // One scheduler step; the run state after it.
  int advance(int p);
  // Fires nextLine and every line after it that is due at `time`, in line
  // order (the scheduler step's firing); the number of lines fired.
  int fireDueLines(int p, std::uint32_t time);
  // Carries out line `line` of half 0 of the cue-line buffer on player p.
  void fireLine(int p, int line);

  // Scene slots outside 0 to 1999 count as none.
  void startSceneFade(int p, int slotA, int slotB, int slotC, std::uint16_t crossTicks, char curve);
  // chase -1 fades the running chase out; a chase number outside 0 to 199
  // or a chase without steps changes nothing.
  void startChase(int p, int chase, std::uint16_t fadeTicks, char fadeCurve,
                  std::uint16_t stepTicks, std::uint16_t crossTicks, char crossCurve);
  // Puts 300 levels on player p's scene layer at once.
  void showLevelsNow(int p, const data::Level* levels);

  int runState(int p);
  // The same, for a caller that holds the engine mutex.
  int runStateLocked(const engine::Player& player) const;
  // The player's clock in tenths of a second.
  std::uint32_t readTenths(int p);

  // Resets every player's layers (cue runs go on) and stops the laser-disc
  // player.
  void blackoutAll();

  engine::Engine& engine() { return engine_; }

 private:
  bool validPlayer(int p) const { return p >= 0 && p < engine::kPlayers; }
  // The start time of line `line` of program p (loaded into half 0).
  std::uint32_t lineStartTime(int p, int line);

  engine::Engine& engine_;
  data::Show& show_;
  EquipmentCues* equipment_;
  // Read by the web view's snapshot too.
  std::atomic<bool> called_[engine::kPlayers] = {};
};

}  // namespace dimoria::control
