// sACN and Art-Net over loopback: tshark dissects what the boards send, the
// boards take what a sender puts on the wire, and oscsend closes contacts.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/dmx/artnet.h"
#include "platform/dmx/dmx_test_support.h"
#include "platform/dmx/osc_contacts.h"
#include "platform/dmx/sacn.h"
#include "platform/dmx/udp_socket.h"
#include "platform/protocols/osc_codec.h"
#include "platform/system/descriptors.h"

namespace dimoria::platform {
namespace {

using namespace testing;

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body, before
// anything is started. A missing program then shows as a skipped test and not as a failure.
#define REQUIRE_PROGRAM(name) \
  if (!haveProgram(name)) GTEST_SKIP() << name " is not installed (scripts/install-deps.sh)"

// Slot i holds (7i + seed) mod 256. With seed 3, slot 0 is 3, slot 1 is 10, slot 36 is 255 and
// slot 37 wraps to 6. Neighbouring slots differ by 7, so levels shifted by one slot do not compare
// equal, and patterns of two different small seeds differ in every slot.
std::array<std::uint8_t, 512> pattern(int seed) {
  std::array<std::uint8_t, 512> l{};
  for (int i = 0; i < 512; ++i) l[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return l;
}

// Reads two digits at a time, so "0a10" gives 10 and 16; a single digit left at the end is
// dropped. There must be no separators between the bytes.
std::vector<int> hexBytes(const std::string& hex) {
  std::vector<int> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Widened to int so that levels compare with the parsed tshark output and a failed comparison
// prints numbers, not characters.
std::vector<int> asInts(const std::array<std::uint8_t, 512>& a) { return {a.begin(), a.end()}; }

TEST(SacnWire, TsharkReadsFramesKeepAliveAndStreamTermination) {
  REQUIRE_PROGRAM("tshark");
  const int port = freeUdpPort();
  SacnOptions o;
  o.output = true;
  o.destinations = {"127.0.0.1"};
  o.destinationPort = static_cast<std::uint16_t>(port);
  o.universe = 4242;
  o.priority = 150;
  o.cid = randomCid();
  // Discovery packets go out on the destination port as well and would upset the exact packet
  // count below.
  o.discovery = false;
  SacnBoard board(o);

  Capture capture;
  capture.toPortOnly = true;
  // The capture ends by itself after this many packets. With 45 keep-alive ticks that is 50: the
  // first frame, 45 repeats during the hold, one keep-alive and the three stream-terminated
  // packets of close(). It has to run before the board opens, or the first packets would be
  // missed.
  ASSERT_TRUE(capture.start(port, FrameSender::kKeepAliveTicks + 5,
                            {"--enable-heuristic", "acn", "-o", "acn.dmx_enable:TRUE", "-o",
                             "acn.dmx_display_zeros:TRUE"},
                            {"acn.dmx.universe", "acn.dmx.priority", "acn.dmx.seq_number",
                             "acn.dmx.source_name", "acn.dmx.option_s", "acn.dmx.count",
                             "acn.dmx.start_code2", "acn.cid", "_ws.malformed", "acn.dmx.data"}))
      << capture.errors();
  ASSERT_TRUE(board.open()) << board.error();
  auto levels = pattern(3);
  board.writeOutputLevels(levels.data());
  board.tickDone();
  board.flushOutput();
  // Checked without waiting: flushOutput() must have sent the frame before it returned, not left
  // it to the sender's thread.
  EXPECT_EQ(board.framesSent(), 1u) << "the tick's frame leaves from the tick itself";
  // A hold: ticks without level work go on at the tick rate for 45 ticks,
  // then send the frame once as keep-alive 45 ticks later.
  for (int i = 0; i < 2 * FrameSender::kKeepAliveTicks; ++i) {
    board.tickDone();
    board.flushOutput();
  }
  // The first frame, then one for each of the first kKeepAliveTicks ticks of the hold, then a
  // single keep-alive in the second half: 1 + 45 + 1 = 47.
  const unsigned sent = 2 + FrameSender::kKeepAliveTicks;
  EXPECT_EQ(board.framesSent(), sent);
  board.close();

  auto packets = capture.finish(20s);
  ASSERT_EQ(packets.size(), sent + 3) << capture.errors();
  // Room for the 36 characters of the UUID form (32 digits and four hyphens) and the terminating
  // NUL. tshark prints acn.cid in this form, so the sixteen bytes are grouped 4-2-2-2-6 to compare
  // as text.
  char cidText[40];
  const Cid& c = o.cid;
  std::snprintf(cidText, sizeof cidText,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", c[0], c[1],
                c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14],
                c[15]);
  // The index doubles as the expected sequence number: it starts at 0, rises by one per packet
  // through repeats and keep-alive, and runs on into the three terminated packets. The property
  // count is 513 because the start code comes before the 512 slots, and the terminated packets
  // still carry the last levels.
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const auto& f = packets[i];
    ASSERT_EQ(f.size(), 10u) << "packet " << i << " not dissected as E1.31";
    EXPECT_EQ(f[0], "4242");
    EXPECT_EQ(f[1], "150");
    EXPECT_EQ(f[2], std::to_string(i)) << "sequence";
    EXPECT_EQ(f[3], "Dimoria");
    EXPECT_EQ(f[4], i < sent ? "0" : "1") << "stream terminated on the last three";
    EXPECT_EQ(f[5], "513");
    EXPECT_EQ(f[6], "0");
    EXPECT_EQ(f[7], cidText);
    EXPECT_EQ(f[8], "") << "malformed";
    EXPECT_EQ(acnLevels(f[9]), asInts(levels)) << "packet " << i;
  }
}

TEST(ArtnetWire, TsharkReadsArtDmxWithSequenceAndPortAddress) {
  REQUIRE_PROGRAM("tshark");
  const int port = freeUdpPort();
  ArtnetOptions o;
  o.output = true;
  o.destinations = {"127.0.0.1"};
  o.destinationPort = static_cast<std::uint16_t>(port);
  o.universe = 0x1234;  // Net 0x12, Sub-Net 3, Universe 4
  o.inputAddress = "127.0.0.1";
  // Port 0 lets the system choose, so this sending board does not depend on the standard Art-Net
  // port being free.
  o.inputPort = 0;
  ArtnetBoard board(o);

  Capture capture;
  capture.toPortOnly = true;
  ASSERT_TRUE(capture.start(
      port, FrameSender::kKeepAliveTicks + 3,
      {"-d", "udp.port==" + std::to_string(port) + ",artnet"},
      {"artnet.header.opcode", "artnet.header.protver", "artnet.output.sequence",
       "artnet.output.universe", "artnet.output.length", "_ws.malformed", "dmx_chan.data_filter"}))
      << capture.errors();
  ASSERT_TRUE(board.open()) << board.error();
  auto first = pattern(1), second = pattern(2);
  board.writeOutputLevels(first.data());
  board.tickDone();
  // This tick leaves out flushOutput() on purpose, so the count rises some time later, from
  // another thread, and has to be waited for. The second frame is flushed by the tick and is
  // checked at once.
  ASSERT_TRUE(waitFor([&] { return board.framesSent() == 1; }, 5s))
      << "without a flush from the tick, the sender's thread sends";
  board.writeOutputLevels(second.data());
  board.tickDone();
  board.flushOutput();
  EXPECT_EQ(board.framesSent(), 2u);
  for (int i = 0; i < 2 * FrameSender::kKeepAliveTicks; ++i) {
    board.tickDone();
    board.flushOutput();
  }
  const unsigned sent = 3 + FrameSender::kKeepAliveTicks;
  EXPECT_EQ(board.framesSent(), sent);
  board.close();

  auto packets = capture.finish(20s);
  ASSERT_EQ(packets.size(), sent) << capture.errors();
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const auto& f = packets[i];
    ASSERT_EQ(f.size(), 7u) << "packet " << i << " not dissected as ArtDmx";
    EXPECT_EQ(f[0], "0x5000");
    EXPECT_EQ(f[1], "14");
    // The sequence starts at 1, since 0 tells an Art-Net receiver that sequence numbers are not in
    // use. The 48 packets stay far below the wrap at 255.
    EXPECT_EQ(f[2], std::to_string(i + 1));
    EXPECT_EQ(f[3], std::to_string(0x1234));
    EXPECT_EQ(f[4], "512");
    EXPECT_EQ(f[5], "");
    // The first pattern went out once; everything after it, the keep-alive included, must repeat
    // the second one.
    EXPECT_EQ(hexBytes(f[6]), asInts(i == 0 ? first : second));
  }
}

TEST(SacnWire, WithoutDestinationsTheGroupOfTheUniverseCarriesTheFramesToEveryLocalReceiver) {
  REQUIRE_PROGRAM("tshark");
  const int port = freeUdpPort();
  // The last two bytes of the group are the universe: 4242 is 16 * 256 + 146.
  const std::string group = sacnMulticastAddress(4242);  // 239.255.16.146
  SacnOptions o;
  o.output = true;
  o.universe = 4242;
  o.interface = "127.0.0.1";  // multicast stays on the loopback interface
  o.destinationPort = static_cast<std::uint16_t>(port);
  o.cid = randomCid();
  o.discovery = false;
  SacnBoard board(o);

  // Two programs on this machine share the group: another console's input
  // and a plain receiver.
  SacnOptions in;
  in.input = true;
  in.inputUniverse = 4242;
  in.multicastInput = true;
  in.interface = "127.0.0.1";
  in.inputPort = static_cast<std::uint16_t>(port);
  SacnBoard listener(in);
  ASSERT_TRUE(listener.open()) << listener.error();
  UdpReceiver plain;
  // The listener already holds this port, so the second receiver must open it shared. Both also
  // join the group on the loopback interface, the one the board sends from.
  ASSERT_TRUE(plain.open(*udpEndpoint(group, static_cast<std::uint16_t>(port)), "plain", true));
  ASSERT_TRUE(plain.joinMulticast(group, "127.0.0.1"));

  Capture capture;
  capture.toPortOnly = true;
  ASSERT_TRUE(capture.start(port, 1, {"--enable-heuristic", "acn", "-o", "acn.dmx_enable:TRUE"},
                            {"ip.dst", "udp.dstport", "acn.dmx.universe"}))
      << capture.errors();
  ASSERT_TRUE(board.open()) << board.error();
  auto levels = pattern(4);
  board.writeOutputLevels(levels.data());
  // There is no flushOutput() here, so the sender's thread sends the frame. The capture wants a
  // single packet and ends with it.
  board.tickDone();
  auto packets = capture.finish(20s);
  ASSERT_EQ(packets.size(), 1u) << capture.errors();
  // The destination is the group itself, which shows that a board without destinations turned to
  // multicast and not to some default unicast address.
  EXPECT_EQ(packets[0], (std::vector<std::string>{group, std::to_string(port), "4242"}));

  ASSERT_TRUE(waitFor([&] { return listener.framesReceived() == 1; }, 5s));
  std::uint8_t out[512];
  listener.readInputLevels(out);
  // Receiving through the group must bring the levels as well: slot 7 of pattern 4 is 7 * 7 + 4 =
  // 53.
  EXPECT_EQ(out[7], levels[7]);
  std::uint8_t buffer[700];
  EXPECT_EQ(plain.receive(buffer, sizeof buffer, 5000), static_cast<long>(kSacnPacketSize));
  board.close();
  listener.close();
}

TEST(SacnWire, UniverseDiscoveryGoesToTheDiscoveryGroupAndIsDissected) {
  REQUIRE_PROGRAM("tshark");
  const int port = freeUdpPort();
  SacnOptions o;
  o.output = true;
  o.universe = 77;
  o.interface = "127.0.0.1";
  o.destinationPort = static_cast<std::uint16_t>(port);
  o.cid = randomCid();
  o.sourceName = "Dimoria@booth";
  // Short enough for two discovery packets to arrive well within the capture's time; the usual
  // interval is ten seconds. No levels are written in this test, so discovery must run without any
  // output frame.
  o.discoveryIntervalMs = 300;
  SacnBoard board(o);
  // Wireshark's ACN dissector reads data packets only; the discovery layer
  // is dissected by a small Lua dissector kept with the tests.
  const std::string lua =
      std::string(DIMORIA_SOURCE_DIR) + "/platform/dmx/testdata/e131_discovery.lua";
  Capture capture;
  capture.toPortOnly = true;
  ASSERT_TRUE(capture.start(port, 2, {"-X", "lua_script:" + lua, "-Y", "e131disc"},
                            {"ip.dst", "e131disc.source_name", "e131disc.page",
                             "e131disc.last_page", "e131disc.universe", "e131disc.cid"}))
      << capture.errors();
  ASSERT_TRUE(board.open()) << board.error();
  auto packets = capture.finish(20s);
  // At least two and not exactly two: the interval goes on while the capture is being finished, so
  // a third may already be out.
  EXPECT_GE(board.discoveriesSent(), 2u);
  board.close();
  ASSERT_EQ(packets.size(), 2u) << capture.errors();
  char cid[40];
  const Cid& c = o.cid;
  std::snprintf(cid, sizeof cid,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", c[0], c[1],
                c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14],
                c[15]);
  // Page 0 with last page 0 means that the whole list fits one packet, and 77 is the one universe
  // this board sends.
  for (const auto& f : packets)
    EXPECT_EQ(f, (std::vector<std::string>{sacnMulticastAddress(kSacnDiscoveryUniverse),
                                           "Dimoria@booth", "0", "0", "77", cid}));
}

