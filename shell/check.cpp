/*
 * Reports what a start would use, without starting the console. runCheck resolves the show
 * directory, picks and loads the configuration, prints it through describeConfig, then lists route
 * warnings and tries the web view's port. The report goes to `out`; a reason for failure goes to
 * `err` with a result of 1. The text builders only turn settings into words, so a line describes
 * what is configured, not what was found to work.
 */
#include "shell/check.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dmx/artnet.h"
#include "platform/dmx/board_factory.h"
#include "platform/dmx/ola_board.h"
#include "platform/dmx/sacn.h"
#include "platform/system/show_directory.h"
#include "platform/web/web_server.h"

namespace dimoria::shell {
namespace {

// Every item gets the same port: "a" and "b" with 6454 give "a:6454, b:6454". An empty list gives
// an empty text, so callers handle that case first.
std::string joined(const std::vector<std::string>& items, std::uint16_t port) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ", ";
    text += item + ":" + std::to_string(port);
  }
  return text;
}

std::string sacnOutput(const platform::Config::Sacn& s) {
  const std::string group = platform::sacnMulticastAddress(static_cast<std::uint16_t>(s.universe)) +
                            ":" + std::to_string(platform::kSacnPort);
  std::string text = "sACN (E1.31) universe " + std::to_string(s.universe) + ", priority " +
                     std::to_string(s.priority) + ", to ";
  // Without destinations the multicast group is named even when the multicast flag is off. With
  // destinations it is added only when the flag is on.
  if (s.destinations.empty()) return text + "the multicast group " + group;
  text += joined(s.destinations, platform::kSacnPort);
  if (s.multicast) text += " and the multicast group " + group;
  return text;
}

// Splits the number into its Art-Net parts: 291 is 0x123, so net 1, sub-net 2 and universe 3.
std::string artnetAddress(int portAddress) {
  return "port-address " + std::to_string(portAddress) + " (net " +
         std::to_string(portAddress >> 8) + ", sub-net " + std::to_string((portAddress >> 4) & 15) +
         ", universe " + std::to_string(portAddress & 15) + ")";
}

std::string artnetOutput(const platform::Config::Artnet& a) {
  std::string text = "Art-Net " + artnetAddress(a.universe) + ", to ";
  // An empty list means broadcast, so it has to be caught before joined, which would leave the
  // sentence without a target.
  if (a.destinations.empty()) {
    return text + "the broadcast address, port " + std::to_string(platform::kArtnetPort);
  }
  return text + joined(a.destinations, platform::kArtnetPort);
}

// Takes nothing from the configuration: the text always names the local machine and the default
// RPC port.
std::string olaDaemon() {
  return "olad at 127.0.0.1:" + std::to_string(platform::kOlaDefaultRpcPort);
}

std::string dmxOutput(const platform::Config& c) {
  // There is no default case, so a compiler can warn when an output kind is added without a text.
  // The return after the switch covers a value outside the enum.
  switch (c.dmx.output) {
    case platform::DmxOutput::Virtual: return "virtual (nothing is sent)";
    case platform::DmxOutput::Sacn: return sacnOutput(c.sacn);
    case platform::DmxOutput::Artnet: return artnetOutput(c.artnet);
    case platform::DmxOutput::Ola:
      return "OLA universe " + std::to_string(c.ola.outputUniverse) + ", through " + olaDaemon();
  }
  return "";
}

std::string dmxInput(const platform::Config& c) {
  switch (c.dmx.input) {
    case platform::DmxInput::None: return "none";
    case platform::DmxInput::Sacn: {
      std::string text = "sACN (E1.31) universe " + std::to_string(c.sacn.inputUniverse) +
                         ", UDP port " + std::to_string(platform::kSacnPort) +
                         " on every interface";
      // The group is left out only when destinations are listed and multicast is off. The flag and
      // the list are shared with the output, but the group comes from the input universe.
      if (c.sacn.multicast || c.sacn.destinations.empty()) {
        text += ", joining " +
                platform::sacnMulticastAddress(static_cast<std::uint16_t>(c.sacn.inputUniverse));
      }
      return text;
    }
    case platform::DmxInput::Artnet:
      return "Art-Net " + artnetAddress(c.artnet.inputUniverse) + ", UDP port " +
             std::to_string(platform::kArtnetPort) + " on every interface";
    case platform::DmxInput::Ola:
      return "OLA universe " + std::to_string(c.ola.inputUniverse) + ", through " + olaDaemon();
  }
  return "";
}

