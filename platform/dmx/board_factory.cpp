/*
 * Turns the configuration into a Board. One helper per transport copies its section of the
 * configuration and the endpoints into that transport's options, and makeBoard() picks the
 * helpers: one board when output and input share a network transport or there is no input,
 * otherwise two joined by a SplitBoard. makeBoard() opens nothing. openNetworkBoard() builds on it
 * and opens the result at once, while outputRouteWarnings() works from the configuration alone and
 * builds no board.
 */
#include "platform/dmx/board_factory.h"

#include "platform/dmx/artnet.h"
#include "platform/dmx/net_log.h"
#include "platform/dmx/ola_board.h"
#include "platform/dmx/sacn.h"
#include "platform/dmx/udp_socket.h"
#include "platform/dmx/virtual_board.h"
#include "platform/system/state_directory.h"

namespace dimoria::platform {

namespace {

std::unique_ptr<Board> virtualBoard() { return std::make_unique<VirtualBoard>(); }

std::unique_ptr<Board> sacnBoard(const Config& c, const BoardEndpoints& e, bool output,
                                 bool input) {
  SacnOptions o;
  o.output = output;
  o.input = input;
  o.universe = c.sacn.universe;
  o.destinations = c.sacn.destinations;
  o.multicast = c.sacn.multicast;
  o.priority = c.sacn.priority;
  o.destinationPort = e.sacnPort;
  o.inputUniverse = c.sacn.inputUniverse;
  o.interface = c.sacn.interface;
  o.inputAddress = e.sacnInputAddress;
  o.inputPort = e.sacnPort;
  o.inputAllow = c.sacn.inputAllow;
  // The input follows the output's convention: the group of its universe
  // on a multicast network, unicast to this machine when the output goes to
  // unicast receivers alone.
  o.multicastInput = c.sacn.destinations.empty() || c.sacn.multicast;
  o.sourceName = c.sacn.sourceName.empty() ? defaultSourceName() : c.sacn.sourceName;
  // The CID identifies a sending source, so an input-only board gets none and leaves the state
  // directory alone. Receivers tell sources apart by it: a kept CID makes the console the same
  // source after a restart, a random one makes it a new source.
  if (output) {
    const std::string state = e.stateDirectory.empty() ? machineStateDirectory() : e.stateDirectory;
    if (state.empty())
      logLine("sACN: no state directory for the CID; this run sends under a new one");
    o.cid = state.empty() ? randomCid() : loadOrCreateCid(state);
  }
  return std::make_unique<SacnBoard>(std::move(o));
}

std::unique_ptr<Board> artnetBoard(const Config& c, const BoardEndpoints& e, bool output,
                                   bool input) {
  ArtnetOptions o;
  o.output = output;
  o.input = input;
  o.universe = c.artnet.universe;
  o.destinations = c.artnet.destinations;
  o.destinationPort = e.artnetPort;
  o.inputUniverse = c.artnet.inputUniverse;
  o.interface = c.artnet.interface;
  o.inputAddress = e.artnetInputAddress;
  o.inputPort = e.artnetPort;
  o.inputAllow = c.artnet.inputAllow;
  o.timecodeTap = e.artnetTimecodeTap;
  o.longName = defaultSourceName();
  return std::make_unique<ArtnetBoard>(std::move(o));
}

std::unique_ptr<Board> olaBoard(const Config& c, const BoardEndpoints& e, bool output, bool input) {
  OlaOptions o;
  o.output = output;
  o.input = input;
  o.outputUniverse = c.ola.outputUniverse;
  o.inputUniverse = c.ola.inputUniverse;
  o.rpcPort = e.olaRpcPort;
  return std::make_unique<OlaBoard>(o);
}

// The same transport for output and input shares one board.
bool sameTransport(DmxOutput out, DmxInput in) {
  // A virtual output matches no input here, so virtual output with an input becomes a SplitBoard,
  // and virtual output without one is caught by the None test in makeBoard().
  return (out == DmxOutput::Sacn && in == DmxInput::Sacn) ||
         (out == DmxOutput::Artnet && in == DmxInput::Artnet) ||
         (out == DmxOutput::Ola && in == DmxInput::Ola);
}

}  // namespace

// Both halves open or neither stays open: when the input fails, the output opened before it is
// closed again, so the call can be repeated from the start.
bool SplitBoard::open() {
  if (open_) return true;
  if (!output_->open()) return false;
  if (!input_->open()) {
    output_->close();
    return false;
  }
  open_ = true;
  return true;
}

// The destructor calls this too, so open_ is cleared first and a second close does nothing. The
// halves close in the reverse order of opening.
void SplitBoard::close() {
  if (!open_) return;
  open_ = false;
  input_->close();
  output_->close();
}

// Two examples: sACN for both gives one SacnBoard with output and input on; Art-Net output with
// OLA input gives an ArtnetBoard that sends, an OlaBoard that receives, and a SplitBoard around
// them.
std::unique_ptr<Board> makeBoard(const Config& config, const BoardEndpoints& endpoints) {
  const DmxOutput out = config.dmx.output;
  const DmxInput in = config.dmx.input;
  const bool shared = sameTransport(out, in);

  std::unique_ptr<Board> output;
  switch (out) {
    case DmxOutput::Virtual: output = virtualBoard(); break;
    case DmxOutput::Sacn: output = sacnBoard(config, endpoints, true, shared); break;
    case DmxOutput::Artnet: output = artnetBoard(config, endpoints, true, shared); break;
    case DmxOutput::Ola: output = olaBoard(config, endpoints, true, shared); break;
  }
  if (shared || in == DmxInput::None) return output;

  std::unique_ptr<Board> input;
  switch (in) {
    case DmxInput::None: break;
    case DmxInput::Sacn: input = sacnBoard(config, endpoints, false, true); break;
    case DmxInput::Artnet: input = artnetBoard(config, endpoints, false, true); break;
    case DmxInput::Ola: input = olaBoard(config, endpoints, false, true); break;
  }
  return std::make_unique<SplitBoard>(std::move(output), std::move(input));
}

std::unique_ptr<Board> openNetworkBoard(const Config& config, std::string* error,
                                        const BoardEndpoints& endpoints) {
  if (error) error->clear();
  // OLA alone does not count as network here, but a board that pairs it with sACN or Art-Net is
  // opened whole, so an absent olad then fails the start-up as well.
  const bool network = config.dmx.output == DmxOutput::Sacn ||
                       config.dmx.output == DmxOutput::Artnet ||
                       config.dmx.input == DmxInput::Sacn || config.dmx.input == DmxInput::Artnet;
  if (!network) return nullptr;
  auto board = makeBoard(config, endpoints);
  if (!board->open()) {
    // The fallback text keeps `error` from staying empty on a failure, since nullptr with an empty
    // error means that no such transport is configured.
    if (error) *error = board->error().empty() ? "the transport cannot be opened" : board->error();
    return nullptr;
  }
  return board;
}

std::vector<std::string> outputRouteWarnings(const Config& config) {
  std::vector<std::string> warnings;
  std::string name;
  std::string interface;
  std::vector<std::string> addresses;
  std::uint16_t port = 0;
  bool broadcast = false;
  if (config.dmx.output == DmxOutput::Sacn) {
    name = "sACN";
    interface = config.sacn.interface;
    addresses = config.sacn.destinations;
    if (addresses.empty() || config.sacn.multicast) {
      // The universe's group is checked besides the unicast destinations: two destinations with
      // multicast on make three addresses.
      addresses.push_back(sacnMulticastAddress(static_cast<std::uint16_t>(config.sacn.universe)));
    }
    port = kSacnPort;
  } else if (config.dmx.output == DmxOutput::Artnet) {
    name = "Art-Net";
    interface = config.artnet.interface;
    addresses = config.artnet.destinations;
    broadcast = addresses.empty();
    if (broadcast) addresses.push_back("255.255.255.255");
    port = kArtnetPort;
  } else {
    return warnings;
  }
  std::string interfaceAddress;
  if (!interface.empty()) {
    std::string why;
    const auto found = findInterface(interface, &why);
    if (!found) {
      warnings.push_back(name + " output: " + why);
      return warnings;
    }
    interfaceAddress = found->address;
    if (broadcast) addresses = {found->broadcast};
  }
  for (const std::string& address : addresses) {
    const auto to = udpEndpoint(address, port);
    if (!to) continue;
    if (const auto problem = routeProblem(*to, interfaceAddress)) {
      warnings.push_back(name + " output: " + *problem + " (every send would fail)");
    }
  }
  return warnings;
}

}  // namespace dimoria::platform