TEST(ArtnetWire, ArtPollIsAnsweredWithAReplyPerPortThatTsharkDissects) {
  REQUIRE_PROGRAM("tshark");
  const int port = freeUdpPort();
  ArtnetOptions o;
  o.output = o.input = true;
  o.universe = 0x0123;
  o.inputUniverse = 0x0124;
  o.destinations = {"127.0.0.1"};
  o.destinationPort = static_cast<std::uint16_t>(port);
  o.inputAddress = "127.0.0.1";
  o.inputPort = static_cast<std::uint16_t>(port);
  o.longName = "Dimoria@booth";
  ArtnetBoard board(o);
  ASSERT_TRUE(board.open()) << board.error();

  UdpReceiver controller;
  ASSERT_TRUE(controller.open(*udpEndpoint("127.0.0.1", 0), "controller"));
  // An ArtPoll by hand: the name with its NUL, the opcode 0x2000 with its low byte first, the
  // protocol version 14 with its high byte first, and two zero bytes.
  std::vector<std::uint8_t> poll = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0, 14, 0, 0};
  Capture capture;
  // toPortOnly stays off here, because the replies travel away from the board's port, back to the
  // controller's. Three packets are awaited: the poll and two replies.
  ASSERT_TRUE(capture.start(
      port, 3, {"-d", "udp.port==" + std::to_string(port) + ",artnet"},
      {"artnet.header.opcode", "_ws.malformed", "artnet.poll_reply.ip_address",
       "artnet.poll_reply.short_name", "artnet.poll_reply.long_name", "artnet.poll_reply.netswitch",
       "artnet.poll_reply.subswitch", "artnet.poll_reply.swin_1", "artnet.poll_reply.swout_1"}))
      << capture.errors();
  // Sent from the controller's own socket, so the replies come back to it and can be counted
  // there.
  ASSERT_TRUE(controller.sendTo(*udpEndpoint("127.0.0.1", static_cast<std::uint16_t>(port)),
                                poll.data(), poll.size()));
  std::uint8_t reply[300];
  // A board that both sends and receives answers one poll twice, once for the output's universe
  // and once for the input's.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(controller.receive(reply, sizeof reply, 5000), static_cast<long>(kArtPollReplySize));
  auto packets = capture.finish(20s);
  board.close();
  ASSERT_EQ(packets.size(), 3u) << capture.errors();
  EXPECT_EQ(packets[0][0], "0x2000");
  // Net 1, Sub-Net 2; the output's universe 3 as an input port of the
  // node, the input's 4 as its output port.
  const std::vector<std::string> output = {
      "0x2100", "", "127.0.0.1", "Dimoria", "Dimoria@booth", "0x01", "0x02", "0x03", "0x00"};
  const std::vector<std::string> input = {"0x2100", "",     "127.0.0.1", "Dimoria", "Dimoria@booth",
                                          "0x01",   "0x02", "0x00",      "0x04"};
  EXPECT_EQ(packets[1], output);
  EXPECT_EQ(packets[2], input);
  EXPECT_EQ(board.pollsAnswered(), 2u);
}

