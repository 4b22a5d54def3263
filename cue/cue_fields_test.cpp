#include "cue/cue_fields.h"

#include <gtest/gtest.h>

namespace dimoria::cue {
namespace {

TEST(CueFields, CountsAndPlaces) {
  EXPECT_EQ(fieldCount(2), 12);
  EXPECT_EQ(fieldPlace(2, 11).column, -1);
}

}  // namespace
}  // namespace dimoria::cue
