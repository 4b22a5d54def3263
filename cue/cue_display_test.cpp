/*
 * Checks the pieces built for cue lines and state bars without a screen. A fixture holds a show
 * with free scene slots and default cue numbers; the tests fill lines of half 0, build the pieces
 * and compare text, width and colour. piecesText gives underscored blanks as "_", which is why the
 * expected texts hold underscores where a field is padded. Colours are compared as plain numbers,
 * such as 1 for blue and 4 for red.
 */
#include "cue/cue_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/cue_line.h"
#include "platform/text/sjis.h"

namespace dimoria::cue {
namespace {

using ui::piecesText;
using ui::piecesWidth;
using ui::TextPieces;

struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  CueViewState view;
  Fixture() {
    EXPECT_TRUE(show->store.open());
    // With the slots cleared first, a scene number can appear in the output only if the test
    // itself stored it.
    for (int s = 0; s < data::kSceneSlots; ++s) show->store.clearScene(s);
    data::setDefaultCueNumbers(show->cueNumbers, 0);
  }
  data::CueLine& line(int i) { return show->cueBuffer.halves[0].lines[i]; }
  data::CueLine& add(int i, std::int16_t type, std::int32_t start) {
    auto& l = line(i);
    std::memset(&l, 0, sizeof l);
    l.type = type;
    l.startTime = start;
    return l;
  }
  TextPieces draw(int i) { return cueLinePieces(*show, view, 0, i); }
};

// The piece that holds `text`, or null.
const ui::TextPiece* pieceWith(const TextPieces& pieces, const std::string& text) {
  // The result points into the given pieces, so it must not outlive them. A temporary from draw
  // lasts to the end of the full expression, which is enough for a direct ->fg.
  for (const auto& p : pieces) {
    if (p.text.find(text) != std::string::npos) return &p;
  }
  return nullptr;
}

TEST(CueDisplay, EmptyForms) {
  Fixture f;
  const TextPieces none = f.draw(-1);
  // Six columns of number, one blank and 54 of body.
  EXPECT_EQ(piecesWidth(none), 61);
  EXPECT_EQ(piecesText(none).substr(0, 23), "...... .. .. .. . .....");
  const TextPieces beyond = f.draw(500);
  EXPECT_EQ(piecesText(beyond), std::string(72, ' '));
  f.add(0, data::CueEmpty, 0);
  const TextPieces empty = f.draw(0);
  EXPECT_EQ(piecesText(empty).substr(0, 23), "   1.  .. .. .. . .....");
  for (const auto* pieces : {&none, &beyond, &empty}) {
    for (const auto& p : *pieces) EXPECT_EQ(p.fg, 1);
  }
}

TEST(CueDisplay, InvalidTypeShowsAsInvalidData) {
  Fixture f;
  // The values just outside the valid range of 0 to 15, one on each side.
  for (std::int16_t t : {16, -1}) {
    f.add(0, t, 0);
    const TextPieces pieces = f.draw(0);
    EXPECT_EQ(piecesWidth(pieces), 61);
    EXPECT_NE(piecesText(pieces).find(platform::sjis("【不正データ】")), std::string::npos);
    EXPECT_EQ(pieces[0].fg, 12);
  }
}

TEST(CueDisplay, BodyWidthsByType) {
  Fixture f;
  // 6 cue number + 1 + 10 time + 1, then the body.
  const struct {
    std::int16_t type;
    int body;
  } cases[] = {{1, 43}, {2, 41},  {3, 41},  {4, 41}, {5, 41},  {6, 43},  {7, 43}, {8, 43},
               {9, 43}, {10, 43}, {11, 43}, {12, 0}, {13, 43}, {14, 43}, {15, 43}};
  for (const auto& c : cases) {
    auto& l = f.add(0, c.type, 0);
    // -1 in all three slots keeps the store out of the width check; blank numbers take as many
    // columns as real ones.
    if (c.type == data::CueScene) l.body.scene.slotA = l.body.scene.slotB = l.body.scene.slotC = -1;
    // The two chase types cover both forms: chase 4 prints the step and cross times, -1 prints 19
    // blanks. Both must be 41 wide.
    if (c.type == data::CueChase) l.body.chase.chase = 4;
    if (c.type == data::CueChaseFadeOut) l.body.chase.chase = -1;
    if (c.type == data::CueMidi) l.body.midi.status = 0x90;
    EXPECT_EQ(piecesWidth(f.draw(0)), 18 + c.body) << "type " << c.type;
  }
}

TEST(CueDisplay, SceneLineWithFreePartsShowsBlueUnderscores) {
  Fixture f;
  // One hour, two minutes, three seconds and four tenths, in tenths: 37234.
  auto& l = f.add(0, data::CueScene, 36000 + 600 * 2 + 30 + 4);
  // The slots cover the ways to have no number: -1 fails the range check, the other two are looked
  // up and found free. 125 ticks are 2.5 seconds.
  l.body.scene = {125, 'N', -1, 7, 1999, {0, 0}};  // 7 and 1999 are free slots
  const std::string text = piecesText(f.draw(0));
  EXPECT_EQ(text.substr(7, 10), "01:02:03:4");
  EXPECT_NE(text.find("XT:_2.5:N No.____ ____ ____ "), std::string::npos) << text;
}

TEST(CueDisplay, SceneNumbersAndTheCueLineMark) {
  Fixture f;
  std::int16_t number = 42;
  // The 0x01 as first byte of the name is what turns number 42 red further down; "wash" has no
  // such mark and stays white.
  char name[21] = "\x01";
  f.show->store.putScene(3, &number, name, nullptr);
  number = 7;
  char plain[21] = "wash";
  f.show->store.putScene(4, &number, plain, nullptr);
  auto& l = f.add(0, data::CueScene, 0);
  l.body.scene = {0, 'A', 3, 4, -1, {0, 0}};
  const TextPieces pieces = f.draw(0);
  EXPECT_NE(piecesText(pieces).find("No.  42 ___7 ____ "), std::string::npos);
  EXPECT_EQ(pieceWith(pieces, "  42")->fg, 4);
  EXPECT_EQ(pieceWith(pieces, "   7")->fg, 15);
  // Dimmed by the display mode, the marked number dims like the rest.
  f.view.displayMode = kDisplayChases;
  for (const auto& piece : f.draw(0)) EXPECT_EQ(piece.fg, 1) << piece.text;
}

TEST(CueDisplay, ChaseFadeOutShowsUnderscoresAndNothingAfter) {
  Fixture f;
  auto& l = f.add(0, data::CueChaseFadeOut, 0);
  // 50 ticks are 1.0 second. The zero step and cross times must not show, as there is no chase.
  l.body.chase = {50, 'C', -1, 0, 0, 'N', {0}};
  const TextPieces pieces = f.draw(0);
  const std::string text = piecesText(pieces);
  EXPECT_NE(text.find("FT:_1.0:C No.___" + std::string(19, ' ')), std::string::npos) << text;
  // 18 columns up to the body and 41 of body. Bytes equal columns here because half-width katakana
  // take one byte each in Shift-JIS.
  EXPECT_EQ(text.size(), 59u);
}

TEST(CueDisplay, BackwardsTimeIsRedEvenWhenDimmed) {
  Fixture f;
  f.add(0, data::CueBlank, 100);
  f.add(1, data::CueBlank, 50);
  f.view.displayMode = kDisplayScenes;  // blank lines are dimmed
  const TextPieces pieces = f.draw(1);
  EXPECT_EQ(pieceWith(pieces, "00:00:05:0")->fg, 4);
  EXPECT_EQ(pieces[0].fg, 1);  // the cue number is dimmed
  const TextPieces first = f.draw(0);
  // The same dimming without a backwards time gives blue, which shows that the red above comes
  // from the order of times.
  EXPECT_EQ(pieceWith(first, "00:00:10:0")->fg, 1);
}

TEST(CueDisplay, CommentKeepsItsColoursInEveryMode) {
  Fixture f;
  auto& l = f.add(0, data::CueComment, 0);
  std::memcpy(l.body.comment.text, "ABCDEFGHIJK", 11);  // no NUL: read 10 bytes only
  f.view.displayMode = kDisplayScenes;
  const TextPieces pieces = f.draw(0);
  const auto* text = pieceWith(pieces, "ABCDEFGHIJ");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "ABCDEFGHIJ");
  EXPECT_EQ(text->fg, 15);
  EXPECT_EQ(pieceWith(pieces, platform::sjis("ｺﾒﾝﾄ"))->fg, 14);
}

