#include "platform/config/config.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <toml++/toml.h>

#include "platform/config/ip_network.h"

namespace dimoria::platform {
namespace {

constexpr std::size_t kMaxSerialPorts = 8;

class Parser {
 public:
  explicit Parser(std::string fileName) : file_(std::move(fileName)) {}

  // Keeps the error of the earliest line.
  void fail(const toml::node& node, const std::string& key, const std::string& why) {
    fail(node.source().begin.line, key, why);
  }
  void fail(std::uint32_t line, const std::string& key, const std::string& why) {
    if (!error_.empty() && line >= errorLine_) return;
    errorLine_ = line;
    error_ = file_ + ":" + std::to_string(line) + ": " + key + ": " + why;
  }
  const std::string& error() const { return error_; }

  std::optional<std::int64_t> integer(const toml::node& node, const std::string& key,
                                      std::int64_t low, std::int64_t high) {
    const auto* value = node.as_integer();
    if (!value) {
      fail(node, key, "must be an integer");
      return std::nullopt;
    }
    const std::int64_t v = value->get();
    if (v < low || v > high) {
      fail(node, key, "must be " + std::to_string(low) + " to " + std::to_string(high));
      return std::nullopt;
    }
    return v;
  }

  std::optional<std::string> text(const toml::node& node, const std::string& key) {
    const auto* value = node.as_string();
    if (!value) {
      fail(node, key, "must be a string");
      return std::nullopt;
    }
    return value->get();
  }

  std::optional<bool> boolean(const toml::node& node, const std::string& key) {
    const auto* value = node.as_boolean();
    if (!value) {
      fail(node, key, "must be true or false");
      return std::nullopt;
    }
    return value->get();
  }

  // A string that must be one of `words`; gives its index.
  std::optional<int> word(const toml::node& node, const std::string& key,
                          std::initializer_list<const char*> words) {
    const auto value = text(node, key);
    if (!value) return std::nullopt;
    std::string list;
    int index = 0;
    for (const char* w : words) {
      if (*value == w) return index;
      list += (index ? " | " : "") + std::string(w);
      ++index;
    }
    fail(node, key, "must be " + list);
    return std::nullopt;
  }

  std::optional<std::vector<std::string>> strings(const toml::node& node, const std::string& key) {
    const auto* array = node.as_array();
    if (!array) {
      fail(node, key, "must be an array of strings");
      return std::nullopt;
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < array->size(); ++i) {
      const auto value = text((*array)[i], key + "[" + std::to_string(i) + "]");
      if (!value) return std::nullopt;
      out.push_back(*value);
    }
    return out;
  }

  std::optional<std::vector<std::string>> addresses(const toml::node& node,
                                                    const std::string& key) {
    auto list = strings(node, key);
    if (!list) return std::nullopt;
    const auto* array = node.as_array();
    for (std::size_t i = 0; i < list->size(); ++i) {
      unsigned char buffer[16];
      const std::string& a = (*list)[i];
      if (inet_pton(AF_INET, a.c_str(), buffer) != 1 && inet_pton(AF_INET6, a.c_str(), buffer) != 1) {
        fail((*array)[i], key + "[" + std::to_string(i) + "]",
             "\"" + a + "\" is not an IPv4 or IPv6 address");
        return std::nullopt;
      }
    }
    return list;
  }

  // Addresses or CIDR networks (the allowed-sender lists).
  std::optional<std::vector<std::string>> networks(const toml::node& node, const std::string& key) {
    auto list = strings(node, key);
    if (!list) return std::nullopt;
    const auto* array = node.as_array();
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (!parseIpNetwork((*list)[i])) {
        fail((*array)[i], key + "[" + std::to_string(i) + "]",
             "\"" + (*list)[i] + "\" is not an address or network (192.168.1.0/24, fd00::/8)");
        return std::nullopt;
      }
    }
    return list;
  }

  std::optional<std::string> address(const toml::node& node, const std::string& key) {
    auto value = text(node, key);
    if (!value) return std::nullopt;
    const auto n = parseIpNetwork(*value);
    if (!n || value->find('/') != std::string::npos) {
      fail(node, key, "\"" + *value + "\" is not an IPv4 or IPv6 address");
      return std::nullopt;
    }
    return value;
  }

