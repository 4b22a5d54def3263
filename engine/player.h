// One of the 16 players: a scene layer that cross-fades between looks, a
// chase layer that steps through a chase, and the fields of the cue run.
// The record is packed; never bind a reference to one of its fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/record_store.h"
#include "data/records.h"

namespace dimoria::engine {

constexpr int kPlayers = data::kPrograms;

#pragma pack(push, 1)
struct Player {
  std::int16_t sceneSlots[3];
  std::uint16_t fadeTotal;
  std::uint16_t fadeRemaining;
  char fadeCurve;
  std::int16_t fromWeight;
  std::int16_t toWeight;
  std::int16_t chase;
  std::int16_t step;
  std::int16_t stepCount;
  std::int16_t stepping;
  std::uint16_t stepTotal;
  std::uint16_t stepRemaining;
  std::uint16_t crossTotal;
  std::uint16_t crossRemaining;
  char stepCurve;
  std::int16_t crossFromWeight;
  std::int16_t crossToWeight;
  std::uint16_t chaseFadeTotal;
  std::uint16_t chaseFadeRemaining;
  char chaseFadeCurve;
  std::int16_t master;
  std::int16_t currentLine;
  std::int16_t nextLine;
  std::int16_t topLine;
  std::int16_t endLine;
  std::int16_t lineCount;
  std::int16_t mode;
  std::int16_t busy;
  std::int16_t paused;
  std::int16_t clockRunning;
  std::uint32_t tickCount;
  std::uint32_t showTime;
  std::uint32_t baseTime;
  data::Level sceneFrom[data::kControlChannels];
  data::Level sceneTarget[data::kControlChannels];
  data::Level sceneCurrent[data::kControlChannels];
  data::Level chaseFrom[data::kControlChannels];
  data::Level chaseNext[data::kControlChannels];
  data::Level chaseCurrent[data::kControlChannels];
};
#pragma pack(pop)
static_assert(sizeof(Player) == 1873);
static_assert(offsetof(Player, fadeCurve) == 10);
static_assert(offsetof(Player, chase) == 15);
static_assert(offsetof(Player, stepCurve) == 31);
static_assert(offsetof(Player, master) == 41);
static_assert(offsetof(Player, busy) == 55);
static_assert(offsetof(Player, tickCount) == 61);
static_assert(offsetof(Player, baseTime) == 69);
static_assert(offsetof(Player, sceneFrom) == 73);
static_assert(offsetof(Player, chaseCurrent) == 1573);

// Every field as a new player has it (busy is 1 while this runs).
void constructPlayer(Player& p);

// Blackout of one player: both layers idle and dark. The curve letters and
// the cue-run fields keep their values.
void resetLayers(Player& p);

// clockRunning is cleared before tickCount is zeroed, so the tick never adds
// to a half-reset count.
void startClock(Player& p);
void stopClock(Player& p);

// What the tick does to one player's layers. `mix` receives the layer's
// levels highest-takes-precedence (300 entries).
struct LayerContext {
  const data::ChannelAttributes& attributes;
  const data::Chase* chases;       // kChases entries
  const data::RecordStore& store;  // scenes for chase steps
};
void sceneLayerStep(Player& p, const LayerContext& ctx, data::Level* mix);
void chaseLayerStep(Player& p, const LayerContext& ctx, data::Level* mix);

// The steps a chase record plays: its step count, at most 50.
int playedSteps(const data::Chase& chase);

}  // namespace dimoria::engine
