/*
 * Checks which board a configuration yields, by casting the result to the concrete type, and how
 * that board behaves once opened on loopback. The fixture moves the ports, receiver addresses and
 * state directory away from the standard ones, so a test neither needs the real ports nor writes
 * into the machine's state directory. Tests change the configuration or the endpoints before they
 * call makeBoard() or openNetworkBoard(), because the options are copied when the board is built.
 */
#include "platform/dmx/board_factory.h"
#include "platform/dmx/virtual_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/dmx/artnet.h"
#include "platform/dmx/dmx_test_support.h"
#include "platform/dmx/ola_board.h"
#include "platform/dmx/sacn.h"
#include "platform/dmx/udp_socket.h"

namespace dimoria::platform {
namespace {

using namespace testing;

class BoardFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("show");
    endpoints.sacnInputAddress = "127.0.0.1";
    endpoints.artnetInputAddress = "127.0.0.1";
    endpoints.sacnPort = static_cast<std::uint16_t>(freeUdpPort());
    endpoints.artnetPort = static_cast<std::uint16_t>(freeUdpPort());
    // Nothing listens on this TCP port, which is how the tests get an absent olad.
    endpoints.olaRpcPort = static_cast<std::uint16_t>(freeTcpPort());
    endpoints.stateDirectory = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string dir;
  BoardEndpoints endpoints;
};

TEST_F(BoardFactoryTest, DefaultsAreTheVirtualBoardWithoutInput) {
  Config config;
  auto board = makeBoard(config, endpoints);
  ASSERT_TRUE(board);
  EXPECT_NE(dynamic_cast<VirtualBoard*>(board.get()), nullptr);
  ASSERT_TRUE(board->open());
  char signature[8];
  board->readSignature(signature);
  EXPECT_STREQ(signature, "KRBZNE");
  EXPECT_EQ(board->readFreshness(), 0);
  // Building and opening a virtual board must leave no CID file, since the file belongs to sACN
  // output.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "sacn.cid"));
  board->close();
}

TEST_F(BoardFactoryTest, VirtualOutputWithSacnInput) {
  Config config;
  config.dmx.input = DmxInput::Sacn;
  config.sacn.inputUniverse = 9;
  config.sacn.interface = "127.0.0.1";
  config.sacn.destinations = {"127.0.0.1"};  // a unicast network: unicast input
  auto board = makeBoard(config, endpoints);
  auto* split = dynamic_cast<SplitBoard*>(board.get());
  ASSERT_NE(split, nullptr);
  ASSERT_TRUE(board->open());
  // Goes to the output half of the pair; it is read back from that half at the end, after the
  // input half has been exercised.
  board->writeSendFlavour(2);

  UdpSender wire;
  ASSERT_TRUE(wire.open({*udpEndpoint("127.0.0.1", endpoints.sacnPort)}));
  SacnHeader h;
  h.cid = randomCid();
  h.universe = 9;
  std::uint8_t levels[512] = {};
  levels[0] = 200;
  auto packet = encodeSacnPacket(h, levels);
  // The packet is sent again on every try until the freshness counter shows the full
  // kSacnFreshnessTicks, so the test does not depend on one datagram arriving in time.
  ASSERT_TRUE(waitFor(
      [&] {
        wire.sendToAll(packet.data(), packet.size());
        return board->readFreshness() == kSacnFreshnessTicks;
      },
      5s));
  std::uint8_t out[512];
  board->readInputLevels(out);
  EXPECT_EQ(out[0], 200);
  board->zeroInputLevels();
  board->readInputLevels(out);
  EXPECT_EQ(out[0], 0);
  auto* output = dynamic_cast<VirtualBoard*>(&split->output());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->sendFlavour(), 2);
  board->close();
}

TEST_F(BoardFactoryTest, SameTransportBothWaysIsOneBoardWithAKeptCid) {
  Config config;
  config.dmx.output = DmxOutput::Sacn;
  config.dmx.input = DmxInput::Sacn;
  config.sacn.interface = "127.0.0.1";
  config.artnet.interface = "127.0.0.1";
  auto board = makeBoard(config, endpoints);
  ASSERT_NE(dynamic_cast<SacnBoard*>(board.get()), nullptr);
  // The file is there before open(): makeBoard() itself loads or creates the CID, and its 16 bytes
  // are the whole file.
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir) / "sacn.cid"), 16u);
  ASSERT_TRUE(board->open()) << dynamic_cast<SacnBoard*>(board.get())->error();
  board->close();

  config.dmx.output = DmxOutput::Artnet;
  config.dmx.input = DmxInput::Artnet;
  EXPECT_NE(dynamic_cast<ArtnetBoard*>(makeBoard(config, endpoints).get()), nullptr);
}

