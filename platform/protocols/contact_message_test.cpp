/*
 * Checks the path parser on its own with a table, then whole messages by encoding them, decoding
 * the bytes and passing the result on. Messages thus go through the OSC codec rather than being
 * built by hand, so a change in the codec can fail these tests too.
 */
#include "platform/protocols/contact_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace dimoria::platform {
namespace {

TEST(OscContactPath, NamesContacts1To32) {
  struct Case {
    const char* path;
    int input;
  };
  // The refused paths cover the number's range, a leading zero, signs, trailing text, a missing
  // number, a wrong prefix and letter case.
  const Case cases[] = {
      {"/dimoria/contact/1", 0},   {"/dimoria/contact/5", 4},
      {"/dimoria/contact/32", 31}, {"/dimoria/contact/0", -1},
      {"/dimoria/contact/33", -1}, {"/dimoria/contact/05", -1},
      {"/dimoria/contact/-1", -1}, {"/dimoria/contact/+5", -1},
      {"/dimoria/contact/5/", -1}, {"/dimoria/contact/5x", -1},
      {"/dimoria/contact/", -1},   {"/dimoria/contact/100", -1},
      {"/dimoria/contacts/5", -1}, {"/DIMORIA/contact/5", -1},
      {"dimoria/contact/5", -1},   {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(parseContactPath(c.path), c.input) << c.path;
}

// The result of one encoded message: -1 ignored, 0 open, 1 closed.
int contactState(const std::string& address, const std::string& types,
                 const std::vector<double>& values = {}) {
  const auto bytes = encodeOscMessage(address, types, values);
  // -2 stays in place if the callback never runs, which keeps a message that was not decoded apart
  // from one that was ignored (-1).
  int state = -2;
  EXPECT_EQ(forEachOscMessage(bytes.data(), bytes.size(),
                              [&](const OscMessage& m) {
                                auto contact = contactMessage(m);
                                state = contact ? int{contact->closed} : -1;
                                if (contact) {
                                  // Contact 7 in the path is index 6, so callers that expect a
                                  // contact must use that path.
                                  EXPECT_EQ(contact->input, 6);
                                }
                              }),
            0);
  return state;
}

TEST(OscContactMessage, TakesOneIntegerFloatOrBoolean) {
  const struct {
    const char* types;
    std::vector<double> values;
    int state;
  } cases[] = {
      {"i", {1}, 1},    {"i", {0}, 0},     {"i", {2}, -1},     {"i", {-1}, -1},
      {"f", {1.0}, 1},  {"f", {0.5}, 1},   {"f", {0.49}, 0},   {"f", {0.0}, 0},
      {"f", {-1.0}, 0}, {"f", {127.0}, 1}, {"f", {NAN}, -1},   {"f", {INFINITY}, -1},
      {"T", {}, 1},     {"F", {}, 0},      {"ii", {1, 1}, -1}, {"fi", {1, 1}, -1},
      {"TF", {}, -1},   {"", {}, -1},      {"s", {}, -1},      {"N", {}, -1},
  };
  // Integers other than 0 and 1 are refused, while finite floats are just compared with 0.5: -1.0
  // opens and 127.0 closes.
  for (const auto& c : cases)
    EXPECT_EQ(contactState("/dimoria/contact/7", c.types, c.values), c.state) << c.types;
  EXPECT_EQ(contactState("/dimoria/contact/40", "i", {1}), -1);
}

}  // namespace
}  // namespace dimoria::platform
