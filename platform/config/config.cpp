/*
 * Turns configuration text into a typed Config, or into one message that names the file, line and
 * key at fault, and chooses which file to read. At start-up the path from configPath goes to
 * loadConfigFile, which hands the text to parseConfig. There a Config filled with defaults is
 * overwritten key by key through the rows of configKeys(), while a ConfigReader collects errors.
 * The checks that compare several keys come after that walk, because they need the final values
 * and the line of each key read. A result carries a Config only when no error was recorded.
 */
#include "platform/config/config.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <toml++/toml.h>

#include "platform/config/config_table.h"
#include "platform/config/ip_network.h"

namespace dimoria::platform {

// Uses the position the parser stored in the node, so the message points at the value itself.
void ConfigReader::fail(const toml::node& node, const std::string& key, const std::string& why) {
  fail(node.source().begin.line, key, why);
}

// Keeps the error of the earliest line.
void ConfigReader::fail(std::uint32_t line, const std::string& key, const std::string& why) {
  if (!error_.empty() && line >= errorLine_) return;
  errorLine_ = line;
  error_ = file_ + ":" + std::to_string(line) + ": " + key + ": " + why;
}

// Both limits are included. As in the other readers here, nullopt means the error is already
// recorded, so a caller just returns and leaves its field alone. A float such as 1.0 is refused,
// since TOML gives it another type.
std::optional<std::int64_t> ConfigReader::integer(const toml::node& node, const std::string& key,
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

std::optional<std::string> ConfigReader::text(const toml::node& node, const std::string& key) {
  const auto* value = node.as_string();
  if (!value) {
    fail(node, key, "must be a string");
    return std::nullopt;
  }
  return value->get();
}

std::optional<bool> ConfigReader::boolean(const toml::node& node, const std::string& key) {
  const auto* value = node.as_boolean();
  if (!value) {
    fail(node, key, "must be true or false");
    return std::nullopt;
  }
  return value->get();
}

std::optional<double> ConfigReader::number(const toml::node& node, const std::string& key,
                                           double low, double high) {
  double v = 0;
  // An integer is accepted as well, so back_time = 2 need not be written as 2.0.
  if (const auto* f = node.as_floating_point()) {
    v = f->get();
  } else if (const auto* i = node.as_integer()) {
    v = static_cast<double>(i->get());
  } else {
    fail(node, key, "must be a number");
    return std::nullopt;
  }
  // NaN fails both comparisons the other way round: refused too.
  if (!(v >= low && v <= high)) {
    fail(node, key, "must be " + numberText(low) + " to " + numberText(high));
    return std::nullopt;
  }
  return v;
}

std::optional<std::vector<std::string>> ConfigReader::strings(const toml::node& node,
                                                              const std::string& key) {
  const auto* array = node.as_array();
  if (!array) {
    fail(node, key, "must be an array of strings");
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < array->size(); ++i) {
    // Each element is named by its index, as in sacn.destinations[1]. The first one that is not a
    // string refuses the whole array, while an empty array gives an empty list.
    const auto value = text((*array)[i], key + "[" + std::to_string(i) + "]");
    if (!value) return std::nullopt;
    out.push_back(*value);
  }
  return out;
}

// The check functions share one convention: an empty return accepts the value, anything else is
// the text of the error. The 16 bytes hold the larger of the two binary forms, IPv6; only the
// success of the conversion matters here.
std::string ipAddressCheck(const std::string& a) {
  unsigned char buffer[16];
  if (inet_pton(AF_INET, a.c_str(), buffer) == 1 || inet_pton(AF_INET6, a.c_str(), buffer) == 1) {
    return "";
  }
  return "\"" + a + "\" is not an IPv4 or IPv6 address";
}

std::string ipNetworkCheck(const std::string& a) {
  if (parseIpNetwork(a)) return "";
  return "\"" + a + "\" is not an address or network (192.168.1.0/24, fd00::/8)";
}

std::string singleAddressCheck(const std::string& a) {
  if (parseIpNetwork(a) && a.find('/') == std::string::npos) return "";
  return "\"" + a + "\" is not an IPv4 or IPv6 address";
}

// Whether the interface exists is only known when the transport opens.
std::string interfaceCheck(const std::string& value) {
  const auto n = parseIpNetwork(value);
  const bool address = n && n->family == 4 && value.find('/') == std::string::npos;
  // Linux keeps interface names in 16 bytes with the terminating null, so 15 characters is the
  // longest name. An empty value is accepted below and means that no interface was chosen.
  bool name = !value.empty() && value.size() < 16;
  for (char ch : value)
    if (ch <= ' ' || ch == '/' || ch == ':' || static_cast<unsigned char>(ch) >= 0x7f) name = false;
  if (!value.empty() && !address && !name) {
    return "\"" + value + "\" is not an interface name or IPv4 address";
  }
  return "";
}

// A TOML basic string: quoted, with quotes, backslashes and control
// characters escaped.
std::string tomlString(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(ch));
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string numberText(double value) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros: 600.0 gives 600 and 0.5 stays 0.5.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string tomlFloat(double value) {
  std::string text = numberText(value);
  // A bare 1 would be a TOML integer, so 1.0, which numberText shortens to 1, gets its .0 back. A
  // text such as 1e+06 is already a float by its exponent.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Runs the default of each row on this object, so the table is the one place where defaults are
// kept. A member that no row sets stays at its zero initializer.
Config::Config() {
  for (const ConfigKey& key : configKeys()) key.value.setDefault(*this);
}

namespace {

bool knownSection(const std::string& name) {
  for (const ConfigSection& s : configSections())
    if (name == s.name) return true;
  return false;
}

// The pointer goes into the static vector of configKeys() and stays valid for the whole run. Null
// means that the section has no such key.
const ConfigKey* findKey(const std::string& section, std::string_view key) {
  for (const ConfigKey& k : configKeys())
    if (section == k.section && key == k.key) return &k;
  return nullptr;
}

// A source or a send that names no device cannot work: refused at its key.
void checkTimecode(ConfigReader& parser, const Config& c,
                   const std::map<std::string, std::uint32_t>& lines) {
  // Gives 0 for a key that was not in the file. A source or send of mtc is not the default, so the
  // keys asked for below have been read and have a line.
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
void checkLoops(ConfigReader& parser, const Config& c,
                const std::map<std::string, std::uint32_t>& lines) {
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
    // Broken TOML ends here with the parser's own description, in the same FILE:LINE form but
    // without a key.
    result.error = fileName + ":" + std::to_string(error.source().begin.line) + ": " +
                   std::string(error.description());
    return result;
  }
  Config config;
  ConfigReader parser(fileName);
  std::map<std::string, std::uint32_t> lines;  // the line of every key read
  for (const auto& [sectionKey, sectionNode] : root) {
    const std::string name(sectionKey.str());
    if (!knownSection(name)) {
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
      const ConfigKey* row = findKey(name, key.str());
      if (!row) {
        parser.fail(key.source().begin.line ? key.source().begin.line : node.source().begin.line,
                    full, "unknown key");
        continue;
      }
      // Stored before the value is read, so even a refused value has its line for the checks
      // across keys.
      lines[full] = node.source().begin.line;
      // The row checks the value and writes it into config. The walk goes on after an error,
      // because a key visited later may stand on an earlier line.
      row->value.read(parser, node, full, config);
    }
  }
  // Checks across keys.
  checkLoops(parser, config, lines);
  checkTimecode(parser, config, lines);
  // A web view reachable from the network needs its token.
  if (parser.error().empty() && !config.web.listen.empty() && config.web.token.empty() &&
      !isLoopbackAddress(config.web.address)) {
    // Tried only while no error is recorded, since a report here could displace one from a later
    // line. The default of web.listen is empty, so a non-empty value means the key was read and
    // its line is in the map.
    parser.fail(lines["web.listen"], "web.listen",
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
  // Only a path that does not exist means defaults. Any other failure, such as a directory that
  // may not be searched, leaves st zeroed, so the regular-file test below refuses it.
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
  // Only a read error on the input counts. An empty file sets the fail bit of text, not the bad
  // bit of in, and then parses as an empty document with every default.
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
  // Avoids a doubled slash when the directory already ends in one. The empty test comes first
  // because back() must not be called on an empty string.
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
  // An explicit name wins without a look at the disk. A missing file is therefore not replaced by
  // one of the places below, and loadConfigFile turns it into the defaults.
  if (named && named[0] != '\0') return named;
  const std::string inShow = joined(showDirectory, "dimoria.toml");
  if (regularFile(inShow)) return inShow;
  std::string user;
  // A relative XDG_CONFIG_HOME is ignored and HOME is used instead. When it is absolute but holds
  // no file, HOME is not tried; the search goes on with the system directory.
  if (xdgConfigHome && xdgConfigHome[0] == '/') {
    user = joined(xdgConfigHome, "dimoria/dimoria.toml");
  } else if (home && home[0] == '/') {
    user = joined(home, ".config/dimoria/dimoria.toml");
  }
  if (!user.empty() && regularFile(user)) return user;
  const std::string system = joined(systemDirectory, "dimoria.toml");
  if (regularFile(system)) return system;
  // Nothing was found, so this path names a file that was not there a moment ago, which
  // loadConfigFile accepts.
  return inShow;
}

std::string configPath(const std::string& showDirectory) {
  // getenv gives null for an unset variable, and configPathFrom treats null and empty alike.
  return configPathFrom(showDirectory, std::getenv("DIMORIA_CONFIG"),
                        std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), "/etc/dimoria");
}

}  // namespace dimoria::platform
