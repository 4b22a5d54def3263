/*
 * Finds out whether the board answers and talks to it through the engine's board pointer. The
 * probe and the flavour write hold the show's gate, while readHandshake takes none itself. The
 * probe's result stays in boardPresent.
 */
#include "engine/board_access.h"

#include <cstring>

#include "engine/engine.h"

namespace dimoria::engine {

bool acceptedSignature(const char signature[8], bool optionK) {
  // The ninth byte stays 0, so "DMXADZNE", which fills all eight, still ends as a string.
  char text[9] = {};
  std::memcpy(text, signature, 8);
  if (std::strcmp(text, "KRBZNE") == 0) return true;
  if (!optionK) return false;
  for (const char* s : {"WTQZNE", "WTQZNEb", "DMXZNEX", "DMXADZNE"}) {
    if (std::strcmp(text, s) == 0) return true;
  }
  return false;
}

int probeBoard(Engine& engine) {
  platform::GateHold gate(engine.show.gate);
  // Cleared first, so a null board or a failed open leaves 0.
  engine.boardPresent.store(0);
  if (engine.board == nullptr || !engine.board->open()) return 0;
  char signature[8] = {};
  engine.board->readSignature(signature);
  engine.board->readHandshake();
  const bool ok = acceptedSignature(signature, engine.optionK);
  engine.boardPresent.store(ok ? 1 : 0);
  return ok ? 1 : 0;
}

std::uint8_t readHandshake(Engine& engine) {
  if (engine.board == nullptr) return 0;
  return engine.board->readHandshake();
}

void setSendFlavour(Engine& engine, int value) {
  platform::GateHold gate(engine.show.gate);
  if (engine.board == nullptr) return;
  engine.board->writeSendFlavour(static_cast<std::uint8_t>(value & 0xFF));
  readHandshake(engine);
}

}  // namespace dimoria::engine