// Each row fails for its own reason, yet makeBoard() must still return a board; the failure shows
// in open() alone. The destinations go into both the sACN and the Art-Net section, so a row
// reaches whichever transport it names.
TEST_F(BoardFactoryTest, ABoardThatCannotOpenDoesNotAnswer) {
  struct Case {
    const char* what;
    DmxOutput output;
    DmxInput input;
    std::vector<std::string> destinations;
  };
  const Case cases[] = {
      {"olad absent for output", DmxOutput::Ola, DmxInput::None, {"127.0.0.1"}},
      {"olad absent for input", DmxOutput::Artnet, DmxInput::Ola, {"127.0.0.1"}},
      {"host name as sACN destination", DmxOutput::Sacn, DmxInput::None, {"lights.example"}},
      {"empty Art-Net destination", DmxOutput::Artnet, DmxInput::None, {""}},
  };
  for (const Case& c : cases) {
    Config config;
    config.dmx.output = c.output;
    config.dmx.input = c.input;
    config.sacn.destinations = c.destinations;
    config.artnet.destinations = c.destinations;
    auto board = makeBoard(config, endpoints);
    ASSERT_TRUE(board) << c.what;
    EXPECT_FALSE(board->open()) << c.what;
    // Closing after a failed open() must be harmless.
    board->close();
  }
}

TEST_F(BoardFactoryTest, AnInputPortHeldByAnotherProgramIsAStartUpErrorAndOursIsOursAlone) {
  Config config;
  config.dmx.input = DmxInput::Artnet;
  std::string error;
  {
    // Held the way receivers used to hold it, with SO_REUSEADDR.
    UdpReceiver holder;
    ASSERT_TRUE(holder.open(*udpEndpoint("127.0.0.1", endpoints.artnetPort), "holder", true));
    EXPECT_FALSE(openNetworkBoard(config, &error, endpoints));
    EXPECT_EQ(error, "Art-Net input: cannot listen on UDP 127.0.0.1:" +
                         std::to_string(endpoints.artnetPort) +
                         ": Address already in use (another program holds the port)");
  }
  // The holder went out of scope with its block, so the same port can be had now.
  auto board = openNetworkBoard(config, &error, endpoints);
  ASSERT_TRUE(board) << error;
  // Now nobody else gets it, with SO_REUSEADDR or without, on any address.
  for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
    for (bool shared : {false, true}) {
      UdpReceiver taker;
      EXPECT_FALSE(taker.open(*udpEndpoint(address, endpoints.artnetPort), "taker", shared))
          << address << (shared ? " with SO_REUSEADDR" : "");
    }
  }
  board->close();

  // With neither half on sACN or Art-Net the result is null again, but the empty error tells this
  // case from a failed open.
  config.dmx.input = DmxInput::None;
  EXPECT_FALSE(openNetworkBoard(config, &error, endpoints));
  EXPECT_EQ(error, "") << "the virtual board is not opened early";
}

TEST_F(BoardFactoryTest, TheSacnInputListensOnTheConfiguredInterfaceOnly) {
  Config config;
  config.dmx.input = DmxInput::Sacn;
  config.sacn.destinations = {"127.0.0.1"};  // unicast input
  config.sacn.interface = "127.0.0.1";
  endpoints.sacnInputAddress.clear();  // where it listens follows the interface
  std::string error;
  auto board = openNetworkBoard(config, &error, endpoints);
  ASSERT_TRUE(board) << error;
  UdpReceiver same, other;
  EXPECT_FALSE(same.open(*udpEndpoint("127.0.0.1", endpoints.sacnPort), "same"));
  EXPECT_TRUE(other.open(*udpEndpoint("127.0.0.2", endpoints.sacnPort), "other"))
      << "another address of the machine is not taken";
  board->close();

  // A name that matches no interface makes the open fail; it does not fall back to listening on
  // every interface.
  config.sacn.interface = "nosuch0";
  EXPECT_FALSE(openNetworkBoard(config, &error, endpoints));
  EXPECT_EQ(error, "sACN: no network interface has the name or IPv4 address nosuch0");
}

}  // namespace
}  // namespace dimoria::platform
