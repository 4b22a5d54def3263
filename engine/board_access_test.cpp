/*
 * Checks the signature match, the probe, the flavour write and the tick's handshake against a
 * board held in memory. A test sets the fake's signature and whether it opens, hands its address
 * to the engine and runs the code. The fake's handshake count and last flavour then show which
 * calls reached the board.
 */
#include "engine/board_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace dimoria::engine {
namespace {

class FakeBoard : public platform::Board {
 public:
  bool opens = true;
  char signature[8] = {};
  int handshakes = 0;
  // -1 lies outside the byte range, so it means that no flavour has been written.
  int flavour = -1;
  bool open() override { return opens; }
  void close() override {}
  void readSignature(char out[8]) override { std::memcpy(out, signature, 8); }
  std::uint8_t readHandshake() override {
    ++handshakes;
    // Not zero, so it can be told from the 0 that readHandshake returns without a board.
    return 0x5A;
  }
  std::uint8_t readFreshness() override { return 0; }
  void writeFreshness(std::uint8_t) override {}
  void readInputLevels(std::uint8_t out[512]) override { std::memset(out, 0, 512); }
  void zeroInputLevels() override {}
  void writeOutputLevels(const std::uint8_t[512]) override {}
  void writeSendFlavour(std::uint8_t value) override { flavour = value; }
};

void setSignature(FakeBoard& board, const std::string& text) {
  // Zeroed first, so a shorter text leaves no tail of the one before.
  std::memset(board.signature, 0, 8);
  std::memcpy(board.signature, text.data(), text.size() < 8 ? text.size() : 8);
}

TEST(BoardAccess, AcceptedSignatures) {
  struct Row {
    const char* text;
    bool plain;
    bool withK;
  };
  const Row rows[] = {
      {"KRBZNE", true, true},   {"WTQZNE", false, true},   {"WTQZNEb", false, true},
      {"DMXZNEX", false, true}, {"DMXADZNE", false, true},  // eight bytes, no NUL
      {"KRBZN", false, false},  {"KRBZNEX", false, false}, {"", false, false},
      {"krbzne", false, false},
  };
  for (const Row& r : rows) {
    char sig[8] = {};
    // Copied without its NUL, so a text may have at most eight bytes.
    std::memcpy(sig, r.text, std::strlen(r.text));
    EXPECT_EQ(acceptedSignature(sig, false), r.plain) << r.text;
    EXPECT_EQ(acceptedSignature(sig, true), r.withK) << r.text;
  }
}

TEST(BoardAccess, ProbeSetsBoardPresent) {
  auto show = std::make_unique<data::Show>();
  Engine engine(*show);
  EXPECT_EQ(probeBoard(engine), 0);  // no board at all

  FakeBoard board;
  engine.board = &board;
  setSignature(board, "KRBZNE");
  EXPECT_EQ(probeBoard(engine), 1);
  EXPECT_EQ(engine.boardPresent.load(), 1);
  EXPECT_EQ(board.handshakes, 1);

  // The same board is probed again: without switch K the refusal must also take back the 1 of the
  // first probe.
  setSignature(board, "DMXZNEX");
  EXPECT_EQ(probeBoard(engine), 0);
  EXPECT_EQ(engine.boardPresent.load(), 0);
  engine.optionK = true;
  EXPECT_EQ(probeBoard(engine), 1);

  board.opens = false;  // a transport that cannot be opened does not answer
  EXPECT_EQ(probeBoard(engine), 0);
  EXPECT_EQ(engine.boardPresent.load(), 0);
}

TEST(BoardAccess, SendFlavourWritesLowByteThenHandshake) {
  auto show = std::make_unique<data::Show>();
  Engine engine(*show);
  setSendFlavour(engine, 2);  // no board: nothing happens
  FakeBoard board;
  engine.board = &board;
  // 0x102 has the low byte 2, and only that reaches the board.
  setSendFlavour(engine, 0x102);
  EXPECT_EQ(board.flavour, 2);
  EXPECT_EQ(board.handshakes, 1);
  EXPECT_EQ(readHandshake(engine), 0x5A);
}

TEST(BoardAccess, TickReadsHandshakeAfterInput) {
  auto show = std::make_unique<data::Show>();
  Engine engine(*show);
  FakeBoard board;
  setSignature(board, "KRBZNE");
  engine.board = &board;
  probeBoard(engine);
  // The probe has read the handshake already, so the two ticks are counted from here.
  const int before = board.handshakes;
  engine.tick();
  engine.tick();
  EXPECT_EQ(board.handshakes, before + 2);
}

}  // namespace
}  // namespace dimoria::engine