  // A network interface: its name or one of its IPv4 addresses; whether it
  // exists is only known when the transport opens.
  std::optional<std::string> interface(const toml::node& node, const std::string& key) {
    auto value = text(node, key);
    if (!value) return std::nullopt;
    const auto n = parseIpNetwork(*value);
    const bool address = n && n->family == 4 && value->find('/') == std::string::npos;
    bool name = !value->empty() && value->size() < 16;
    for (char ch : *value)
      if (ch <= ' ' || ch == '/' || ch == ':' || static_cast<unsigned char>(ch) >= 0x7f) name = false;
    if (!value->empty() && !address && !name) {
      fail(node, key, "\"" + *value + "\" is not an interface name or IPv4 address");
      return std::nullopt;
    }
    return value;
  }

 private:
  std::string file_;
  std::string error_;
  std::uint32_t errorLine_ = 0;
};

// "a.b.c.d:port" or "[v6]:port".
bool splitListen(const std::string& text, std::string& address, int& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  std::string host = text.substr(0, colon);
  const std::string portText = text.substr(colon + 1);
  if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int value = std::stoi(portText);
  if (value < 1 || value > 65535) return false;
  unsigned char buffer[16];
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

// The line of web.listen in the file being parsed, for the check that
// needs the token too.
std::uint32_t& webListenLine() {
  static thread_local std::uint32_t line = 0;
  return line;
}

using KeyHandler = std::function<void(Parser&, const toml::node&, const std::string&, Config&)>;
using Section = std::map<std::string, KeyHandler>;

template <typename T>
void assign(T& target, const std::optional<std::int64_t>& value) {
  if (value) target = static_cast<T>(*value);
}

// "" (none), alsa:<port name> or raw:<path>: a timecode MIDI port.
void midiTarget(Parser& p, const toml::node& n, const std::string& k, MidiKind& kind,
                std::string& target) {
  const auto value = p.text(n, k);
  if (!value) return;
  if (value->empty()) {
    kind = MidiKind::None;
    target.clear();
  } else if (value->rfind("alsa:", 0) == 0 && value->size() > 5) {
    kind = MidiKind::Alsa;
    target = value->substr(5);
  } else if (value->rfind("raw:", 0) == 0 && value->size() > 4) {
    kind = MidiKind::Raw;
    target = value->substr(4);
  } else {
    p.fail(n, k, "must be \"\", alsa:<port name> or raw:<path>");
  }
}

const std::map<std::string, Section>& schema() {
  static const std::map<std::string, Section> sections = {
      {"dmx",
       {{"output",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto w = p.word(n, k, {"virtual", "sacn", "artnet", "ola"}))
             c.dmx.output = static_cast<DmxOutput>(*w);
         }},
        {"input",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto w = p.word(n, k, {"none", "sacn", "artnet", "ola"}))
             c.dmx.input = static_cast<DmxInput>(*w);
         }}}},
      {"sacn",
       {{"universe",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.sacn.universe, p.integer(n, k, 1, 63999));
         }},
        {"input_universe",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.sacn.inputUniverse, p.integer(n, k, 1, 63999));
         }},
        {"destinations",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto list = p.addresses(n, k)) c.sacn.destinations = *list;
         }},
        {"multicast",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto b = p.boolean(n, k)) c.sacn.multicast = *b;
         }},
        {"priority",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.sacn.priority, p.integer(n, k, 0, 200));
         }},
        {"interface",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto t = p.interface(n, k)) c.sacn.interface = *t;
         }},
        {"source_name",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           auto t = p.text(n, k);
           if (!t) return;
           if (t->size() > 63) {
             p.fail(n, k, "at most 63 bytes");
             return;
           }
           c.sacn.sourceName = *t;
         }},
        {"input_allow",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto list = p.networks(n, k)) c.sacn.inputAllow = *list;
         }}}},
      {"artnet",
       {{"universe",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.artnet.universe, p.integer(n, k, 0, 32767));
         }},
        {"input_universe",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.artnet.inputUniverse, p.integer(n, k, 0, 32767));
         }},
        {"destinations",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto list = p.addresses(n, k)) c.artnet.destinations = *list;
         }},
        {"interface",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto t = p.interface(n, k)) c.artnet.interface = *t;
         }},
        {"input_allow",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto list = p.networks(n, k)) c.artnet.inputAllow = *list;
         }}}},
      {"ola",
       {{"output_universe",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.ola.outputUniverse, p.integer(n, k, 0, 0xFFFFFFFFLL));
         }},
        {"input_universe",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.ola.inputUniverse, p.integer(n, k, 0, 0xFFFFFFFFLL));
         }}}},
      {"contacts",
       {{"source",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto w = p.word(n, k, {"none", "osc"}))
             c.contacts.source = static_cast<ContactSourceKind>(*w);
         }},
        {"osc_port",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.contacts.oscPort, p.integer(n, k, 1, 65535));
         }},
        {"osc_bind",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto t = p.address(n, k)) c.contacts.oscBind = *t;
         }},
        {"allow",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto list = p.networks(n, k)) c.contacts.allow = *list;
         }}}},
      {"midi",
       {{"output",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           const auto value = p.text(n, k);
           if (!value) return;
           if (*value == "none") {
             c.midi.kind = MidiKind::None;
             c.midi.target.clear();
           } else if (value->rfind("alsa:", 0) == 0 && value->size() > 5) {
             c.midi.kind = MidiKind::Alsa;
             c.midi.target = value->substr(5);
           } else if (value->rfind("raw:", 0) == 0 && value->size() > 4) {
             c.midi.kind = MidiKind::Raw;
             c.midi.target = value->substr(4);
           } else {
             p.fail(n, k, "must be none, alsa:<port name> or raw:<path>");
           }
         }}}},
      {"serial",
       {{"ports",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           auto list = p.strings(n, k);
           if (!list) return;
           if (list->size() > kMaxSerialPorts) {
             p.fail(n, k, "at most 8 ports");
             return;
           }
           for (std::size_t i = 0; i < list->size(); ++i) {
             if ((*list)[i].empty()) {
               p.fail((*n.as_array())[i], k + "[" + std::to_string(i) + "]",
                      "must be a device path");
               return;
             }
           }
           c.serial.ports = *list;
         }}}},
      {"printer",
       {{"device",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           const auto value = p.text(n, k);
           if (!value) return;
           if (*value == "none") {
             c.printer.kind = PrinterKind::None;
             c.printer.target.clear();
           } else if (value->rfind("cups:", 0) == 0) {
             if (value->size() == 5) {
               p.fail(n, k, "cups: needs a queue name");
               return;
             }
             c.printer.kind = PrinterKind::Cups;
             c.printer.target = value->substr(5);
           } else if (!value->empty() && (*value)[0] == '/') {
             c.printer.kind = PrinterKind::Device;
             c.printer.target = *value;
           } else {
             p.fail(n, k, "must be none, an absolute device path or cups:<queue>");
           }
         }}}},
      {"floppy",
       {{"dir",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto t = p.text(n, k)) c.floppy.dir = *t;
         }},
        {"format",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto t = p.text(n, k)) c.floppy.format = *t;
         }}}},
      {"utility",
       {{"command",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto t = p.text(n, k)) c.utility.command = *t;
         }}}},
      {"web",
       {{"listen",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           const auto value = p.text(n, k);
           if (!value || value->empty()) return;
           std::string address;
           int port = 0;
           if (!splitListen(*value, address, port)) {
             p.fail(n, k, "must be ADDRESS:PORT with an IPv4 address or [IPv6] and a port 1 to 65535");
             return;
           }
           c.web.listen = *value;
           c.web.address = address;
           c.web.port = port;
           webListenLine() = n.source().begin.line;
         }},
        {"token",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           const auto value = p.text(n, k);
           if (!value) return;
           if (!value->empty() && value->size() < 16) {
             p.fail(n, k, "must be at least 16 characters");
             return;
           }
           c.web.token = *value;
         }},
        {"keys",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto b = p.boolean(n, k)) c.web.keys = *b;
         }},
        {"max_clients",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           assign(c.web.maxClients, p.integer(n, k, 1, 16));
         }}}},
      {"timecode",
       {{"source",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto w = p.word(n, k, {"none", "mtc", "artnet", "ltc"}))
             c.timecode.source = static_cast<TimecodeSourceKind>(*w);
         }},
        {"midi_input",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           midiTarget(p, n, k, c.timecode.midiInput, c.timecode.midiInputTarget);
         }},
        {"ltc_device",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           const auto value = p.text(n, k);
           if (!value) return;
           if (value->empty() || *value == "file:") {
             p.fail(n, k, "must be an ALSA capture device or file:<path of a WAV file>");
           } else if (value->rfind("file:", 0) == 0) {
             c.timecode.ltcFile = value->substr(5);
           } else {
             c.timecode.ltcDevice = *value;
             c.timecode.ltcFile.clear();
           }
         }},
        {"fps",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           // 24, 25 and 30 may be written as numbers, 29.97 too.
           std::string text;
           if (const auto* i = n.as_integer()) {
             text = std::to_string(i->get());
           } else if (const auto* f = n.as_floating_point()) {
             text = f->get() == 29.97 ? "29.97" : "?";
           } else if (const auto* t = n.as_string()) {
             text = t->get();
           }
           const char* words[] = {"auto", "24", "25", "29.97", "30"};
           for (int i = 0; i < 5; ++i) {
             if (text == words[i]) {
               c.timecode.fps = static_cast<TimecodeFps>(i);
               return;
             }
           }
           p.fail(n, k, "must be auto | 24 | 25 | 29.97 | 30");
         }},
        {"freewheel",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           double v = -1;
           if (const auto* i = n.as_integer()) v = static_cast<double>(i->get());
           if (const auto* f = n.as_floating_point()) v = f->get();
           if (!(v >= 0 && v <= 60)) {
             p.fail(n, k, "must be a number of seconds, 0 to 60");
             return;
           }
           c.timecode.freewheel = v;
         }},
        {"offset",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           const auto value = p.text(n, k);
           if (!value) return;
           int f[4] = {};
           const bool shaped = value->size() == 11 && std::sscanf(value->c_str(), "%2d:%2d:%2d%*[:;]%2d",
                                                                  &f[0], &f[1], &f[2], &f[3]) == 4;
           bool digits = shaped;
           for (std::size_t i = 0; digits && i < value->size(); ++i) {
             const char ch = (*value)[i];
             digits = (i % 3 == 2) ? (ch == ':' || (i == 8 && ch == ';')) : (ch >= '0' && ch <= '9');
           }
           if (!digits || f[0] > 23 || f[1] > 59 || f[2] > 59 || f[3] > 29) {
             p.fail(n, k, "must be HH:MM:SS:FF (hours to 23, frames to 29)");
             return;
           }
           for (int i = 0; i < 4; ++i) c.timecode.offset[i] = f[i];
         }},
        {"send",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           if (auto w = p.word(n, k, {"none", "artnet", "mtc"}))
             c.timecode.send = static_cast<TimecodeSendKind>(*w);
         }},
        {"send_midi_output",
         [](Parser& p, const toml::node& n, const std::string& k, Config& c) {
           midiTarget(p, n, k, c.timecode.sendMidi, c.timecode.sendMidiTarget);
         }}}},
  };
  return sections;
}

