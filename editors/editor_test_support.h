// Helpers for the editors' screen tests: scene records read back.
#pragma once

#include <cstdint>
#include <cstring>

#include "control/screen_harness.h"
#include "platform/text/sjis.h"

namespace dimoria::editors {

// The scene record in `slot` as the store holds it.
inline data::Scene sceneIn(control::ScreenHarness& h, int slot) {
  data::Scene record{};
  h.show->store.getSceneRecord(slot, &record);
  return record;
}

}  // namespace dimoria::editors
