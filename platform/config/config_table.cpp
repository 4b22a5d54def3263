// The rows of dimoria.toml. A new key is one row here (and its member in
// Config); then `cmake --build BUILD --target config_docs` rewrites
// docs/dimoria.toml.example and the README's table, which the test
// config_docs_check compares with these rows.
#include <arpa/inet.h>

#include "platform/config/config_table.h"

namespace dimoria::platform {
namespace {

// "a.b.c.d:port" or "[v6]:port".
bool splitListen(const std::string& text, std::string& address, int& port) {
  // Splits at the last colon, so the colons of an IPv6 address stay with the host: [::1]:8080
  // gives [::1] and 8080. The outputs are written only once both parts have passed.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  std::string host = text.substr(0, colon);
  const std::string portText = text.substr(colon + 1);
  // Digits alone rule out signs and spaces, and five of them at most keep std::stoi inside int.
  // The range test below then refuses 0 and 65536 to 99999.
  if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int value = std::stoi(portText);
  if (value < 1 || value > 65535) return false;
  unsigned char buffer[16];
  // IPv6 needs its brackets. Without them ::1:8080 splits into ::1 and 8080, and the host then
  // fails as an IPv4 address. The brackets are dropped here, so the stored address is in the plain
  // form that isLoopbackAddress can parse.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (inet_pton(AF_INET6, host.c_str(), buffer) != 1) return false;
  } else if (inet_pton(AF_INET, host.c_str(), buffer) != 1) {
    return false;
  }
  address = host;
  port = value;
  return true;
}

// A MIDI port as a kind and its target: the word for no port (`none`),
// alsa:<port name> or raw:<path>; `rawWhat` says what a raw path may name.
template <typename S>
ConfigValue midiPort(ConfigField<S, MidiKind> kind, ConfigField<S, std::string> target,
                     const std::string& none, const std::string& rawWhat) {
  // Two forms of the word for no port: noneText is quoted, because the example file prints it as
  // the TOML default, and shown is what people read. For none they are "none" and none; for an
  // empty word both are a pair of quotes, so that the choice stays visible in the list.
  const std::string noneText = "\"" + none + "\"";
  const std::string shown = none.empty() ? noneText : none;
  // The value is built from its allowed forms, its default as TOML text, the function that sets
  // the default and the one that reads a node. The lambdas capture by value, since they live in
  // the static table long after the arguments of this call are gone.
  return {shown + " | alsa:<ALSA sequencer port name> | raw:<" + rawWhat + ">", noneText,
          [=](Config& c) {
            kind(c) = MidiKind::None;
            target(c).clear();
          },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            // The wrong type has already been reported by text(), so there is nothing to add
            // before leaving.
            const auto value = r.text(n, k);
            if (!value) return;
            // Compared with the word of this very key: midi.output is switched off by none, while
            // the timecode ports use an empty string and refuse none as an unknown form.
            if (*value == none) {
              kind(c) = MidiKind::None;
              target(c).clear();
            } else if (value->rfind("alsa:", 0) == 0 && value->size() > 5) {
              // rfind at position 0 is a prefix test. The size test sends a bare alsa: on to the
              // error below, as a port without a name is no port. From alsa:Midi Through the
              // target becomes Midi Through.
              kind(c) = MidiKind::Alsa;
              target(c) = value->substr(5);
            } else if (value->rfind("raw:", 0) == 0 && value->size() > 4) {
              kind(c) = MidiKind::Raw;
              // The path is kept as written; whether it can be opened is not looked at here.
              target(c) = value->substr(4);
            } else {
              r.fail(n, k, "must be " + shown + ", alsa:<port name> or raw:<path>");
            }
          }};
}