// A source or a send that names no device cannot work: refused at its key.
void checkTimecode(Parser& parser, const Config& c,
                   const std::map<std::string, std::uint32_t>& lines) {
  auto lineOf = [&](const char* key) {
    const auto it = lines.find(key);
    return it == lines.end() ? 0u : it->second;
  };
  if (c.timecode.source == TimecodeSourceKind::Mtc && c.timecode.midiInput == MidiKind::None)
    parser.fail(lineOf("timecode.source"), "timecode.source",
                "mtc needs timecode.midi_input (alsa:<port name> or raw:<path>)");
  if (c.timecode.send == TimecodeSendKind::Mtc && c.timecode.sendMidi == MidiKind::None)
    parser.fail(lineOf("timecode.send"), "timecode.send",
                "mtc needs timecode.send_midi_output (alsa:<port name> or raw:<path>)");
}

// Input and output on the same universe of one transport: the console would
// take its own frames as input and the merge could only hold the stage up.
void checkLoops(Parser& parser, const Config& c, const std::map<std::string, std::uint32_t>& lines) {
  auto refuse = [&](const std::string& section, const char* output, const char* input,
                    const std::string& transport, std::uint64_t universe) {
    // Named at whichever of the keys that make the loop comes last.
    std::uint32_t line = 0;
    std::string key = section + "." + input;
    for (const std::string& k : {std::string("dmx.output"), std::string("dmx.input"),
                                 section + "." + output, section + "." + input}) {
      const auto it = lines.find(k);
      if (it != lines.end() && it->second >= line) {
        line = it->second;
        key = k;
      }
    }
    parser.fail(line, key,
                "input and output are the same " + transport + " universe " +
                    std::to_string(universe) + " (the console would take its own output as input)");
  };
  if (c.dmx.output == DmxOutput::Sacn && c.dmx.input == DmxInput::Sacn &&
      c.sacn.universe == c.sacn.inputUniverse)
    refuse("sacn", "universe", "input_universe", "sACN", c.sacn.universe);
  if (c.dmx.output == DmxOutput::Artnet && c.dmx.input == DmxInput::Artnet &&
      c.artnet.universe == c.artnet.inputUniverse)
    refuse("artnet", "universe", "input_universe", "Art-Net", c.artnet.universe);
  if (c.dmx.output == DmxOutput::Ola && c.dmx.input == DmxInput::Ola &&
      c.ola.outputUniverse == c.ola.inputUniverse)
    refuse("ola", "output_universe", "input_universe", "OLA", c.ola.outputUniverse);
}

}  // namespace