TEST(ArtnetWire, WithoutDestinationsTheInterfacesBroadcastAddressIsUsed) {
  const int port = freeUdpPort();
  UdpReceiver node;
  ASSERT_TRUE(node.open(*udpEndpoint("127.255.255.255", static_cast<std::uint16_t>(port)), "node"));
  ArtnetOptions o;
  o.output = true;
  o.interface = "lo";
  o.destinationPort = static_cast<std::uint16_t>(port);
  o.inputAddress = "127.0.0.1";
  o.inputPort = 0;
  ArtnetBoard board(o);
  ASSERT_TRUE(board.open()) << board.error();
  auto levels = pattern(9);
  board.writeOutputLevels(levels.data());
  board.tickDone();
  std::uint8_t buffer[600];
  EXPECT_EQ(node.receive(buffer, sizeof buffer, 5000), static_cast<long>(kArtDmxPacketSize));
  board.close();

  // An unknown interface has no broadcast address to send to, so open() fails and the message
  // repeats the name as configured.
  o.interface = "nosuch0";
  ArtnetBoard missing(o);
  EXPECT_FALSE(missing.open());
  EXPECT_EQ(missing.error(), "Art-Net: no network interface has the name or IPv4 address nosuch0");
}

// A sender on loopback for the input tests, from 127.0.0.1 or another
// loopback address.
class Wire {
 public:
  explicit Wire(int port, const std::string& from = "127.0.0.1") {
    UdpSenderOptions o;
    o.interfaceAddress = from;
    sender_.open({*udpEndpoint("127.0.0.1", static_cast<std::uint16_t>(port))}, o);
  }
  void send(const std::uint8_t* data, std::size_t size) { sender_.sendToAll(data, size); }
  // Takes whatever has data() and size(), the encoders' packets and plain vectors alike. A
  // temporary Wire may send and go at the end of the statement: the datagram is with the kernel by
  // then.
  template <typename Packet>
  void send(const Packet& p) {
    send(p.data(), p.size());
  }

