/*
 * Checks the tables against fixed numbers and their mirror rule, then the weights, the fraction
 * and the rounding, and last whole fades. The fades run through the player's own scene step, so
 * the expected levels also pin down the order of countdown and lookup: tick 1 of 100 is computed
 * with 99 ticks left.
 */
#include "engine/curves.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/show.h"
#include "engine/player.h"

namespace dimoria::engine {
namespace {

TEST(Curves, SampleValues) {
  struct Row {
    int i, slow, fast, s;
  };
  const Row rows[] = {{0, 0, 0, 0},         {1, 1, 3, 0},         {25, 11, 70, 5},
                      {51, 22, 114, 24},    {64, 29, 130, 37},    {128, 67, 189, 128},
                      {191, 125, 226, 217}, {230, 185, 244, 249}, {254, 252, 254, 254},
                      {255, 255, 255, 255}};
  const CurveTables& t = curves();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.i);
    EXPECT_EQ(t.slow[row.i], row.slow);
    EXPECT_EQ(t.fast[row.i], row.fast);
    EXPECT_EQ(t.s[row.i], row.s);
  }
}

TEST(Curves, TablesRiseAndMirror) {
  const CurveTables& t = curves();
  for (int i = 1; i < 256; ++i) {
    // Neighbours may be equal, since truncation makes s[0] and s[1] both 0.
    EXPECT_GE(t.slow[i], t.slow[i - 1]);
    EXPECT_GE(t.fast[i], t.fast[i - 1]);
    EXPECT_GE(t.s[i], t.s[i - 1]);
  }
  // slow is fast turned end for end: fast[191] is 226, so slow[64] is 255 - 226 = 29.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t.slow[i], 255 - t.fast[255 - i]) << i;
}

TEST(Curves, WeightsByLetter) {
  const CurveTables& t = curves();
  for (int r : {0, 1, 64, 128, 200, 255}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(fromWeight('N', r), r);
    EXPECT_EQ(toWeight('N', r), 255 - r);
    EXPECT_EQ(fromWeight('A', r), t.slow[r]);
    EXPECT_EQ(toWeight('A', r), 255 - t.slow[r]);
    EXPECT_EQ(fromWeight('C', r), t.fast[r]);
    EXPECT_EQ(toWeight('C', r), 255 - t.fast[r]);
    EXPECT_EQ(fromWeight('S', r), t.s[r]);
    EXPECT_EQ(toWeight('S', r), 255 - t.s[r]);
    EXPECT_EQ(fromWeight('O', r), t.fast[r]);
    EXPECT_EQ(toWeight('O', r), 255 - t.slow[r]);
    for (char cut : {'X', '\0', 'n'}) {
      EXPECT_EQ(fromWeight(cut, r), 0);
      EXPECT_EQ(toWeight(cut, r), 255);
    }
  }
  // Out-of-range fractions are clamped, never read outside the tables.
  EXPECT_EQ(fromWeight('A', 999), 255);
  EXPECT_EQ(fromWeight('A', -5), 0);
}

TEST(Curves, RemainingFractionAndRounding) {
  EXPECT_EQ(remainingFraction(0, 0), 0);
  EXPECT_EQ(remainingFraction(0, 7), 0);
  EXPECT_EQ(remainingFraction(100, 100), 255);
  EXPECT_EQ(remainingFraction(100, 50), 127);
  EXPECT_EQ(remainingFraction(65535, 65535), 255);
  EXPECT_EQ(remainingFraction(10, 20), 255);
  // The 255 added before the shift keeps a full weight exact: 255 * 200 = 51000 alone would give
  // 199, with it the result is 200.
  EXPECT_EQ(crossLevel(0, 255, 17, 200), 200);
  EXPECT_EQ(crossLevel(255, 0, 17, 200), 17);
  EXPECT_EQ(crossLevel(255, 255, 255, 255), 255);  // capped
}