ConfigResult parseConfig(const std::string& text, const std::string& fileName) {
  ConfigResult result;
  toml::table root;
  try {
    root = toml::parse(text, fileName);
  } catch (const toml::parse_error& error) {
    result.error = fileName + ":" + std::to_string(error.source().begin.line) + ": " +
                   std::string(error.description());
    return result;
  }
  Config config;
  Parser parser(fileName);
  std::map<std::string, std::uint32_t> lines;  // the line of every key read
  webListenLine() = 0;
  for (const auto& [sectionKey, sectionNode] : root) {
    const std::string name(sectionKey.str());
    const auto section = schema().find(name);
    if (section == schema().end()) {
      parser.fail(sectionKey.source().begin.line ? sectionKey.source().begin.line
                                                 : sectionNode.source().begin.line,
                  name, sectionNode.is_table() ? "unknown section" : "unknown key");
      continue;
    }
    const auto* table = sectionNode.as_table();
    if (!table) {
      parser.fail(sectionNode, name, "must be a table");
      continue;
    }
    for (const auto& [key, node] : *table) {
      const std::string full = name + "." + std::string(key.str());
      const auto handler = section->second.find(std::string(key.str()));
      if (handler == section->second.end()) {
        parser.fail(key.source().begin.line ? key.source().begin.line : node.source().begin.line,
                    full, "unknown key");
        continue;
      }
      lines[full] = node.source().begin.line;
      handler->second(parser, node, full, config);
    }
  }
  checkLoops(parser, config, lines);
  checkTimecode(parser, config, lines);
  // A web view reachable from the network needs its token.
  if (parser.error().empty() && !config.web.listen.empty() && config.web.token.empty() &&
      !isLoopbackAddress(config.web.address)) {
    parser.fail(webListenLine(), "web.listen",
                "a web view on a non-loopback address needs web.token");
  }
  if (!parser.error().empty()) {
    result.error = parser.error();
    return result;
  }
  result.config = std::move(config);
  return result;
}