 private:
  UdpSender sender_;
};

TEST(SacnInput, TakesItsUniverseIgnoresTheRestAndLetsTheHigherPriorityWin) {
  SacnOptions o;
  o.input = true;
  o.inputUniverse = 3001;
  o.inputAddress = "127.0.0.1";
  o.inputPort = 0;
  SacnBoard board(o);
  ASSERT_TRUE(board.open()) << board.error();
  Wire wire(board.inputPort());
  std::uint8_t out[512];

  SacnHeader low;
  low.cid = randomCid();
  low.priority = 50;
  low.universe = 3001;
  auto lowLevels = pattern(10);
  wire.send(encodeSacnPacket(low, lowLevels.data()));
  // Sending and receiving run on different threads, so a check of levels or freshness first waits
  // for a counter that proves the datagram was handled.
  ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 1; }, 5s));
  EXPECT_EQ(board.readFreshness(), kSacnFreshnessTicks);
  board.readInputLevels(out);
  EXPECT_EQ(std::vector<int>(out, out + 512), asInts(lowLevels));

  // Malformed, foreign and other-universe datagrams change nothing.
  board.writeFreshness(7);
  auto good = encodeSacnPacket(low, lowLevels.data());
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> oversized(good.begin(), good.end());
  oversized.resize(2000, 0xff);
  auto wrongVector = good;
  // Octet 117 is the vector of the DMP layer, 0x02 in a data packet. The packet is otherwise the
  // good one, so this byte alone must get it refused.
  wrongVector[117] = 0x01;
  SacnHeader other = low;
  other.universe = 3002;
  other.sequence = 1;
  auto artnet = encodeArtDmx(1, 1, lowLevels.data());
  auto zeroes = lowLevels;
  zeroes.fill(0);
  wire.send(truncated);
  wire.send(oversized);
  wire.send(wrongVector);
  wire.send(encodeSacnPacket(other, zeroes.data()));
  wire.send(artnet);
  // An empty datagram, the sixth of the bad ones. The receiving thread must count it and go on,
  // not take it for a closed socket.
  wire.send(good.data(), 0);
  ASSERT_TRUE(waitFor([&] { return board.packetsIgnored() == 6; }, 5s));
  EXPECT_EQ(board.framesReceived(), 1u);
  EXPECT_EQ(board.readFreshness(), 7);
  board.readInputLevels(out);
  EXPECT_EQ(out[1], lowLevels[1]);

  // A second source of higher priority takes over.
  SacnHeader high;
  high.cid = randomCid();
  high.priority = 180;
  high.universe = 3001;
  auto highLevels = pattern(99);
  wire.send(encodeSacnPacket(high, highLevels.data()));
  ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 2; }, 5s));
  low.sequence = 1;
  wire.send(encodeSacnPacket(low, lowLevels.data()));
  // The low source is still accepted and counted, though it does not win. Waiting for the third
  // frame makes sure its packet was handled before the levels are compared with the high source's.
  ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 3; }, 5s));
  board.readInputLevels(out);
  EXPECT_EQ(std::vector<int>(out, out + 512), asInts(highLevels));

  // Both end their streams: the input is gone at once.
  high.sequence = 1;
  high.options = kSacnOptionTerminated;
  low.sequence = 2;
  low.options = kSacnOptionTerminated;
  wire.send(encodeSacnPacket(high, highLevels.data()));
  wire.send(encodeSacnPacket(low, lowLevels.data()));
  ASSERT_TRUE(waitFor([&] { return board.readFreshness() == 0; }, 5s));
  board.close();
}

TEST(ArtnetInput, TakesArtDmxOfItsPortAddressOnly) {
  ArtnetOptions o;
  o.input = true;
  o.inputUniverse = 0x0105;
  o.inputAddress = "127.0.0.1";
  o.inputPort = 0;
  ArtnetBoard board(o);
  ASSERT_TRUE(board.open()) << board.error();
  Wire wire(board.inputPort());

  auto levels = pattern(5);
  auto other = encodeArtDmx(0x0106, 1, levels.data());
  auto poll = encodeArtDmx(0x0105, 1, levels.data());
  // Byte 9 is the high byte of the opcode, so 0x5000 becomes 0x2000 while the port address stays
  // the right one: the opcode alone must keep it from being taken as levels.
  poll[9] = 0x20;  // ArtPoll
  std::vector<std::uint8_t> shortPacket(other.begin(), other.begin() + 30);
  wire.send(other);
  wire.send(poll);
  wire.send(shortPacket);
  ASSERT_TRUE(waitFor([&] { return board.packetsIgnored() == 3; }, 5s));
  EXPECT_EQ(board.readFreshness(), 0);

  // A frame of 100 channels: the rest read dark.
  auto frame = encodeArtDmx(0x0105, 2, levels.data());
  // The length field has its high byte first, so 0 and 100 mean 100 channels, and the datagram is
  // cut to the 18 header bytes plus 100. Slot 99 is the last one sent and holds 186; slot 100
  // would be 193 in the full pattern and must read 0.
  frame[16] = 0;
  frame[17] = 100;
  wire.send(frame.data(), 18 + 100);
  ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 1; }, 5s));
  EXPECT_EQ(board.readFreshness(), kArtnetFreshnessTicks);
  std::uint8_t out[512];
  board.readInputLevels(out);
  EXPECT_EQ(out[99], levels[99]);
  EXPECT_EQ(out[100], 0);
  board.close();
}