// The form of the string decides the kind: the word none, the prefix cups: or a leading slash. The
// target is the queue name without its prefix in one case and the whole path in the other, so kind
// and target are set together.
ConfigValue printerDevice() {
  const auto kind = at(&Config::printer, &Config::Printer::kind);
  const auto target = at(&Config::printer, &Config::Printer::target);
  return {"none | <lp device path, e.g. /dev/usb/lp0> | cups:<queue name>", "\"none\"",
          [=](Config& c) {
            kind(c) = PrinterKind::None;
            target(c).clear();
          },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            const auto value = r.text(n, k);
            if (!value) return;
            if (*value == "none") {
              kind(c) = PrinterKind::None;
              target(c).clear();
            } else if (value->rfind("cups:", 0) == 0) {
              // The prefix has five characters, so this size means that nothing follows it. It
              // gets a message of its own, because the general one below would not say what is
              // missing.
              if (value->size() == 5) return r.fail(n, k, "cups: needs a queue name");
              kind(c) = PrinterKind::Cups;
              target(c) = value->substr(5);
            } else if (!value->empty() && (*value)[0] == '/') {
              // A path has to be absolute: /dev/usb/lp0 is taken, while lp0 falls through to the
              // error.
              kind(c) = PrinterKind::Device;
              target(c) = *value;
            } else {
              r.fail(n, k, "must be none, an absolute device path or cups:<queue>");
            }
          }};
}

// ADDRESS:PORT, kept whole and in its parts.
ConfigValue webListen() {
  return {"ADDRESS:PORT with an IPv4 address or [IPv6], or empty", "\"\"",
          [](Config& c) {
            c.web.listen.clear();
            c.web.address.clear();
            c.web.port = 0;
          },
          [](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            const auto value = r.text(n, k);
            // An empty string asks for no web server. The default already stands for that, and a
            // refused type was reported by text(), so both can leave without writing.
            if (!value || value->empty()) return;
            std::string address;
            int port = 0;
            // Parsed into locals first, so a refused value leaves listen, address and port as they
            // were.
            if (!splitListen(*value, address, port)) {
              return r.fail(n, k,
                            "must be ADDRESS:PORT with an IPv4 address or [IPv6] and a port 1 to "
                            "65535");
            }
            // The three fields describe one setting and are written together. parseConfig later
            // looks at listen to see whether there is a server, and at address to decide whether a
            // token is required.
            c.web.listen = *value;
            c.web.address = address;
            c.web.port = port;
          }};
}

// The source name field of E1.31 has 64 bytes including its terminating null, which leaves 63. The
// size counts bytes, so a UTF-8 name reaches the limit with fewer characters. An empty name passes
// and selects the default name.
std::string sourceNameCheck(const std::string& v) {
  return v.size() > 63 ? "at most 63 bytes" : "";
}

// Empty means that no token is set and is accepted at this point. Whether the listen address can
// do without one depends on another key, so parseConfig decides that after all keys are read.
std::string tokenCheck(const std::string& v) {
  return !v.empty() && v.size() < 16 ? "must be at least 16 characters" : "";
}

// Applied to the elements of serial.ports, where an empty entry would still take up a port number.
std::string devicePathCheck(const std::string& v) {
  return v.empty() ? "must be a device path" : "";
}

// A DNS name as a browser sends it in Host: labels of letters, digits and
// '-', separated by dots, at most 253 bytes.
std::string hostNameCheck(const std::string& name) {
  // Built before the tests, because each of the refusals below gives the same message.
  const std::string why = "\"" + name + "\" is not a host name (letters, digits, '-' and '.')";
  // With a dot at either end ruled out here, the loop only has to find empty labels in the middle.
  if (name.empty() || name.size() > 253 || name.front() == '.' || name.back() == '.') return why;
  std::size_t label = 0;
  for (const char ch : name) {
    if (ch == '.') {
      // Two dots in a row, as in foh..local, leave a label without characters.
      if (label == 0) return why;
      label = 0;
      continue;
    }
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == '-';
    // A label may have 63 characters, the limit of DNS, so the 64th is refused. The count is
    // raised only for a permitted character. A colon is not one, so foh.local:8080 is refused: the
    // name goes in without a port.
    if (!ok || ++label > 63) return why;
  }
  return "";
}