TEST(CueDisplay, SerialAndMidiBodies) {
  Fixture f;
  auto& s = f.add(0, data::CueSerialSend, 0);
  s.body.serial.port = 1;
  // Port 1 prints as 2, and the zeroed message brings up the text for an empty one.
  EXPECT_NE(piecesText(f.draw(0)).find("RS-232 SEND  ADR:2 MES:NULL(00H)"), std::string::npos);
  EXPECT_EQ(pieceWith(f.draw(0), "NULL(00H)")->fg, 13);
  auto& m = f.add(0, data::CueMidi, 0);
  // Channel 9 prints as 10. The 99 in the second data byte must stay hidden for a program change:
  // four blanks follow the first value.
  m.body.midi = {0xC0, 9, 5, 99, {0}};
  EXPECT_NE(piecesText(f.draw(0)).find("MIDI ProgChg Ch.:10 Data:  5    "), std::string::npos);
  m.body.midi.status = 0;
  EXPECT_NE(piecesText(f.draw(0)).find("MIDI _______ Ch.:__ Data:___    "), std::string::npos);
}

TEST(CueDisplay, BlockSelectionSetsTheBackground) {
  Fixture f;
  for (int i = 0; i < 5; ++i) f.add(i, data::CueBlank, i);
  f.view.block = {1, 0, 3, 1};  // selected upwards
  EXPECT_EQ(f.draw(0)[0].bg, -1);
  EXPECT_EQ(f.draw(1)[0].bg, 6);
  EXPECT_EQ(f.draw(3)[0].bg, 6);
  EXPECT_EQ(f.draw(4)[0].bg, -1);
  f.view.block.program = 1;  // another program's selection
  EXPECT_EQ(f.draw(2)[0].bg, -1);
}