std::string orNone(const std::string& text) { return text.empty() ? "none" : text; }

// Every kind but Alsa reads as a raw device, None included, so call it only where a device is
// really named.
std::string midiText(platform::MidiKind kind, const std::string& target) {
  return (kind == platform::MidiKind::Alsa ? "ALSA sequencer port " : "raw device ") + target;
}

const char* fpsText(platform::TimecodeFps fps) {
  // Indexed by the enum's value without a check, so the texts must stay in the order of
  // TimecodeFps. A new enumerator needs its text here, or the index would run past the end.
  static const char* const kTexts[] = {"auto", "24", "25", "29.97 drop frame", "30"};
  return kTexts[static_cast<int>(fps)];
}

std::string timecodeSource(const platform::Config& c) {
  const platform::Config::Timecode& t = c.timecode;
  std::string text;
  // None returns straight away because the frame rate, freewheel and offset mean nothing without a
  // source. The other kinds set `text` and share the tail below.
  switch (t.source) {
    case platform::TimecodeSourceKind::None: return "none";
    case platform::TimecodeSourceKind::Mtc:
      text = "MTC from " + midiText(t.midiInput, t.midiInputTarget);
      break;
    case platform::TimecodeSourceKind::Artnet: text = "Art-Net timecode on UDP 6454"; break;
    case platform::TimecodeSourceKind::Ltc:
      // A WAV file takes precedence: when both are set, the capture device is not mentioned.
      text = t.ltcFile.empty() ? "LTC from ALSA capture device " + t.ltcDevice
                               : "LTC from WAV file " + t.ltcFile;
      break;
  }
  char tail[96];
  // A freewheel of 2 prints as "2.00 s" and an offset of 1, 2, 3, 4 as 01:02:03:04. Text beyond
  // the buffer would be cut, not written past it.
  std::snprintf(tail, sizeof tail, ", fps %s, freewheel %.2f s, offset %02d:%02d:%02d:%02d",
                fpsText(t.fps), t.freewheel, t.offset[0], t.offset[1], t.offset[2], t.offset[3]);
  return text + tail;
}

std::string timecodeSend(const platform::Config& c) {
  switch (c.timecode.send) {
    case platform::TimecodeSendKind::None: return "none";
    case platform::TimecodeSendKind::Artnet:
      // Timecode has no destination list of its own: it uses the one of the Art-Net DMX output,
      // and an empty list again means broadcast.
      return std::string("Art-Net OpTimeCode to ") +
             (c.timecode.send == platform::TimecodeSendKind::Artnet && c.artnet.destinations.empty()
                  ? "the broadcast address"
                  : "the Art-Net destinations");
    case platform::TimecodeSendKind::Mtc:
      return "MTC quarter frames to " + midiText(c.timecode.sendMidi, c.timecode.sendMidiTarget);
  }
  return "none";
}

}  // namespace