// Runs a scene fade of `total` ticks from level a to level b on one channel
// through the player's scene-layer step and gives the level after each tick.
std::vector<int> fade(char curve, int a, int b, int total) {
  // One show serves every call, but the player is built anew, so no fade state carries over from
  // one curve to the next.
  static data::Show show;
  Player p;
  constructPlayer(p);
  p.sceneFrom[0] = static_cast<data::Level>(a);
  p.sceneTarget[0] = static_cast<data::Level>(b);
  p.fadeTotal = static_cast<std::uint16_t>(total);
  p.fadeRemaining = static_cast<std::uint16_t>(total);
  p.fadeCurve = curve;
  const LayerContext ctx{show.attributes, show.chases, show.store};
  // The filler at index 0 lets levels[t] be the level after tick t. The loop runs one tick past
  // the fade, which shows the target being held and gives a fade of 0 ticks one level.
  std::vector<int> levels{-1};
  for (int t = 1; t <= total + 1; ++t) {
    data::Level mix[data::kControlChannels] = {};
    sceneLayerStep(p, ctx, mix);
    levels.push_back(p.sceneCurrent[0]);
  }
  return levels;
}

TEST(Curves, FadeTableUpward) {
  struct Row {
    char curve;
    int at[8];
  };
  const int ticks[8] = {1, 10, 25, 50, 75, 90, 99, 100};
  // From level 0 only the incoming weight counts, and O shares it with A, so those rows are equal.
  // N at tick 50 has r = 127 and weight 128: (128 * 255 + 255) >> 8 is 128.
  const Row rows[] = {{'N', {3, 26, 64, 128, 192, 230, 253, 255}},
                      {'A', {11, 72, 130, 189, 227, 244, 254, 255}},
                      {'C', {2, 11, 29, 67, 126, 185, 248, 255}},
                      {'S', {1, 7, 38, 129, 219, 250, 255, 255}},
                      {'O', {11, 72, 130, 189, 227, 244, 254, 255}}};
  for (const Row& row : rows) {
    const std::vector<int> levels = fade(row.curve, 0, 255, 100);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(levels[ticks[k]], row.at[k]) << row.curve << " t=" << ticks[k];
    }
    EXPECT_EQ(levels[101], 255) << row.curve << " holds its target";
  }
}

TEST(Curves, FadeTableDownward) {
  struct Row {
    char curve;
    int at[8];
  };
  const int ticks[8] = {1, 10, 25, 50, 75, 90, 99, 100};
  const Row rows[] = {{'N', {252, 229, 191, 127, 63, 25, 2, 0}},
                      {'A', {244, 183, 125, 66, 28, 11, 1, 0}},
                      {'O', {253, 244, 226, 188, 129, 70, 7, 0}}};
  for (const Row& row : rows) {
    const std::vector<int> levels = fade(row.curve, 255, 0, 100);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(levels[ticks[k]], row.at[k]) << row.curve << " t=" << ticks[k];
    }
  }
}

TEST(Curves, OverlapCurveRaisesSharedChannels) {
  const std::vector<int> o = fade('O', 200, 200, 100);
  // r is 127 and the weights are 188 and 189: (377 * 200 + 255) >> 8 is 295, capped at 255.
  EXPECT_EQ(o[50], 255);
  EXPECT_EQ(o[100], 200);
  for (char curve : {'N', 'A', 'C', 'S'}) {
    const std::vector<int> v = fade(curve, 200, 200, 100);
    for (int t = 1; t <= 100; ++t) EXPECT_EQ(v[t], 200) << curve << t;
  }
}

TEST(Curves, ZeroTimeAndUnknownLettersCut) {
  EXPECT_EQ(fade('N', 10, 240, 0)[1], 240);
  for (char cut : {'X', '\0'}) {
    const std::vector<int> v = fade(cut, 10, 240, 50);
    EXPECT_EQ(v[1], 240) << int{cut};
  }
}

}  // namespace
}  // namespace dimoria::engine