TEST(OwnOutput, NeitherBoardTakesItsOwnFramesButOthersOnTheUniverseAreTaken) {
  // Output and input on one universe, the output sent to the input's own
  // address: the receiver sees every frame the board sends.
  auto levels = pattern(40);
  {
    const int port = freeUdpPort();
    SacnOptions o;
    o.output = o.input = true;
    o.universe = o.inputUniverse = 12;
    o.destinations = {"127.0.0.1"};
    o.destinationPort = o.inputPort = static_cast<std::uint16_t>(port);
    o.inputAddress = "127.0.0.1";
    o.cid = randomCid();
    SacnBoard board(o);
    ASSERT_TRUE(board.open()) << board.error();
    // Each round waits until its own frame has come back and been dropped. Without the wait, a
    // newer frame could replace one that the sender's thread had not sent yet, and the count would
    // fall short.
    for (int i = 0; i < 3; ++i) {
      board.writeOutputLevels(levels.data());
      board.tickDone();
      ASSERT_TRUE(waitFor([&] { return board.ownPacketsDropped() == unsigned(i + 1); }, 5s));
    }
    EXPECT_EQ(board.framesReceived(), 0u);
    EXPECT_EQ(board.readFreshness(), 0);
    // Same address and universe, but another CID: the CID marks the board's own sACN packets, so
    // this one must get through.
    SacnHeader other;
    other.cid = randomCid();
    other.universe = 12;
    Wire(port).send(encodeSacnPacket(other, levels.data()));
    ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 1; }, 5s));
    board.close();
  }
  {
    const int port = freeUdpPort();
    ArtnetOptions o;
    o.output = o.input = true;
    o.universe = o.inputUniverse = 7;
    o.destinations = {"127.0.0.1"};
    o.destinationPort = o.inputPort = static_cast<std::uint16_t>(port);
    o.inputAddress = "127.0.0.1";
    ArtnetBoard board(o);
    ASSERT_TRUE(board.open()) << board.error();
    for (int i = 0; i < 3; ++i) {
      board.writeOutputLevels(levels.data());
      board.tickDone();
      ASSERT_TRUE(waitFor([&] { return board.ownPacketsDropped() == unsigned(i + 1); }, 5s));
    }
    EXPECT_EQ(board.framesReceived(), 0u);
    Wire(port).send(encodeArtDmx(7, 1, levels.data()));
    ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 1; }, 5s));
    board.close();
  }
}

TEST(ArtnetWire, BroadcastReachesTheNetworkAndSendErrorsAreCountedAndToldOnce) {
  const int port = freeUdpPort();
  UdpReceiver node;
  ASSERT_TRUE(node.open(*udpEndpoint("127.255.255.255", static_cast<std::uint16_t>(port)), "node"));
  ArtnetOptions o;
  o.output = true;
  o.universe = 3;
  o.destinations = {"127.255.255.255"};
  o.destinationPort = static_cast<std::uint16_t>(port);
  o.inputAddress = "127.0.0.1";
  o.inputPort = 0;
  ArtnetBoard board(o);
  ASSERT_TRUE(board.open()) << board.error();
  auto levels = pattern(8);
  board.writeOutputLevels(levels.data());
  board.tickDone();
  std::uint8_t buffer[600];
  long n = node.receive(buffer, sizeof buffer, 5000);
  ASSERT_EQ(n, static_cast<long>(kArtDmxPacketSize));
  // Decoding the datagram shows that the broadcast carried this board's port address and levels
  // and not just a packet of the right size.
  auto dmx = parseArtDmx(buffer, static_cast<std::size_t>(n));
  ASSERT_TRUE(dmx);
  EXPECT_EQ(dmx->portAddress, 3);
  EXPECT_EQ(dmx->slots[100], levels[100]);
  EXPECT_EQ(board.sendErrors(), 0u);
  board.close();

  // sACN has no broadcast: each send to such an address fails, is counted,
  // and only the first is written to standard error, with the one line that
  // says the output reaches nobody.
  SacnOptions s;
  s.output = true;
  s.destinations = {"127.255.255.255"};
  s.destinationPort = static_cast<std::uint16_t>(port);
  s.cid = randomCid();
  s.discovery = false;
  SacnBoard sacn(s);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(sacn.open()) << sacn.error();
  for (int i = 1; i <= 3; ++i) {
    // Slot 0 changes in each round, so every tick has a new frame to send. framesSent() counts the
    // attempt even when the send fails, which is why it can be waited for here.
    levels[0] = static_cast<std::uint8_t>(i);
    sacn.writeOutputLevels(levels.data());
    sacn.tickDone();
    ASSERT_TRUE(waitFor([&] { return sacn.framesSent() == unsigned(i); }, 5s));
  }
  sacn.close();  // and its three stream-terminated packets
  const std::string told = ::testing::internal::GetCapturedStderr();
  // Three frames and three stream-terminated packets, all failed. Standard error still has two
  // lines: one for the destination and one saying that the output reaches nobody.
  EXPECT_EQ(sacn.sendErrors(), 6u);
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << told;
  EXPECT_NE(told.find("sACN: sending to 127.255.255.255:" + std::to_string(port) + " failed"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("sACN: the output reaches nobody: every send fails (Permission denied)"),
            std::string::npos)
      << told;
  // The failing state survives close(), since none of the later sends succeeded.
  EXPECT_TRUE(sacn.outputFailing());
}

TEST(AllowedSenders, EachInputTakesItsAllowedSendersOnlyAndTellsTheDropsOnce) {
  auto levels = pattern(60);
  ::testing::internal::CaptureStderr();
  {
    SacnOptions o;
    o.input = true;
    o.inputUniverse = 5;
    o.inputAddress = "127.0.0.1";
    o.inputPort = 0;
    o.inputAllow = {"127.0.0.1"};
    SacnBoard board(o);
    ASSERT_TRUE(board.open()) << board.error();
    SacnHeader h;
    h.cid = randomCid();
    h.universe = 5;
    // A well-formed packet on the right universe, so the sender's address is the one reason to
    // refuse it. Two are sent to show that the second drop adds no second line.
    Wire foreign(board.inputPort(), "127.0.0.2");
    foreign.send(encodeSacnPacket(h, levels.data()));
    h.sequence = 1;
    foreign.send(encodeSacnPacket(h, levels.data()));
    ASSERT_TRUE(waitFor([&] { return board.sendersRefused() == 2; }, 5s));
    EXPECT_EQ(board.framesReceived(), 0u);
    h.sequence = 2;
    // The same source, CID included, is taken once it sends from the allowed address: the refused
    // packets must not have left any trace in the source table.
    Wire(board.inputPort()).send(encodeSacnPacket(h, levels.data()));
    ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 1; }, 5s));
    board.close();
  }
  {
    ArtnetOptions o;
    o.input = true;
    o.inputUniverse = 5;
    o.inputAddress = "127.0.0.1";
    o.inputPort = 0;
    o.inputAllow = {"127.0.0.0/31"};
    ArtnetBoard board(o);
    ASSERT_TRUE(board.open()) << board.error();
    Wire(board.inputPort(), "127.0.0.2").send(encodeArtDmx(5, 1, levels.data()));
    ASSERT_TRUE(waitFor([&] { return board.sendersRefused() == 1; }, 5s));
    Wire(board.inputPort()).send(encodeArtDmx(5, 2, levels.data()));
    ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 1; }, 5s));
    board.close();
  }
  {
    Config config;
    config.contacts.source = ContactSourceKind::Osc;
    config.contacts.oscPort = freeUdpPort();
    config.contacts.allow = {"127.0.0.1"};
    std::string error;
    auto source = makeContactSource(config, &error);
    // The source comes back already open, as its port and its receiving thread are used without a
    // call to open().
    ASSERT_TRUE(source) << error;
    auto* osc = dynamic_cast<OscContacts*>(source.get());
    ASSERT_NE(osc, nullptr);
    const auto close5 = encodeOscMessage("/dimoria/contact/5", "i", {1});
    Wire(osc->port(), "127.0.0.2").send(close5);
    ASSERT_TRUE(waitFor([&] { return osc->sendersRefused() == 1; }, 5s));
    // The default bind address is 127.0.0.1 alone: nothing listens on
    // 127.0.0.2.
    UdpSender elsewhere;
    ASSERT_TRUE(
        elsewhere.open({*udpEndpoint("127.0.0.2", static_cast<std::uint16_t>(osc->port()))}));
    // Sent before the allowed message. Had it arrived, it would be counted as refused or taken,
    // but both counters end at 1, which shows that it did not.
    elsewhere.sendToAll(close5.data(), close5.size());
    Wire(osc->port()).send(close5);
    ASSERT_TRUE(waitFor([&] { return osc->messagesTaken() == 1; }, 5s));
    std::uint8_t bytes[4];
    osc->readContacts(bytes);
    // Contacts are numbered from 1 in the OSC path and from 0 in the bytes: contact 5 is input 4,
    // bit 4 of byte 0, hence 0x10.
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(osc->sendersRefused(), 1u);
    EXPECT_EQ(osc->messagesIgnored(), 0u);
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  // One line for each of the three inputs. The report goes out with the first drop, so it says 1
  // even where a second datagram was refused.
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 3) << told;
  for (const char* input : {"sACN input", "Art-Net input", "contacts"})
    EXPECT_NE(told.find(std::string("dimoria: ") + input +
                        ": datagrams dropped from senders not in the allowed list: 1 (+1 since "
                        "the last report), last from 127.0.0.2\n"),
              std::string::npos)
        << input << " in " << told;
}