// An ALSA capture device, or file:<path> for a WAV file.
ConfigValue ltcDevice() {
  // One key fills two fields. A non-empty ltcFile means that a file is used, and ltcDevice is what
  // counts when it is empty. The name default is the one ALSA itself gives to its standard device.
  return {"<ALSA capture device> | file:<path of a WAV file>", "\"default\"",
          [](Config& c) {
            c.timecode.ltcDevice = "default";
            c.timecode.ltcFile.clear();
          },
          [](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            const auto value = r.text(n, k);
            if (!value) return;
            // Neither form names anything to read from, so this has to come before the prefix
            // test, which would store an empty path.
            if (value->empty() || *value == "file:") {
              r.fail(n, k, "must be an ALSA capture device or file:<path of a WAV file>");
            } else if (value->rfind("file:", 0) == 0) {
              // The device field keeps the value it had, so code that uses these settings has to
              // look at ltcFile first.
              c.timecode.ltcFile = value->substr(5);
            } else {
              c.timecode.ltcDevice = *value;
              c.timecode.ltcFile.clear();
            }
          }};
}

// "auto", 24, 25, 29.97 or 30, as a number or a string.
ConfigValue timecodeFps() {
  // The integer, float and string forms are brought to one text and compared with a single list,
  // so 25 and "25" mean the same.
  return {"auto | 24 | 25 | 29.97 (drop frame) | 30", "\"auto\"",
          [](Config& c) { c.timecode.fps = TimecodeFps::Auto; },
          [](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            std::string text;
            if (const auto* i = n.as_integer()) {
              text = std::to_string(i->get());
            } else if (const auto* f = n.as_floating_point()) {
              // The parser yields the same double as this literal when the file says 29.97, so an
              // exact comparison is enough. Other floats become a text that matches no word, which
              // means that 25.0 is refused although 25 is accepted.
              text = f->get() == 29.97 ? "29.97" : "?";
            } else if (const auto* t = n.as_string()) {
              text = t->get();
            }
            // The order has to be that of TimecodeFps, because the index is cast to the enum
            // below: 29.97 is at index 3, and so is Fps2997Drop. A new rate has to go into both at
            // the same place. Values of any other type leave text empty, match nothing and end in
            // the error.
            const char* words[] = {"auto", "24", "25", "29.97", "30"};
            for (int i = 0; i < 5; ++i) {
              if (text == words[i]) {
                c.timecode.fps = static_cast<TimecodeFps>(i);
                return;
              }
            }
            r.fail(n, k, "must be auto | 24 | 25 | 29.97 | 30");
          }};
}

// HH:MM:SS:FF (';' before FF allowed), frames up to 29.
ConfigValue timecodeOffset() {
  return {"HH:MM:SS:FF", "\"00:00:00:00\"",
          [](Config& c) {
            c.timecode.offset = {0, 0, 0, 0};
          },
          [](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            const auto value = r.text(n, k);
            if (!value) return;
            // Four pairs of digits and three separators make 11 characters. This is tested first,
            // and good also guards the loop, so a shorter string is never indexed past its end.
            bool good = value->size() == 11;
            int f[4] = {};
            for (int i = 0; good && i < 4; ++i) {
              // The pairs start at 0, 3, 6 and 9, with the separators at 2, 5 and 8 between them.
              // From 01:00:00;12 the loop collects 1, 0, 0 and 12.
              const char hi = (*value)[i * 3], lo = (*value)[i * 3 + 1];
              good = hi >= '0' && hi <= '9' && lo >= '0' && lo <= '9';
              f[i] = (hi - '0') * 10 + (lo - '0');
              if (good && i < 3) {
                const char sep = (*value)[i * 3 + 2];
                // The semicolon is the usual mark of drop-frame code and is taken only before the
                // frames.
                good = sep == ':' || (i == 2 && sep == ';');
              }
            }
            // good is tested first, so numbers computed from characters that are no digits are not
            // looked at. The frame limit is the same for every rate, because timecode.fps is a
            // separate key and this reader does not look at it.
            if (!good || f[0] > 23 || f[1] > 59 || f[2] > 59 || f[3] > 29) {
              return r.fail(n, k, "must be HH:MM:SS:FF (hours to 23, frames to 29)");
            }
            c.timecode.offset = {f[0], f[1], f[2], f[3]};
          }};
}

}  // namespace

