/*
 * Sends encoded messages through forEachOscMessage into runMessage, so the codec and the command
 * rules are tested together. The parsed helper turns the outcome into a short text, which lets one
 * table hold accepted and refused messages side by side. A separate test cuts the argument bytes
 * short, which the encoder cannot produce by itself.
 */
#include "platform/protocols/run_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dimoria::platform {
namespace {

// The message of one encoded datagram: "" when refused, else kind, program
// and value as text.
std::string parsed(const std::string& address, const std::string& types,
                   const std::vector<double>& values = {}) {
  const auto bytes = encodeOscMessage(address, types, values);
  // Stays "?" if the callback never runs, which matches no expected text and so cannot pass for a
  // refusal.
  std::string out = "?";
  // The 0 demands a well-formed packet, so an empty result comes from runMessage and not from the
  // codec.
  EXPECT_EQ(
      forEachOscMessage(bytes.data(), bytes.size(),
                        [&](const OscMessage& m) {
                          const auto r = runMessage(m);
                          if (!r) {
                            out = "";
                            return;
                          }
                          // Indexed by the enum value, so the order must follow RunMessage::Kind.
                          const char* kinds[] = {"go", "back", "goto", "master"};
                          out = std::string(kinds[r->kind]);
                          // Appended piece by piece: GCC 12 at -O3 warns
                          // (-Wrestrict) on " " + std::string.
                          out += ' ';
                          if (r->kind == RunMessage::Master) {
                            // Printed as a rounded percentage, so the comparison does not depend
                            // on how a float is written: 0.5 becomes 50.
                            out += std::to_string(static_cast<int>(std::lround(r->master * 100)));
                          } else {
                            out += std::to_string(r->program);
                          }
                          if (r->kind == RunMessage::GoTo) {
                            out += ' ';
                            out += std::to_string(r->cueTenths);
                          }
                        }),
      0);
  return out;
}

TEST(RunMessage, GoBackGotoAndMaster) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* address;
    const char* types;
    std::vector<double> values;
    const char* expected;
  };
  // Expected programs are zero-based and cues are in tenths, so program 2 with cue 5.5 reads "goto
  // 1 55". The accepted rows touch the limits, programs 1 and 16 and cue 6553.5; the refused ones
  // lie just beyond, such as 17 and 6554, which would be 65540 tenths.
  const Case cases[] = {
      {"/dimoria/go", "i", {1}, "go 0"},
      {"/dimoria/go", "i", {16}, "go 15"},
      {"/dimoria/go", "f", {3.0}, "go 2"},
      {"/dimoria/back", "i", {4}, "back 3"},
      {"/dimoria/goto", "ii", {2, 5}, "goto 1 50"},
      {"/dimoria/goto", "if", {2, 5.5}, "goto 1 55"},
      {"/dimoria/goto", "if", {2, 0.7}, "goto 1 7"},  // the float 0.7 is 0.6999...
      {"/dimoria/goto", "ff", {2, 6553.5}, "goto 1 65535"},
      {"/dimoria/master", "f", {0.5}, "master 50"},
      {"/dimoria/master", "f", {0.0}, "master 0"},
      {"/dimoria/master", "i", {1}, "master 100"},
      // Refused: programs out of range or not whole, wrong counts and types.
      {"/dimoria/go", "i", {0}, ""},
      {"/dimoria/go", "i", {17}, ""},
      {"/dimoria/go", "i", {-1}, ""},
      {"/dimoria/go", "f", {2.5}, ""},
      {"/dimoria/go", "f", {nan}, ""},
      {"/dimoria/go", "f", {inf}, ""},
      {"/dimoria/go", "", {}, ""},
      {"/dimoria/go", "ii", {1, 1}, ""},
      {"/dimoria/go", "T", {}, ""},
      {"/dimoria/goto", "i", {1}, ""},
      {"/dimoria/goto", "ii", {1, 0}, ""},
      {"/dimoria/goto", "ii", {1, 6554}, ""},
      {"/dimoria/goto", "if", {1, nan}, ""},
      {"/dimoria/goto", "iT", {1}, ""},
      {"/dimoria/master", "f", {1.5}, ""},
      {"/dimoria/master", "f", {-0.1}, ""},
      {"/dimoria/master", "f", {nan}, ""},
      {"/dimoria/master", "i", {2}, ""},
      {"/dimoria/master", "ff", {0.5, 0.5}, ""},
      {"/dimoria/Go", "i", {1}, ""},
      {"/dimoria/go/1", "i", {1}, ""},
      {"/dimoria/contact/1", "i", {1}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed(c.address, c.types, c.values), c.expected) << c.address << " " << c.types;
  }
}

TEST(RunMessage, ArgumentsCutShortAreRefused) {
  auto bytes = encodeOscMessage("/dimoria/goto", "ii", {1, 5});
  // Leaves 24 of 28 bytes, still a multiple of 4, so the codec accepts the message. Its tags
  // promise two integers but 4 bytes are there, and oscNumber refuses index 1.
  bytes.resize(bytes.size() - 4);  // the cue's four bytes are missing
  int seen = 0;
  forEachOscMessage(bytes.data(), bytes.size(), [&](const OscMessage& m) {
    ++seen;
    EXPECT_FALSE(runMessage(m));
  });
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace dimoria::platform