// Each receiving thread sleeps while nothing arrives, also while a drop
// report waits for its minute (the thread wakes for it, not before), and
// close() ends its wait at once.
TEST(ReceivingThreads, SleepWhileNothingArrivesAndCloseAtOnce) {
  // One row per thread under test: the thread's name as the system lists it, and how to start and
  // stop its owner. The functions hold references to the boards declared above, which outlive the
  // table.
  struct Receiver {
    const char* thread;
    std::function<bool()> open;
    std::function<void()> close;
    // A refused sender's two datagrams leave one drop for the next report;
    // null for a thread that does not receive.
    std::function<void()> refuseTwo;
  };
  // The allowed list is checked before the content is parsed, so four meaningless bytes are enough
  // to be refused.
  const std::uint8_t junk[4] = {1, 2, 3, 4};
  // The port comes as a function, not a number: the boards bind to port 0, and the real port is
  // known only after open(), long after this table is built.
  auto refuseTwo = [&junk](auto* board, auto port) {
    return [&junk, board, port] {
      Wire foreign(port(), "127.0.0.2");
      foreign.send(junk, sizeof junk);
      foreign.send(junk, sizeof junk);
      ASSERT_TRUE(waitFor([&] { return board->sendersRefused() == 2; }, 5s));
    };
  };
  SacnOptions in;
  in.input = true;
  in.inputAddress = "127.0.0.1";
  in.inputPort = 0;
  in.inputAllow = {"127.0.0.1"};
  SacnBoard sacnIn(in);
  SacnOptions out;
  out.output = true;
  out.destinations = {"127.0.0.1"};
  out.destinationPort = static_cast<std::uint16_t>(freeUdpPort());
  SacnBoard sacnOut(out);
  ArtnetOptions art;
  art.input = true;
  art.inputAddress = "127.0.0.1";
  art.inputPort = 0;
  art.inputAllow = {"127.0.0.1"};
  ArtnetBoard artnet(art);
  OscContacts osc(OscContactOptions{0, "127.0.0.1", {"127.0.0.1"}});
  ::testing::internal::CaptureStderr();  // the drop reports
  const Receiver receivers[] = {
      {"dmr-receive", [&] { return sacnIn.open(); }, [&] { sacnIn.close(); },
       refuseTwo(&sacnIn, [&] { return sacnIn.inputPort(); })},
      {"dmr-discovery", [&] { return sacnOut.open(); }, [&] { sacnOut.close(); }, nullptr},
      {"dmr-receive", [&] { return artnet.open(); }, [&] { artnet.close(); },
       refuseTwo(&artnet, [&] { return artnet.inputPort(); })},
      {"dmr-contacts", [&] { return osc.open(); }, [&] { osc.close(); },
       refuseTwo(&osc, [&] { return osc.port(); })},
  };
  // The rows run one after another because two of them share the thread name dmr-receive. A row
  // closes its receiver before the next opens, so a name stands for one thread.
  for (const Receiver& r : receivers) {
    SCOPED_TRACE(r.thread);
    ASSERT_TRUE(r.open());
    if (r.refuseTwo) r.refuseTwo();
    // Gives the thread time to finish with the refused datagrams and fall asleep, so that this
    // work is not counted as a wake-up.
    std::this_thread::sleep_for(50ms);
    const auto wakeUps = wakeUpsOver(r.thread, 500ms);
    ASSERT_TRUE(wakeUps) << "no thread named " << r.thread;
    // A thread that polled, even every 100 ms, would wake about five times in the 500 ms. One
    // wake-up is allowed.
    EXPECT_LE(*wakeUps, 1) << "woke without a datagram";
    const auto before = std::chrono::steady_clock::now();
    r.close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the close waited";
    // wakeUpsOver() finds no thread of this name any more, so close() must have joined it and not
    // just asked it to stop.
    EXPECT_FALSE(wakeUpsOver(r.thread, 0ms)) << "the thread still runs";
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sacnOut.discoveriesSent(), 1u)
      << "the first discovery goes out at once, the next in 10 s";
}