ConfigResult loadConfigFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    ConfigResult result;
    result.config = Config{};
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!S_ISREG(st.st_mode) || !in) {
    ConfigResult result;
    result.error = path + ": cannot be read";
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    ConfigResult result;
    result.error = path + ": cannot be read";
    return result;
  }
  return parseConfig(text.str(), path);
}

bool isLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

namespace {

std::string joined(const std::string& directory, const char* name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool regularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string configPathFrom(const std::string& showDirectory, const char* named,
                           const char* xdgConfigHome, const char* home,
                           const std::string& systemDirectory) {
  if (named && named[0] != '\0') return named;
  const std::string inShow = joined(showDirectory, "dimoria.toml");
  if (regularFile(inShow)) return inShow;
  std::string user;
  if (xdgConfigHome && xdgConfigHome[0] == '/') {
    user = joined(xdgConfigHome, "dimoria/dimoria.toml");
  } else if (home && home[0] == '/') {
    user = joined(home, ".config/dimoria/dimoria.toml");
  }
  if (!user.empty() && regularFile(user)) return user;
  const std::string system = joined(systemDirectory, "dimoria.toml");
  if (regularFile(system)) return system;
  return inShow;
}

std::string configPath(const std::string& showDirectory) {
  return configPathFrom(showDirectory, std::getenv("DIMORIA_CONFIG"),
                        std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), "/etc/dimoria");
}

}  // namespace dimoria::platform
