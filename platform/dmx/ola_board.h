// The Open Lighting Architecture daemon as a board: frames go to an output
// universe, frames of an input universe come back, through libola on a
// thread of the board's own. A daemon that goes away is tried again every
// two seconds while the show runs on; the tick never waits for it. While
// the output is not connected to olad, outputFailing() says so.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dmx/net_board.h"

namespace dimoria::platform {

inline constexpr std::uint16_t kOlaDefaultRpcPort = 9010;
inline constexpr std::uint8_t kOlaFreshnessTicks = 250;

struct OlaOptions {
  bool output = false;
  bool input = false;
  int outputUniverse = 1;
  int inputUniverse = 2;
  std::uint16_t rpcPort = kOlaDefaultRpcPort;  // olad on 127.0.0.1
  int retryMs = 2000;
};

class OlaBoard : public NetworkBoard {
 public:
  explicit OlaBoard(OlaOptions options);
  ~OlaBoard() override;

  // False when olad cannot be reached now.
  bool open() override;
  void close() override;

  bool connected() const { return connected_.load(); }
  // Successful connections after the first.
  std::uint64_t reconnects() const { return reconnects_.load(); }
  std::string error() const override { return error_; }

  struct Worker;

 private:
  OlaOptions options_;
  std::unique_ptr<Worker> worker_;
  std::atomic<bool> connected_{false};
  std::atomic<std::uint64_t> reconnects_{0};
  std::string error_;
};

}  // namespace dimoria::platform