TEST(SacnInput, SixteenLowPriorityFakesGiveWayToARealSource) {
  SacnOptions o;
  o.input = true;
  o.inputUniverse = 9;
  o.inputAddress = "127.0.0.1";
  o.inputPort = 0;
  SacnBoard board(o);
  ASSERT_TRUE(board.open()) << board.error();
  Wire wire(board.inputPort());
  auto dark = pattern(0);
  dark.fill(0);
  // Fills the source table to its last place: every fake has a CID of its own and so counts as a
  // separate source, all at priority 0, the lowest there is.
  for (int i = 0; i < kSacnMaxSources; ++i) {
    SacnHeader fake;
    fake.cid = randomCid();
    fake.priority = 0;
    fake.universe = 9;
    fake.sourceName = "fake";
    wire.send(encodeSacnPacket(fake, dark.data()));
  }
  // All the fakes must be in the table before the real source comes, otherwise it would find a
  // free place and replace nobody.
  ASSERT_TRUE(waitFor([&] { return board.framesReceived() == unsigned(kSacnMaxSources); }, 5s));
  ::testing::internal::CaptureStderr();
  SacnHeader real;
  real.cid = randomCid();
  real.priority = 100;
  real.universe = 9;
  real.sourceName = "desk";
  auto levels = pattern(70);
  wire.send(encodeSacnPacket(real, levels.data()));
  ASSERT_TRUE(waitFor([&] { return board.framesReceived() == unsigned(kSacnMaxSources + 1); }, 5s));
  board.close();
  const std::string told = ::testing::internal::GetCapturedStderr();
  std::uint8_t out[512];
  // Read after close(), which ends the receiving thread but leaves the last levels readable.
  board.readInputLevels(out);
  EXPECT_EQ(std::vector<int>(out, out + 512), asInts(levels));
  // One replacement is enough to let the real source in; the other fakes stay but lose to its
  // priority.
  EXPECT_EQ(board.sourcesReplaced(), 1u);
  EXPECT_EQ(told,
            "dimoria: sACN input: source table full (16 sources), lowest priority replaced: 1 (+1 "
            "since the last report), last from fake (priority 0) by desk (priority 100)\n");
}

TEST(ArtnetInput, TwoSendersMergeHighestTakesPrecedenceAndAThirdIsIgnored) {
  ArtnetOptions o;
  o.input = true;
  o.inputUniverse = 4;
  o.inputAddress = "127.0.0.1";
  o.inputPort = 0;
  ArtnetBoard board(o);
  ASSERT_TRUE(board.open()) << board.error();
  std::uint8_t a[512] = {}, b[512] = {}, c[512] = {};
  a[0] = 200;
  a[1] = 10;
  b[0] = 20;
  b[1] = 100;
  c[0] = c[1] = c[2] = 255;
  Wire(board.inputPort(), "127.0.0.1").send(encodeArtDmx(4, 1, a));
  // Waiting after each sender fixes the order of arrival, which decides the outcome: the first two
  // take part in the merge, and the third must be the one left out.
  ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 1; }, 5s));
  Wire(board.inputPort(), "127.0.0.2").send(encodeArtDmx(4, 1, b));
  ASSERT_TRUE(waitFor([&] { return board.framesReceived() == 2; }, 5s));
  Wire(board.inputPort(), "127.0.0.3").send(encodeArtDmx(4, 1, c));
  ASSERT_TRUE(waitFor([&] { return board.packetsIgnored() == 1; }, 5s));
  std::uint8_t out[512];
  board.readInputLevels(out);
  // The merge takes the higher level in each slot: max(200, 20) is 200 and max(10, 100) is 100.
  // The third sender had 255 in slots 0 to 2, so it would show in any of them.
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[1], 100);
  EXPECT_EQ(out[2], 0) << "the third sender's levels";
  board.close();
}

TEST(OscContactsPeer, OscsendClosesAndOpensContact5) {
  REQUIRE_PROGRAM("oscsend");
  OscContacts contacts(OscContactOptions{0, "127.0.0.1", {}});
  ASSERT_TRUE(contacts.open()) << contacts.error();
  const std::string port = std::to_string(contacts.port());
  // Runs the real oscsend and waits for its exit, so the messages of successive calls go out in
  // the order of the calls. Its output goes to a fresh directory, and the error text is shown if
  // it fails.
  auto oscsend = [&](const std::vector<std::string>& args) {
    Child c;
    std::vector<std::string> argv = {"oscsend", "127.0.0.1", port};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string dir = makeTempDir("oscsend");
    ASSERT_TRUE(c.start(argv, dir + "/out", dir + "/err"));
    EXPECT_EQ(c.wait(10s), 0) << readFile(dir + "/err");
    std::filesystem::remove_all(dir);
  };
  std::uint8_t bytes[4];

  oscsend({"/dimoria/contact/5", "i", "1"});
  ASSERT_TRUE(waitFor(
      [&] {
        contacts.readContacts(bytes);
        return bytes[0] == 0x10;
      },
      5s));
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);

  // Ignored: another path, a string, a contact beyond 32, a value of 2.
  oscsend({"/dimoria/contact/6", "s", "on"});
  oscsend({"/dimoria/other/6", "i", "1"});
  oscsend({"/dimoria/contact/33", "i", "1"});
  oscsend({"/dimoria/contact/6", "i", "2"});
  // The wait for the fourth ignored message proves that all four were handled before the contacts
  // are read again; an unchanged byte read earlier would prove nothing.
  ASSERT_TRUE(waitFor([&] { return contacts.messagesIgnored() == 4; }, 5s));
  contacts.readContacts(bytes);
  EXPECT_EQ(bytes[0], 0x10);

  // Floats and booleans, as controllers send them.
  oscsend({"/dimoria/contact/6", "f", "1.0"});
  oscsend({"/dimoria/contact/7", "T"});
  ASSERT_TRUE(waitFor(
      [&] {
        contacts.readContacts(bytes);
        // Contacts 5, 6 and 7 closed together: 0x10 + 0x20 + 0x40 = 0x70. The two messages come
        // from separate processes, so the test waits for the final state and not for the steps
        // between.
        return bytes[0] == 0x70;
      },
      5s));
  oscsend({"/dimoria/contact/6", "f", "0.0"});
  oscsend({"/dimoria/contact/7", "F"});
  ASSERT_TRUE(waitFor(
      [&] {
        contacts.readContacts(bytes);
        return bytes[0] == 0x10;
      },
      5s));
  EXPECT_EQ(contacts.messagesIgnored(), 4u);

  // A bundle stamped a day ahead acts now.
  const std::uint64_t dayAhead = (std::uint64_t{0xE0000000} + 86400) << 32;
  Wire(contacts.port())
      .send(encodeOscBundle(dayAhead, {encodeOscMessage("/dimoria/contact/9", "i", {1})}));
  ASSERT_TRUE(waitFor(
      [&] {
        contacts.readContacts(bytes);
        // Contact 9 is input 8, the first bit of the second byte. It arrives inside a bundle, so
        // this also shows that the messages in a bundle are unpacked.
        return bytes[1] == 0x01;
      },
      5s));

  oscsend({"/dimoria/contact/32", "i", "1"});
  oscsend({"/dimoria/contact/5", "i", "0"});
  ASSERT_TRUE(waitFor(
      [&] {
        contacts.readContacts(bytes);
        // Contact 32 is input 31, bit 7 of byte 3 and the last one there is. Byte 0 is back to 0
        // because contacts 6 and 7 were opened earlier and contact 5 opens now.
        return bytes[0] == 0 && bytes[3] == 0x80;
      },
      5s));
  contacts.close();
}

