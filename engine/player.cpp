/*
 * Advances a player's two layers by one tick and raises the caller's mix to their levels. Each
 * layer counts its timers down first, turns what remains into a pair of curve weights, and blends
 * a from-look into a to-look channel by channel. Since levels are only ever raised, the order of
 * layers and players does not matter, but the mix must start the tick without old levels. The
 * remaining functions set a player's starting state and run its clock.
 */
#include "engine/player.h"

#include <cstring>

#include "engine/curves.h"

namespace dimoria::engine {
namespace {

bool isCut(const data::ChannelAttributes& attributes, int channel) {
  // Values other than 0 and 1 are never written; they cross-fade.
  return attributes.attribute[channel] == 1;
}

}  // namespace

void constructPlayer(Player& p) {
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  // Must follow the memset, which would wipe it.
  p.busy = 1;
  // -1 marks an empty slot, and likewise no chase or line below; 0 would not do, since chase 0 is
  // a valid one.
  for (int k = 0; k < 3; ++k) p.sceneSlots[k] = -1;
  p.fadeCurve = 'N';
  p.chase = -1;
  p.stepCurve = 'N';
  p.chaseFadeCurve = 'N';
  p.currentLine = -1;
  p.nextLine = -1;
  p.busy = 0;
}

void resetLayers(Player& p) {
  p.busy = 1;
  for (int k = 0; k < 3; ++k) p.sceneSlots[k] = -1;
  p.fadeTotal = 0;
  p.fadeRemaining = 0;
  p.fromWeight = 0;
  p.toWeight = 0;
  std::memset(p.sceneFrom, 0, sizeof p.sceneFrom);
  std::memset(p.sceneTarget, 0, sizeof p.sceneTarget);
  std::memset(p.sceneCurrent, 0, sizeof p.sceneCurrent);
  p.chase = -1;
  p.step = 0;
  p.stepCount = 0;
  p.stepping = 0;
  p.stepTotal = 0;
  p.stepRemaining = 0;
  p.crossTotal = 0;
  p.crossRemaining = 0;
  p.crossFromWeight = 0;
  p.crossToWeight = 0;
  p.chaseFadeTotal = 0;
  p.chaseFadeRemaining = 0;
  p.master = 0;
  std::memset(p.chaseFrom, 0, sizeof p.chaseFrom);
  std::memset(p.chaseNext, 0, sizeof p.chaseNext);
  std::memset(p.chaseCurrent, 0, sizeof p.chaseCurrent);
  p.busy = 0;
}

void startClock(Player& p) {
  p.clockRunning = 0;
  p.tickCount = 0;
  p.clockRunning = 1;
}

void stopClock(Player& p) { p.clockRunning = 0; }

// Caps only the upper end: a zero or negative count passes through, and chaseLayerStep treats it
// as idle.
int playedSteps(const data::Chase& chase) {
  return chase.stepCount > data::kChaseSteps ? data::kChaseSteps : chase.stepCount;
}

void sceneLayerStep(Player& p, const LayerContext& ctx, data::Level* mix) {
  // The check for 0 keeps the unsigned counter from wrapping to 65535. Counting precedes the
  // weights, so a fade of 4 ticks is already at 3 remaining in its first step.
  if (p.fadeRemaining != 0) p.fadeRemaining = static_cast<std::uint16_t>(p.fadeRemaining - 1);
  const int r = remainingFraction(p.fadeTotal, p.fadeRemaining);
  const int fw = fromWeight(p.fadeCurve, r);
  const int tw = toWeight(p.fadeCurve, r);
  p.fromWeight = static_cast<std::int16_t>(fw);
  p.toWeight = static_cast<std::int16_t>(tw);
  for (int j = 0; j < data::kControlChannels; ++j) {
    // A cut channel shows its target from the first tick, whatever the weights say.
    const data::Level v = isCut(ctx.attributes, j)
                              ? p.sceneTarget[j]
                              : crossLevel(fw, tw, p.sceneFrom[j], p.sceneTarget[j]);
    p.sceneCurrent[j] = v;
    if (v > mix[j]) mix[j] = v;
  }
}

void chaseLayerStep(Player& p, const LayerContext& ctx, data::Level* mix) {
  // The chase number and step count come from show data: out of range, the
  // layer is idle.
  if (p.chase < 0 || p.chase >= data::kChases || p.stepCount < 1) return;
  const data::Chase& chase = ctx.chases[p.chase];
  // Capped again because stepCount sets the range of the index into chase.steps.
  const int stepCount = p.stepCount > data::kChaseSteps ? data::kChaseSteps : p.stepCount;

  if (p.chaseFadeRemaining != 0)
    p.chaseFadeRemaining = static_cast<std::uint16_t>(p.chaseFadeRemaining - 1);
  if (p.crossRemaining != 0) p.crossRemaining = static_cast<std::uint16_t>(p.crossRemaining - 1);
  if (p.stepRemaining != 0) {
    p.stepRemaining = static_cast<std::uint16_t>(p.stepRemaining - 1);
    if (p.stepRemaining == 0) {
      const int current = p.step < 0 ? 0 : p.step;
      // Wraps to the first step: with 3 steps, step 2 is followed by 0. A negative step counts as
      // 0, so it moves on to 1.
      const int next = (current + 1) % stepCount;
      p.step = static_cast<std::int16_t>(next);
      const int s = chase.steps[next];
      const data::Scene* scene = ctx.store.sceneInTick(s);
      if (scene != nullptr) {
        // Reloaded only when the scene exists. Otherwise stepRemaining stays 0 and this block is
        // not entered again, although step has already moved on.
        p.stepRemaining = p.stepTotal;
        p.crossRemaining = p.crossTotal;
        std::memcpy(p.chaseFrom, p.chaseCurrent, sizeof p.chaseFrom);
        std::memcpy(p.chaseNext, scene->levels, sizeof p.chaseNext);
      }
      // Otherwise the chase stops stepping and holds; its fades still run.
    }
  }

  // Taken after the step change, so a new cross-fade starts with its full crossTotal remaining in
  // this same tick.
  const int r = remainingFraction(p.crossTotal, p.crossRemaining);
  const int cfw = fromWeight(p.stepCurve, r);
  const int ctw = toWeight(p.stepCurve, r);
  p.crossFromWeight = static_cast<std::int16_t>(cfw);
  p.crossToWeight = static_cast<std::int16_t>(ctw);

  const int q = remainingFraction(p.chaseFadeTotal, p.chaseFadeRemaining);
  // Any other value of stepping leaves master as it was.
  if (p.stepping == 0) {
    p.master = static_cast<std::int16_t>(fromWeight(p.chaseFadeCurve, q));
  } else if (p.stepping == 1) {
    p.master = static_cast<std::int16_t>(toWeight(p.chaseFadeCurve, q));
  }
  // Clamped so that the product below fits a level.
  const std::int32_t master = p.master < 0 ? 0 : (p.master > 255 ? 255 : p.master);

  for (int j = 0; j < data::kControlChannels; ++j) {
    data::Level v;
    // Cut channels skip the master as well as the cross-fade.
    if (isCut(ctx.attributes, j)) {
      v = p.chaseNext[j];
    } else {
      const std::int32_t x = crossLevel(cfw, ctw, p.chaseFrom[j], p.chaseNext[j]);
      // Adding 255 before the shift keeps both ends exact: master 255 returns x unchanged (255
      // gives 65280 >> 8 = 255), and master 0 gives 0.
      v = static_cast<data::Level>((master * x + 255) >> 8);
    }
    p.chaseCurrent[j] = v;
    if (v > mix[j]) mix[j] = v;
  }

  // Done after the mix, so the last tick of the fade-out still counts; from the next tick the
  // check at the top returns early.
  if (p.stepping == 0 && p.chaseFadeRemaining == 0) p.chase = -1;
}

}  // namespace dimoria::engine
