/*
 * Turns raw contact bits into triggers with a signed counter per contact, which climbs while the
 * contact is active and goes negative after a trigger, so a held contact fires once.
 */
#include "engine/contact_scan.h"

#include "engine/engine.h"

namespace dimoria::engine {

void resetContactCounters(Engine& engine) {
  // At -2 a contact must first be inactive for two scans before it can count.
  for (int i = 0; i < data::kContacts; ++i) engine.contactCounter[i] = i < 8 ? -2 : 0;
}

void scanContacts(Engine& engine) {
  if (engine.triggersArmed.load() != 1 || engine.optionK) return;
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  if (engine.contacts != nullptr) engine.contacts->readContacts(bytes);
  const bool low = engine.show.settings.contactSensitivity != 0;
  const int limit = low ? 14 : 2;
  for (int i = 0; i < data::kContacts; ++i) {
    std::int16_t& counter = engine.contactCounter[i];
    const bool active = ((bytes[i / 8] >> (i % 8)) & 1) != 0;
    if (active) {
      if (counter == 0) {
        counter = 1;
      } else if (counter > 0) {
        counter = static_cast<std::int16_t>(counter + 1);
        // With limit 2 the counter runs 1, 2, 3 and the third active scan triggers; with 14 it is
        // the fifteenth.
        if (counter > limit) {
          engine.show.contacts[i].triggerState = 2;
          counter = static_cast<std::int16_t>(-limit);
        }
      }
    } else if (counter < 0) {
      counter = static_cast<std::int16_t>(counter + 1);
    } else {
      counter = 0;
    }
  }
}

}  // namespace dimoria::engine