// The table walks through the changes of a flag from the line before to this one: off, starting,
// starting again, running on and ending. The last row has a scene cue on a running chase, which
// must not count as a new chase.
TEST(CueDisplay, StateBars) {
  Fixture f;
  const int body = 8;
  using data::CHASE_RUNNING;
  using data::SCENE_UP;
  struct Case {
    std::int16_t type;
    std::uint16_t previous, flags;
    std::string scene, chase;  // the glyph of each bar
  } cases[] = {
      {data::CueBlank, 0, 0, "\x1D", "\x1D"},
      {data::CueScene, 0, SCENE_UP, "\x13", "\x1D"},
      {data::CueScene, SCENE_UP, SCENE_UP, "\x7F", "\x1D"},
      {data::CueBlank, SCENE_UP, SCENE_UP, " ", "\x1D"},
      {data::CueScene, SCENE_UP, 0, "\x18", "\x1D"},
      {data::CueChase, CHASE_RUNNING, CHASE_RUNNING, "\x1D", "\x7F"},
      {data::CueScene, CHASE_RUNNING, CHASE_RUNNING, "\x1D", " "},
  };
  for (const auto& c : cases) {
    auto& l = f.add(0, c.type, 0);
    l.stateFlags = c.flags;
    const TextPieces pieces =
        stateBarPieces(f.show->cueBuffer.halves[0], kDisplayAll, 0, c.previous, body);
    // Pieces 0 and 2 are the separators, 1 and 3 the cells of the scene and chase bars.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1].text, c.scene);
    EXPECT_EQ(pieces[3].text, c.chase);
    if (c.scene == " ") {
      // A bar that runs on is a blank with the bar colour as its background, so the colour is
      // checked in bg and not in fg.
      EXPECT_EQ(pieces[1].bg, 11);  // a solid cell
    }
  }
  // Mode 2 dims the scene bar.
  f.add(0, data::CueScene, 0).stateFlags = SCENE_UP;
  // The chase bar is off here, yet keeps its own colour 12: dimming follows the mode, not the
  // state.
  const TextPieces dimmed = stateBarPieces(f.show->cueBuffer.halves[0], kDisplayChases, 0, 0, body);
  EXPECT_EQ(dimmed[1].fg, 1);
  EXPECT_EQ(dimmed[3].fg, 12);
  f.add(0, data::CueEmpty, 0);
  const TextPieces empty = stateBarPieces(f.show->cueBuffer.halves[0], kDisplayAll, 0, 0, body);
  EXPECT_EQ(piecesText(empty), "    ");
  EXPECT_EQ(empty[0].bg, body);
}

}  // namespace
}  // namespace dimoria::cue
