// The interface board as the program relies on it: the probe, the
// handshake byte and the send flavour.
#pragma once

#include <cstdint>

namespace dimoria::engine {

class Engine;

// True when the 8 signature bytes (a NUL ends the text earlier) are one the
// probe accepts: "KRBZNE" only, or with switch K also "WTQZNE", "WTQZNEb",
// "DMXZNEX" and "DMXADZNE".
bool acceptedSignature(const char signature[8], bool optionK);

// Opens the board's transport, reads its signature and the handshake byte
// and sets boardPresent; 1 when the board answers, else 0. No board (null)
// or a transport that cannot be opened does not answer.
int probeBoard(Engine& engine);

// The handshake byte; 0 without a board.
std::uint8_t readHandshake(Engine& engine);

// Writes the low byte of the send flavour, then reads the handshake. Does
// nothing without a board.
void setSendFlavour(Engine& engine, int value);

}  // namespace dimoria::engine