// Lists the sections that parseConfig accepts, in the order in which configExample prints them. A
// key whose section is not listed here could not be used, as its table would be refused as
// unknown, and it would be absent from the example file too. A function with a static local is
// built on first use, so the list is ready even when another static object asks for it.
const std::vector<ConfigSection>& configSections() {
  // The second string is the note printed below the section header. configExample puts a hash in
  // front of each of its lines, so the notes hold plain text, with their own line breaks and
  // indentation.
  static const std::vector<ConfigSection> sections = {
      {"dmx",
       "Where the 512-channel output frame goes:\n"
       "  virtual  keeps the frame in memory (no network traffic)\n"
       "  sacn     ANSI E1.31 (streaming ACN) to the destinations below or the\n"
       "           universe's multicast group\n"
       "  artnet   Art-Net ArtDmx to the destinations below or the broadcast address\n"
       "  ola      the Open Lighting Architecture daemon"},
      {"sacn", ""},
      {"artnet", ""},
      {"ola", ""},
      {"contacts",
       "The 32 contact inputs: none, or OSC messages /dimoria/contact/N, N = 1 to\n"
       "32, with one argument: an integer (1 closed, 0 open), a float (0.5 or more\n"
       "closed, less open) or T / F. Messages in bundles act at once."},
      {"midi", ""},
      {"serial", "For example: ports = [\"/dev/ttyUSB0\", \"/dev/ttyUSB1\"]"},
      {"printer", ""},
      {"floppy",
       "Drive A is a directory: the mount point of a USB stick or floppy. The\n"
       "format command is run on the cleared terminal, split into words (quotes as\n"
       "in a shell) and started without a shell; exit code 0 means formatted:\n"
       "  format = \"mkfs.vfat -I -n DIMORIA /dev/sdb1\""},
      {"utility", ""},
      {"web",
       "The web view: the console's screen, the output levels and the players in\n"
       "a browser, live."},
      {"run",
       "Running by hand: a program in called run stands still until GO (Space on\n"
       "the run screen, /dimoria/go on the contact port); F3 switches a program."},
      {"timecode",
       "The external clock of main menu F6: programs armed there follow MIDI Time\n"
       "Code, Art-Net timecode (on the Art-Net port, through artnet.interface and\n"
       "artnet.input_allow) or LTC from audio."},
  };
  return sections;
}

