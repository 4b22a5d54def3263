/*
 * Compares the JSON text of small hand-made frames with literal fragments, so key order and
 * punctuation are pinned as well as values. Each test changes a few fields of a default frame and
 * looks at the start, the end or a telling piece in the middle. Control bytes are tested
 * separately by scanning the whole output.
 */
#include "platform/web/web_frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text/sjis.h"

namespace dimoria::platform {
namespace {

// Writes one byte to each cell from column x of row y, so a double-byte character takes two cells
// with the same attribute. Nothing stops at the row's end: longer text runs on into the next row.
void put(WebFrame& f, int x, int y, const std::string& bytes, std::uint8_t attr) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    f.cells[static_cast<std::size_t>(y * kColumns + x) + i] = {static_cast<std::uint8_t>(bytes[i]),
                                                               attr};
  }
}

TEST(WebFrameJson, RowsAreRunsWithTheTerminalsGlyphs) {
  WebFrame f;
  put(f, 0, 0, "AB", 0x1E);
  put(f, 2, 0, sjis("編"), 0x1E);  // a double-byte character: a run of two cells
  put(f, 4, 0, "\x14\"\\", 0x07);  // the full block, a quote and a backslash
  const std::string json = webFrameJson(f);
  // rfind with position 0 can match only at the very start, so this is a prefix test. Attribute
  // 0x1E appears as 30. The last run is expected to span 76 cells, from column 4 to the end of the
  // 80-column row, since the untouched cells share attribute 7.
  EXPECT_EQ(json.rfind("{\"hold\":false,\"fault\":null,\"levels\":\"percent\","
                       "\"screen\":[[[0,2,30,\"AB\"],[2,2,30,\"編\"],"
                       "[4,76,7,\"█\\\"\\\\ ",
                       0),
            0u)
      << json.substr(0, 120);
}

TEST(WebFrameJson, LevelsPlayersAndHold) {
  WebFrame f;
  f.hold = true;
  f.dmx[0] = 255;
  // The last slot of each array is set, so the fragments below can tie it to the closing bracket
  // and the next key, which also proves the array's length has not been cut.
  f.dmx[511] = 7;
  f.control[299] = 128;
  f.players[2] = {1, 123, "  12.5"};
  const std::string json = webFrameJson(f);
  EXPECT_EQ(json.rfind("{\"hold\":true,\"fault\":null,\"levels\":\"percent\",", 0), 0u);
  f.outputFault = true;
  f.percent = false;
  EXPECT_EQ(webFrameJson(f).rfind("{\"hold\":true,\"fault\":\"DMX output reaches nobody: every "
                                  "send fails\",\"levels\":\"steps\",",
                                  0),
            0u);
  EXPECT_NE(json.find("\"dmx\":[255,0,"), std::string::npos);
  EXPECT_NE(json.find(",7],\"control\":["), std::string::npos);
  // Two default players come before the third, which shows that list position is the player's
  // index. The spaces in front of the cue must survive.
  EXPECT_NE(json.find(",128],\"players\":[[0,0,\"\"],[0,0,\"\"],[1,123,\"  12.5\"],"),
            std::string::npos);
  EXPECT_EQ(json.back(), '}');
  f.master = 50;
  const std::string half = webFrameJson(f);
  // The expected ending is 14 characters long, so this compares exactly the tail of the object.
  EXPECT_EQ(half.substr(half.size() - 14), "],\"master\":50}");
}

// Fills the first 32 cells with the codes 0 to 31 and requires that none of them turns up as a raw
// byte anywhere in the JSON, where it would make the text invalid.
TEST(WebFrameJson, ControlBytesNeverReachTheTextRaw) {
  WebFrame f;
  for (int i = 0; i < 32; ++i)
    f.cells[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 7};
  const std::string json = webFrameJson(f);
  for (const char c : json) EXPECT_GE(static_cast<unsigned char>(c), 0x20u);
}

}  // namespace
}  // namespace dimoria::platform