TEST(OscContactsPeer, RunMessagesReachTheHandlerOnlyFromAllowedSenders) {
  REQUIRE_PROGRAM("oscsend");
  OscContacts contacts(OscContactOptions{0, "127.0.0.1", {"127.0.0.1"}});
  ASSERT_TRUE(contacts.open()) << contacts.error();
  std::mutex mutex;
  std::vector<std::string> seen;
  // The handler is called on the receiving thread while the test goes on, hence the mutex around
  // `seen`. Each message becomes one line of text, and the master is rounded to whole percent so
  // that no float is compared.
  contacts.setRunHandler([&](const RunMessage& m) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(std::to_string(m.kind) + ":" + std::to_string(m.program) + ":" +
                   std::to_string(m.cueTenths) + ":" + std::to_string(std::lround(m.master * 100)));
  });
  const std::string port = std::to_string(contacts.port());
  auto oscsend = [&](const std::vector<std::string>& args) {
    Child c;
    std::vector<std::string> argv = {"oscsend", "127.0.0.1", port};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string dir = makeTempDir("oscsend");
    ASSERT_TRUE(c.start(argv, dir + "/out", dir + "/err"));
    EXPECT_EQ(c.wait(10s), 0) << readFile(dir + "/err");
    std::filesystem::remove_all(dir);
  };
  ::testing::internal::CaptureStderr();
  // From 127.0.0.2: refused before it is looked at.
  Wire(contacts.port(), "127.0.0.2").send(encodeOscMessage("/dimoria/go", "i", {1}));
  ASSERT_TRUE(waitFor([&] { return contacts.sendersRefused() == 1; }, 5s));
  oscsend({"/dimoria/go", "i", "3"});
  oscsend({"/dimoria/back", "i", "3"});
  oscsend({"/dimoria/goto", "if", "3", "5.5"});
  oscsend({"/dimoria/master", "f", "0.5"});
  oscsend({"/dimoria/go", "i", "17"});  // no such program: ignored
  // The refused message is in neither count: a sender not in the list is turned away before its
  // message is parsed. The program number 17 gets as far as the parser and is ignored there.
  ASSERT_TRUE(waitFor(
      [&] { return contacts.messagesTaken() == 4 && contacts.messagesIgnored() == 1; }, 5s));
  contacts.close();
  ::testing::internal::GetCapturedStderr();
  std::lock_guard<std::mutex> lock(mutex);
  // Programs are sent from 1 and arrive from 0, so 3 becomes 2. Cue 5.5 arrives as 55 tenths and
  // master 0.5 as 50 percent. A field that the message does not carry keeps its default: program
  // 0, cue 0, master 100.
  EXPECT_EQ(seen, (std::vector<std::string>{"0:2:0:100", "1:2:0:100", "2:2:55:100", "3:0:0:50"}));
}

// Every descriptor the transports and the contact source open is
// close-on-exec.
TEST(Descriptors, TransportsAndContactsOpenCloseOnExec) {
  // Taken before anything is opened, so descriptors that the test program itself holds are left
  // out of the check.
  const std::vector<int> before = openDescriptors();
  OscContacts contacts(OscContactOptions{0, "127.0.0.1", {}});
  ASSERT_TRUE(contacts.open()) << contacts.error();
  SacnOptions o;
  o.output = true;
  o.input = true;
  o.destinations = {"127.0.0.1"};
  o.inputAddress = "127.0.0.1";
  o.inputPort = 0;
  o.destinationPort = 9;
  SacnBoard sacn(o);
  ASSERT_TRUE(sacn.open()) << sacn.error();
  int opened = 0;
  for (int fd : openDescriptors()) {
    if (std::find(before.begin(), before.end(), fd) != before.end()) continue;
    // The listing opens a descriptor of its own to read the directory, and that one may be gone by
    // now; a closed number has no flags to test.
    if (::fcntl(fd, F_GETFD) < 0) continue;  // closed again since the listing
    ++opened;
    std::error_code ec;
    EXPECT_TRUE(isCloseOnExec(fd))
        << "descriptor " << fd << ": "
        << std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  }
  // Guards against an empty loop that would pass without testing anything: the contact socket, the
  // sACN sender and the sACN receiver make at least three.
  EXPECT_GE(opened, 3);
  sacn.close();
  contacts.close();
}

}  // namespace
}  // namespace dimoria::platform