// The single list behind defaults, parsing and both generated documents: Config's constructor,
// findKey, configExample and configReadmeTable all walk it. Within a section the order here is the
// order of the printed keys. The section and key together have to be unique, because findKey stops
// at the first match.
const std::vector<ConfigKey>& configKeys() {
  using C = Config;
  // A row gives the section, the key, how the value is read and its description. Building the rows
  // must not create a Config, since its constructor calls configKeys() and would enter this
  // initialization again. The default universes of output and input differ for each transport (1
  // and 2 for sACN, 0 and 1 for Art-Net, 1 and 2 for OLA), so switching on both directions without
  // further keys passes checkLoops. The OLA limit of 0xFFFFFFFF needs a 64-bit constant, as it
  // does not fit a signed 32-bit integer.
  static const std::vector<ConfigKey> keys = {
      {"dmx", "output",
       word(at(&C::dmx, &C::Dmx::output),
            {{"virtual", DmxOutput::Virtual},
             {"sacn", DmxOutput::Sacn},
             {"artnet", DmxOutput::Artnet},
             {"ola", DmxOutput::Ola}},
            DmxOutput::Virtual),
       "where the output frame goes"},
      {"dmx", "input",
       word(at(&C::dmx, &C::Dmx::input),
            {{"none", DmxInput::None},
             {"sacn", DmxInput::Sacn},
             {"artnet", DmxInput::Artnet},
             {"ola", DmxInput::Ola}},
            DmxInput::None),
       "where the DMX input merged with the players comes from"},

      {"sacn", "universe", integer(at(&C::sacn, &C::Sacn::universe), 1, 63999, 1),
       "output universe"},
      {"sacn", "input_universe", integer(at(&C::sacn, &C::Sacn::inputUniverse), 1, 63999, 2),
       "input universe, never the output universe"},
      {"sacn", "destinations",
       strings(at(&C::sacn, &C::Sacn::destinations), "IPv4 or IPv6 address literals",
               ipAddressCheck),
       "unicast receivers, or empty for the universe's multicast group 239.255.hi.lo"},
      {"sacn", "multicast", boolean(at(&C::sacn, &C::Sacn::multicast), false),
       "with destinations: also send to the group, and take the input from the input "
       "universe's group"},
      {"sacn", "priority", integer(at(&C::sacn, &C::Sacn::priority), 0, 200, 100),
       "the priority receivers merge by"},
      {"sacn", "interface",
       text(at(&C::sacn, &C::Sacn::interface), "", "an interface name or IPv4 address",
            interfaceCheck),
       "the network interface to send from and join groups on, or empty for the routing "
       "table's choice"},
      {"sacn", "source_name",
       text(at(&C::sacn, &C::Sacn::sourceName), "", "up to 63 bytes", sourceNameCheck),
       "the source name receivers show, or empty for Dimoria@<hostname>"},
      {"sacn", "input_allow",
       strings(at(&C::sacn, &C::Sacn::inputAllow), "addresses or networks such as 10.0.0.0/8",
               ipNetworkCheck),
       "senders the input takes, or empty for anyone who reaches the port"},

      {"artnet", "universe", integer(at(&C::artnet, &C::Artnet::universe), 0, 32767, 0),
       "15-bit port-address of the output"},
      {"artnet", "input_universe", integer(at(&C::artnet, &C::Artnet::inputUniverse), 0, 32767, 1),
       "input port-address, never the output universe"},
      {"artnet", "destinations",
       strings(at(&C::artnet, &C::Artnet::destinations), "IPv4 or IPv6 address literals",
               ipAddressCheck),
       "unicast nodes, or empty for the interface's broadcast address (255.255.255.255 "
       "without an interface)"},
      {"artnet", "interface",
       text(at(&C::artnet, &C::Artnet::interface), "", "an interface name or IPv4 address",
            interfaceCheck),
       "the network interface to send from and listen on, or empty for the routing table's "
       "choice"},
      {"artnet", "input_allow",
       strings(at(&C::artnet, &C::Artnet::inputAllow), "addresses or networks", ipNetworkCheck),
       "senders the input takes, or empty for anyone"},

      {"ola", "output_universe",
       integer(at(&C::ola, &C::Ola::outputUniverse), 0, 0xFFFFFFFFLL, std::uint32_t{1}),
       "OLA universe of the output"},
      {"ola", "input_universe",
       integer(at(&C::ola, &C::Ola::inputUniverse), 0, 0xFFFFFFFFLL, std::uint32_t{2}),
       "OLA universe of the input"},

      {"contacts", "source",
       word(at(&C::contacts, &C::Contacts::source),
            {{"none", ContactSourceKind::None}, {"osc", ContactSourceKind::Osc}},
            ContactSourceKind::None),
       "where the contact inputs come from"},
      {"contacts", "osc_port", integer(at(&C::contacts, &C::Contacts::oscPort), 1, 65535, 9000),
       "UDP port of the OSC messages"},
      {"contacts", "osc_bind",
       text(at(&C::contacts, &C::Contacts::oscBind), "127.0.0.1", "an IPv4 or IPv6 address",
            singleAddressCheck),
       "the address the OSC port listens on (0.0.0.0: every IPv4 interface)"},
      {"contacts", "allow",
       strings(at(&C::contacts, &C::Contacts::allow),
               "addresses or networks such as 192.168.1.0/24", ipNetworkCheck),
       "senders taken, or empty for anyone who can reach the port"},

      {"midi", "output",
       midiPort(at(&C::midi, &C::Midi::kind), at(&C::midi, &C::Midi::target), "none",
                "raw MIDI device or file path"),
       "where the cue programs' MIDI goes"},

      {"serial", "ports",
       strings(at(&C::serial, &C::Serial::ports), "up to 8 device paths", devicePathCheck, 8,
               "at most 8 ports"),
       "the RS-232 ports in port order (port 1 first)"},

      {"printer", "device", printerDevice(), "where reports are printed"},

      {"floppy", "dir", text(at(&C::floppy, &C::Floppy::dir), ""),
       "the directory that stands for drive A, or empty for a drive that is \"not ready\""},
      {"floppy", "format", text(at(&C::floppy, &C::Floppy::format), ""),
       "the command that formats it, or empty for none"},

      {"utility", "command", text(at(&C::utility, &C::Utility::command), ""),
       "started when the operator types its word in the main menu"},

      {"web", "listen", webListen(),
       "the web server's address, or empty for none; an address that is not loopback "
       "(0.0.0.0:8080) needs a token"},
      {"web", "token", text(at(&C::web, &C::Web::token), "", "at least 16 characters", tokenCheck),
       "sent by the page in the X-Dimoria-Token header; without it only the read-only view "
       "is served, and only on loopback"},
      {"web", "keys", boolean(at(&C::web, &C::Web::keys), false),
       "whether the page may send keys to the console (with the token)"},
      {"web", "max_clients", integer(at(&C::web, &C::Web::maxClients), 1, 16, 4),
       "live views at once"},
      {"web", "hosts",
       strings(at(&C::web, &C::Web::hosts), "host names such as foh.local", hostNameCheck),
       "Host names served besides the listen address (and localhost on loopback)"},

      {"run", "called_programs",
       integers(at(&C::run, &C::Run::calledPrograms), 1, 16, "program numbers 1 to 16"),
       "programs that start in called run (GO / BACK) on the run screen"},
      {"run", "back_time", number(at(&C::run, &C::Run::backTime), 0, 600, 1.0),
       "seconds of the fade that BACK makes; 0 = cut"},
      {"timecode", "source",
       word(at(&C::timecode, &C::Timecode::source),
            {{"none", TimecodeSourceKind::None},
             {"mtc", TimecodeSourceKind::Mtc},
             {"artnet", TimecodeSourceKind::Artnet},
             {"ltc", TimecodeSourceKind::Ltc}},
            TimecodeSourceKind::None),
       "the external clock of main menu F6"},
      {"timecode", "midi_input",
       midiPort(at(&C::timecode, &C::Timecode::midiInput),
                at(&C::timecode, &C::Timecode::midiInputTarget), "",
                "raw MIDI device, FIFO or file path"),
       "mtc: the MIDI input the code comes from"},
      {"timecode", "ltc_device", ltcDevice(), "ltc: where the audio comes from"},
      {"timecode", "fps", timecodeFps(), "the code's frame rate; auto: as the source says"},
      {"timecode", "freewheel", number(at(&C::timecode, &C::Timecode::freewheel), 0, 60, 1.0),
       "seconds of missing code bridged on the tick's clock"},
      {"timecode", "offset", timecodeOffset(),
       "subtracted from the code before it becomes the programs' clock"},
      {"timecode", "send",
       word(at(&C::timecode, &C::Timecode::send),
            {{"none", TimecodeSendKind::None},
             {"artnet", TimecodeSendKind::Artnet},
             {"mtc", TimecodeSendKind::Mtc}},
            TimecodeSendKind::None),
       "the internal-clock run sends its clock as timecode (artnet: to the Art-Net destinations)"},
      {"timecode", "send_midi_output",
       midiPort(at(&C::timecode, &C::Timecode::sendMidi),
                at(&C::timecode, &C::Timecode::sendMidiTarget), "",
                "raw MIDI device, FIFO or file path"),
       "mtc: where the sent code goes"},
  };
  // The vector is constant once built, so the pointers that findKey hands out stay valid.
  return keys;
}

}  // namespace dimoria::platform