// Builds the lines in a fixed order and prints nothing itself. A feature that is switched off
// still gets a line saying so, which lets the reader tell "off" from "forgotten".
std::vector<std::string> describeConfig(const platform::Config& c) {
  std::vector<std::string> lines;
  lines.push_back("dmx output: " + dmxOutput(c));
  lines.push_back("dmx input: " + dmxInput(c));
  lines.push_back(c.contacts.source == platform::ContactSourceKind::Osc
                      ? "contacts: OSC on UDP port " + std::to_string(c.contacts.oscPort)
                      : "contacts: none");
  switch (c.midi.kind) {
    case platform::MidiKind::None: lines.push_back("midi: none"); break;
    case platform::MidiKind::Alsa:
      lines.push_back("midi: ALSA sequencer port " + c.midi.target);
      break;
    case platform::MidiKind::Raw: lines.push_back("midi: raw device " + c.midi.target); break;
  }
  if (c.serial.ports.empty()) lines.push_back("serial: none");
  // Ports are numbered from 1, as on the system settings screen; an empty list skips the loop and
  // leaves just the "none" line.
  for (std::size_t i = 0; i < c.serial.ports.size(); ++i) {
    lines.push_back("serial port " + std::to_string(i + 1) + ": " + c.serial.ports[i]);
  }
  switch (c.printer.kind) {
    case platform::PrinterKind::None: lines.push_back("printer: none"); break;
    case platform::PrinterKind::Device:
      lines.push_back("printer: device " + c.printer.target);
      break;
    case platform::PrinterKind::Cups:
      lines.push_back("printer: CUPS queue " + c.printer.target);
      break;
  }
  lines.push_back("floppy directory: " +
                  (c.floppy.dir.empty() ? "none (not ready)" : c.floppy.dir));
  lines.push_back("utility: " + orNone(c.utility.command));
  if (c.web.listen.empty()) {
    lines.push_back("web view: none");
  } else {
    // Says whether a token is set but not what it is, so the report can be shown without giving it
    // away.
    std::string text = "web view: TCP " + c.web.listen +
                       (c.web.token.empty() ? ", no token (read-only view)" : ", with a token") +
                       (c.web.keys ? ", keys allowed" : ", no keys") + ", at most " +
                       std::to_string(c.web.maxClients) + " live views";
    for (const std::string& host : c.web.hosts) text += ", host " + host;
    lines.push_back(text);
  }
  lines.push_back("timecode: " + timecodeSource(c));
  lines.push_back("timecode send: " + timecodeSend(c));
  return lines;
}

// With a show directory, platform::configPath decides. Without one, only DIMORIA_CONFIG can name a
// file; unset or empty gives an empty path, which runCheck takes as "every default". The null test
// matters because a std::string cannot be built from a null pointer.
std::string configFileFor(const std::optional<std::string>& showDirectory) {
  if (showDirectory) return platform::configPath(*showDirectory);
  const char* named = std::getenv("DIMORIA_CONFIG");
  return named && *named ? named : "";
}

// Returns 0 when no check failed and 1 otherwise. A bad configuration ends the run at once, since
// the later steps need its values.
int runCheck(platform::Files& files, std::ostream& out, std::ostream& err) {
  // Resolved only: --check never creates the directory.
  const std::optional<std::string> directory = platform::showDirectoryFrom(
      std::getenv("DIMORIA_HOME"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (directory) {
    out << "show directory: " << *directory
        << (files.exists(*directory) ? "" : " (not there yet: made on the first start)") << "\n";
  } else {
    out << "show directory: none (set DIMORIA_HOME, XDG_DATA_HOME or HOME)\n";
  }
  const std::string path = configFileFor(directory);
  platform::ConfigResult config;
  if (path.empty()) {
    out << "configuration: none (every default)\n";
    // Filled in by hand so that the steps below run the same way with or without a file.
    config.config = platform::Config{};
  } else {
    out << "configuration: " << path << (files.exists(path) ? "" : " (not there: every default)")
        << "\n";
    config = platform::loadConfigFile(path);
  }
  if (!config.config) {
    // Flushed first so that, on a shared terminal, the report so far appears before the error.
    out.flush();
    err << "dimoria: " << config.error << "\n";
    return 1;
  }
  for (const std::string& line : describeConfig(*config.config)) out << line << "\n";
  // Warnings only: the network may come up before the show.
  for (const std::string& warning : platform::outputRouteWarnings(*config.config)) {
    out << "warning: " << warning << "\n";
  }
  // The web view's port is had at start-up before the terminal; a port
  // another program holds stops the start-up, so it fails the check too.
  const platform::Config::Web& web = config.config->web;
  std::string why;
  // The port is tried only when the web view is configured; `why` receives the reason for the
  // message.
  if (!web.listen.empty() && !platform::canListenOn(web.address, web.port, &why)) {
    out.flush();
    err << "dimoria: web.listen: " << web.listen << ": the port cannot be had (" << why << ")\n";
    return 1;
  }
  // Tested last although it was known from the start, so the configuration and its warnings are
  // still reported before the run fails.
  if (!directory) {
    err << "dimoria: no show directory: the console would stop at start-up\n";
    return 1;
  }
  return 0;
}

}  // namespace dimoria::shell
