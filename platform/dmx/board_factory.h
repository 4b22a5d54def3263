// The board the console runs with, chosen by dmx.output and dmx.input: one
// transport when both name the same network transport, otherwise an output
// transport and an input transport behind one Board.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dmx/artnet.h"
#include "platform/dmx/board.h"
#include "platform/config/config.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

// The standard ports, where the unicast receivers listen, where olad is and
// where the CID is kept. The defaults: the standard ports, receivers on the
// configured interface (or every interface), the machine's state
// directory. Tests move them to loopback, free ports and a temporary
// directory.
struct BoardEndpoints {
  std::string sacnInputAddress;     // empty: the interface's address or any
  std::uint16_t sacnPort = 5568;    // destinations and input
  std::string artnetInputAddress;   // empty: any (broadcasts must arrive)
  std::uint16_t artnetPort = 6454;  // destinations and input
  std::uint16_t olaRpcPort = 9010;
  std::string stateDirectory;  // empty: machineStateDirectory()
  // Art-Net timecode taken by the Art-Net node socket goes here.
  ArtnetTimecodeTap* artnetTimecodeTap = nullptr;
};

// Output from one board, input (freshness and levels) from another.
class SplitBoard : public Board {
 public:
  SplitBoard(std::unique_ptr<Board> output, std::unique_ptr<Board> input)
      : output_(std::move(output)), input_(std::move(input)) {}
  ~SplitBoard() override { close(); }

  bool open() override;
  void close() override;
  void readSignature(char out[8]) override { output_->readSignature(out); }
  std::uint8_t readHandshake() override { return output_->readHandshake(); }
  std::uint8_t readFreshness() override { return input_->readFreshness(); }
  void writeFreshness(std::uint8_t value) override { input_->writeFreshness(value); }
  void readInputLevels(std::uint8_t out[kDmxSlots]) override { input_->readInputLevels(out); }
  void zeroInputLevels() override { input_->zeroInputLevels(); }
  void writeOutputLevels(const std::uint8_t frame[kDmxSlots]) override {
    output_->writeOutputLevels(frame);
  }
  void tickDone() override { output_->tickDone(); }
  void flushOutput() override { output_->flushOutput(); }
  void writeSendFlavour(std::uint8_t value) override { output_->writeSendFlavour(value); }
  bool outputFailing() const override { return output_->outputFailing(); }
  int ticksUntilOutputDue() override { return output_->ticksUntilOutputDue(); }
  void ticksSkipped(std::uint32_t ticks) override { output_->ticksSkipped(ticks); }
  bool ringOnInput(Doorbell* bell) override { return input_->ringOnInput(bell); }
  std::string error() const override {
    const std::string e = output_->error();
    return e.empty() ? input_->error() : e;
  }

  Board& output() { return *output_; }
  Board& input() { return *input_; }

 private:
  std::unique_ptr<Board> output_;
  std::unique_ptr<Board> input_;
  bool open_ = false;
};

// The configured board, not yet opened (the probe opens it).
std::unique_ptr<Board> makeBoard(const Config& config,
                                 const BoardEndpoints& endpoints = BoardEndpoints{});

// The board opened at once when dmx.output or dmx.input is sACN or Art-Net:
// a port, address or interface these cannot have is a start-up error, not
// a board that does not answer. nullptr with `error` set when it cannot be
// opened; nullptr with `error` empty when no such transport is configured.
std::unique_ptr<Board> openNetworkBoard(const Config& config, std::string* error,
                                        const BoardEndpoints& endpoints = BoardEndpoints{});

// What `dimoria --check` warns of before a show: a configured interface that
// is not there, and destinations of the sACN or Art-Net output that the
// routing table has no route to (every send would fail). Nothing is sent.
std::vector<std::string> outputRouteWarnings(const Config& config);

}  // namespace dimoria::platform
