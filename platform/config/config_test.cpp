/*
 * Checks the way from TOML text to either a filled Config or a one-line error, together with the
 * row table behind it, the matching of IP networks and the search for the file. Tests of whole
 * documents hand a text to parseConfig and look at the two halves of its result, config and error.
 * Two tests instead take a value kind from the table header and run its setDefault and read on a
 * variable of their own, with no section of Config in between. Refusals from rows and cross-key
 * checks are compared as complete strings, so a reworded message must be changed here too. The
 * tests that touch files build their own temporary directory, and the one that sets an environment
 * variable puts it back.
 */
#include "platform/config/config.h"
#include "platform/config/config_table.h"
#include "platform/config/ip_network.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace dimoria::platform {
namespace {

// A file that cannot be opened gives an empty string rather than an error, so the caller has to
// test for emptiness.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Works in two halves: the shipped example must parse to the defaults, then a text with other
// values must land field by field in the right members. The first half alone could not show that a
// key is stored in the wrong place, since each field would hold its default anyway.
TEST(Config, ExampleFileGivesTheDefaults) {
  const std::string path = std::string(DIMORIA_SOURCE_DIR) + "/docs/dimoria.toml.example";
  const std::string text = readText(path);
  // An empty text is a valid configuration and also gives defaults. Without this stop, a missing
  // example file would pass the checks below without having been read.
  ASSERT_FALSE(text.empty());
  const ConfigResult result = parseConfig(text, "dimoria.toml.example");
  ASSERT_TRUE(result.config) << result.error;
  const Config& c = *result.config;
  EXPECT_EQ(c.dmx.output, DmxOutput::Virtual);
  EXPECT_EQ(c.dmx.input, DmxInput::None);
  EXPECT_EQ(c.sacn.universe, 1);
  EXPECT_EQ(c.sacn.inputUniverse, 2);
  EXPECT_TRUE(c.sacn.destinations.empty());
  EXPECT_FALSE(c.sacn.multicast);
  EXPECT_EQ(c.sacn.priority, 100);
  EXPECT_EQ(c.artnet.universe, 0);
  EXPECT_EQ(c.artnet.inputUniverse, 1);
  EXPECT_TRUE(c.artnet.destinations.empty());
  EXPECT_EQ(c.ola.outputUniverse, 1u);
  EXPECT_EQ(c.ola.inputUniverse, 2u);
  EXPECT_TRUE(c.run.calledPrograms.empty());
  EXPECT_EQ(c.run.backTime, 1.0);
  EXPECT_EQ(c.contacts.source, ContactSourceKind::None);
  EXPECT_EQ(c.contacts.oscPort, 9000);
  EXPECT_EQ(c.contacts.oscBind, "127.0.0.1");
  EXPECT_TRUE(c.contacts.allow.empty());
  EXPECT_TRUE(c.sacn.inputAllow.empty());
  EXPECT_TRUE(c.artnet.inputAllow.empty());
  EXPECT_EQ(c.sacn.interface, "");
  EXPECT_EQ(c.sacn.sourceName, "");
  EXPECT_EQ(c.artnet.interface, "");
  EXPECT_EQ(c.midi.kind, MidiKind::None);
  EXPECT_EQ(c.midi.target, "");
  EXPECT_TRUE(c.serial.ports.empty());
  EXPECT_EQ(c.printer.kind, PrinterKind::None);
  EXPECT_EQ(c.printer.target, "");
  EXPECT_EQ(c.floppy.dir, "");
  EXPECT_EQ(c.floppy.format, "");
  EXPECT_EQ(c.utility.command, "");
  // Leaves to the equality of Config the sections that have no line above, such as web, run's
  // neighbours and timecode.
  EXPECT_TRUE(c == Config{}) << "the example gives every default";

  // Every section and key of the example is one the parser knows: the
  // example with every value changed reads back field by field.
  const ConfigResult changed = parseConfig(R"(
[dmx]
output = "sacn"
input = "artnet"
[sacn]
universe = 63999
input_universe = 7
destinations = ["127.0.0.2", "::1"]
multicast = true
priority = 200
interface = "eth1"
source_name = "Booth"
input_allow = ["10.0.0.0/8", "fd00::1"]
[artnet]
universe = 32767
input_universe = 3
destinations = ["127.0.0.3"]
interface = "10.1.2.3"
input_allow = ["2.0.0.0/8"]
[ola]
output_universe = 4294967295
input_universe = 0
[contacts]
source = "osc"
osc_port = 65535
osc_bind = "0.0.0.0"
allow = ["192.168.1.20", "192.168.2.0/24"]
[midi]
output = "alsa:Midi Through:0"
[serial]
ports = ["/dev/ttyUSB0", "/dev/ttyS1"]
[printer]
device = "cups:office"
[floppy]
dir = "/media/usb"
format = "mkfs.vfat /dev/sdb1"
[utility]
command = "htop"
)",
                                           "full.toml");
  // Several values sit on their upper limit (63999, 32767, 65535, 200), so the range check must
  // include its ends. Output goes to sACN and input comes from Art-Net, which keeps this text
  // clear of the refusal of a loop on one transport.
  ASSERT_TRUE(changed.config) << changed.error;
  const Config& f = *changed.config;
  EXPECT_EQ(f.dmx.output, DmxOutput::Sacn);
  EXPECT_EQ(f.dmx.input, DmxInput::Artnet);
  EXPECT_EQ(f.sacn.universe, 63999);
  EXPECT_EQ(f.sacn.inputUniverse, 7);
  EXPECT_EQ(f.sacn.destinations, (std::vector<std::string>{"127.0.0.2", "::1"}));
  EXPECT_TRUE(f.sacn.multicast);
  EXPECT_EQ(f.sacn.priority, 200);
  EXPECT_EQ(f.artnet.universe, 32767);
  EXPECT_EQ(f.artnet.inputUniverse, 3);
  EXPECT_EQ(f.artnet.destinations, std::vector<std::string>{"127.0.0.3"});
  // The largest 32-bit unsigned value: it is read as a 64-bit integer, checked against the range
  // and then cast, so it must arrive neither negative nor cut.
  EXPECT_EQ(f.ola.outputUniverse, 4294967295u);
  EXPECT_EQ(f.ola.inputUniverse, 0u);
  EXPECT_EQ(f.contacts.source, ContactSourceKind::Osc);
  EXPECT_EQ(f.contacts.oscPort, 65535);
  EXPECT_EQ(f.contacts.oscBind, "0.0.0.0");
  EXPECT_EQ(f.contacts.allow, (std::vector<std::string>{"192.168.1.20", "192.168.2.0/24"}));
  EXPECT_EQ(f.sacn.interface, "eth1");
  EXPECT_EQ(f.sacn.sourceName, "Booth");
  EXPECT_EQ(f.sacn.inputAllow, (std::vector<std::string>{"10.0.0.0/8", "fd00::1"}));
  EXPECT_EQ(f.artnet.interface, "10.1.2.3");
  EXPECT_EQ(f.artnet.inputAllow, std::vector<std::string>{"2.0.0.0/8"});
  EXPECT_EQ(f.midi.kind, MidiKind::Alsa);
  // Only the leading "alsa:" selects the kind and is taken off. The later colon belongs to the
  // port name, so "alsa:Midi Through:0" leaves "Midi Through:0".
  EXPECT_EQ(f.midi.target, "Midi Through:0");
  EXPECT_EQ(f.serial.ports, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS1"}));
  EXPECT_EQ(f.printer.kind, PrinterKind::Cups);
  EXPECT_EQ(f.printer.target, "office");
  EXPECT_EQ(f.floppy.dir, "/media/usb");
  EXPECT_EQ(f.floppy.format, "mkfs.vfat /dev/sdb1");
  EXPECT_EQ(f.utility.command, "htop");
}

// A row the table cannot serve: a key in a section the file may not have,
// a section without keys, a key twice, a default its own kind refuses.
TEST(ConfigTable, EveryRowIsReadableAndItsDefaultReadsBack) {
  // Both sets find duplicates through insert, whose second member is false when the element was
  // already there.
  std::set<std::string> sections, keys;
  for (const ConfigSection& s : configSections())
    EXPECT_TRUE(sections.insert(s.name).second) << s.name;
  // Collects the sections that rows refer to. Compared with the declared sections at the end, it
  // shows a section that has no key, while the check inside the loop shows a key whose section was
  // not declared.
  std::set<std::string> used;
  for (const ConfigKey& k : configKeys()) {
    // The name is qualified by its section because one key may occur in several: sacn.interface
    // and artnet.interface are two rows, not a duplicate.
    const std::string name = std::string(k.section) + "." + k.key;
    EXPECT_TRUE(sections.count(k.section)) << name << ": its section is not in configSections()";
    EXPECT_TRUE(keys.insert(name).second) << name << " twice";
    EXPECT_NE(std::string(k.doc), "") << name;
    used.insert(k.section);
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a chain of +.
    std::string text = "[";
    // Builds a document with this one key set to its documented default, for example "[sacn]",
    // then "universe = 1". A fault is thereby tied to a single row.
    text += k.section;
    text += "]\n";
    text += k.key;
    text += " = ";
    text += k.value.fallback;
    text += "\n";
    const ConfigResult r = parseConfig(text, "d.toml");
    // Fatal, since the next line dereferences the result. It also catches a word() row whose
    // fallback is not in its word list: the written default is then an empty string, which matches
    // no word and is refused.
    ASSERT_TRUE(r.config) << name << ": " << r.error;
    // The other keys are absent and take their defaults, so a difference can only come from this
    // row: its written fallback and its setDefault disagree.
    EXPECT_TRUE(*r.config == Config{}) << name << ": its written default is not its default";
  }
  EXPECT_EQ(used, sections) << "a section without keys";
  // The rows passed one at a time; this reads them together, where a fault between keys or in the
  // layout of the generated text would show.
  const ConfigResult example = parseConfig(configExample(), "example");
  ASSERT_TRUE(example.config) << example.error;
  EXPECT_TRUE(*example.config == Config{});
}

// Each word maps to its own value, whatever the order of the enum.
TEST(ConfigTable, WordsMapToTheirValues) {
  // Falls back to a default Config when the text is refused. The failure is already recorded by
  // then, and a fatal ASSERT cannot be used in a lambda that returns a value.
  const auto read = [](const std::string& text) {
    const ConfigResult r = parseConfig(text, "w.toml");
    EXPECT_TRUE(r.config) << text << r.error;
    return r.config.value_or(Config{});
  };
  // The pairs are written out here rather than taken from the table, so a word joined to the wrong
  // enumerator in the table does not go unnoticed. Outputs have "virtual" where inputs have
  // "none".
  const std::pair<const char*, DmxOutput> outputs[] = {{"virtual", DmxOutput::Virtual},
                                                       {"sacn", DmxOutput::Sacn},
                                                       {"artnet", DmxOutput::Artnet},
                                                       {"ola", DmxOutput::Ola}};
  for (const auto& [w, e] : outputs) {
    EXPECT_EQ(read(std::string("[dmx]\noutput = \"") + w + "\"\n").dmx.output, e) << w;
  }
  const std::pair<const char*, DmxInput> inputs[] = {{"none", DmxInput::None},
                                                     {"sacn", DmxInput::Sacn},
                                                     {"artnet", DmxInput::Artnet},
                                                     {"ola", DmxInput::Ola}};
  for (const auto& [w, e] : inputs) {
    EXPECT_EQ(read(std::string("[dmx]\ninput = \"") + w + "\"\n").dmx.input, e) << w;
  }
  EXPECT_EQ(read("[contacts]\nsource = \"osc\"\n").contacts.source, ContactSourceKind::Osc);
  EXPECT_EQ(read("[contacts]\nsource = \"none\"\n").contacts.source, ContactSourceKind::None);
}

// The kind of the keys in seconds: floats and integers in range, anything
// else refused with the key's line.
TEST(ConfigTable, NumbersTakeFloatsAndIntegersInRange) {
  // Stands in for a field of Config. The value -1 lies outside the range 0 to 10 used below, so
  // finding it afterwards means that nothing was stored.
  double stored = -1;
  // number() takes any callable that returns a double&, so the lambda can ignore its Config and
  // point to the local variable.
  const ConfigValue value = number([&](Config&) -> double& { return stored; }, 0, 10, 1);
  // The two texts differ in form on purpose: the range is written for a reader as "0 to 10", while
  // the default keeps its point, "1.0", and so stays a TOML float.
  EXPECT_EQ(value.values, "0 to 10");
  EXPECT_EQ(value.fallback, "1.0");
  Config config;
  value.setDefault(config);
  EXPECT_EQ(stored, 1.0);
  // Refused values expect -1, the mark set before the read, so a refusal must leave the field
  // alone. Integers and exponents count as numbers: 10 and 1e1 both store 10, the upper limit. A
  // nan compares false with both limits, so a test of the form "below low or above high" would let
  // it through; the case here demands the range error.
  const struct {
    const char* text;
    double stored;
    const char* error;
  } cases[] = {
      {"x = 2.5", 2.5, ""},
      {"x = 0", 0, ""},
      {"x = 10", 10, ""},
      {"x = 1e1", 10, ""},
      {"x = 10.01", -1, "n.toml:1: t.x: must be 0 to 10"},
      {"x = -0.5", -1, "n.toml:1: t.x: must be 0 to 10"},
      {"x = nan", -1, "n.toml:1: t.x: must be 0 to 10"},
      {"x = inf", -1, "n.toml:1: t.x: must be 0 to 10"},
      {"x = \"1\"", -1, "n.toml:1: t.x: must be a number"},
      {"x = true", -1, "n.toml:1: t.x: must be a number"},
  };
  for (const auto& c : cases) {
    // Set again for each case, or a value accepted by an earlier one would look like a value
    // stored by this one.
    stored = -1;
    const toml::table table = toml::parse(c.text);
    // A new reader for each case, because a reader holds on to the error of the earliest line and
    // would carry one case's error into the next.
    ConfigReader reader("n.toml");
    value.read(reader, *table.get("x"), "t.x", config);
    EXPECT_EQ(stored, c.stored) << c.text;
    EXPECT_EQ(reader.error(), c.error) << c.text;
  }
  EXPECT_EQ(tomlFloat(0.25), "0.25");
  EXPECT_EQ(toml::parse("x = " + tomlFloat(30))["x"].value<double>(), 30.0);
}

TEST(ConfigTable, IntegerListsTakeIntegersInRange) {
  // 99 is outside 1 to 16 and marks an untouched list. It also gives setDefault something to
  // clear, as the default of this kind is the empty list.
  std::vector<int> stored{99};
  const ConfigValue value = integers([&](Config&) -> std::vector<int>& { return stored; }, 1, 16);
  EXPECT_EQ(value.values, "integers 1 to 16");
  Config config;
  value.setDefault(config);
  EXPECT_TRUE(stored.empty());
  const struct {
    const char* text;
    std::vector<int> stored;
    const char* error;
  } cases[] = {
      {"x = [1, 16, 3]", {1, 16, 3}, ""},
      {"x = []", {}, ""},
      {"x = [1, 17]", {99}, "n.toml:1: t.x[1]: must be 1 to 16"},
      {"x = [\n  2,\n  1.5\n]", {99}, "n.toml:3: t.x[1]: must be an integer"},
      {"x = 3", {99}, "n.toml:1: t.x: must be an array of integers"},
  };
  for (const auto& c : cases) {
    stored = {99};
    const toml::table table = toml::parse(c.text);
    ConfigReader reader("n.toml");
    value.read(reader, *table.get("x"), "t.x", config);
    EXPECT_EQ(stored, c.stored) << c.text;
    EXPECT_EQ(reader.error(), c.error) << c.text;
  }
}

TEST(ConfigTable, WrittenStringsReadBack) {
  // The samples hold what a quoted TOML string could lose: quotes, a backslash, a tab and
  // multi-byte UTF-8. Each must come back byte for byte, as the example text writes its string
  // defaults with tomlString.
  for (const std::string& text : {std::string("plain"), std::string("a \"quoted\" \\ path"),
                                  std::string("tab\there"), std::string("日本語")}) {
    const ConfigResult r = parseConfig("[utility]\ncommand = " + tomlString(text) + "\n", "s.toml");
    ASSERT_TRUE(r.config) << tomlString(text) << ": " << r.error;
    EXPECT_EQ(r.config->utility.command, text);
  }
}

TEST(Config, OtherDeviceForms) {
  // Covers the forms that the full example leaves out. "raw:" is taken off the MIDI target,
  // whereas a printer given as an absolute path has no prefix and keeps its whole text as target.
  // The empty text shows both kinds at None with empty targets.
  const struct {
    const char* text;
    MidiKind midi;
    const char* midiTarget;
    PrinterKind printer;
    const char* printerTarget;
  } cases[] = {
      {"[midi]\noutput = \"raw:/dev/snd/midiC1D0\"\n[printer]\ndevice = \"/dev/usb/lp0\"\n",
       MidiKind::Raw, "/dev/snd/midiC1D0", PrinterKind::Device, "/dev/usb/lp0"},
      {"", MidiKind::None, "", PrinterKind::None, ""},
  };
  for (const auto& c : cases) {
    const ConfigResult r = parseConfig(c.text, "t.toml");
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->midi.kind, c.midi);
    EXPECT_EQ(r.config->midi.target, c.midiTarget);
    EXPECT_EQ(r.config->printer.kind, c.printer);
    EXPECT_EQ(r.config->printer.target, c.printerTarget);
  }
}

// Errors have the form file:line: section.key: reason, with an index after the key when one item
// of an array is at fault.
TEST(Config, ErrorsNameFileLineAndKey) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[dmx]\noutput = \"dmx512\"\n",
       "c.toml:2: dmx.output: must be virtual | sacn | artnet | ola"},
      {"[dmx]\ninput = \"virtual\"\n", "c.toml:2: dmx.input: must be none | sacn | artnet | ola"},
      {"[dmx]\n\n\nspeed = 3\n", "c.toml:4: dmx.speed: unknown key"},
      {"[lights]\nx = 1\n", "c.toml:1: lights: unknown section"},
      {"verbose = true\n", "c.toml:1: verbose: unknown key"},
      {"dmx = 5\n", "c.toml:1: dmx: must be a table"},
      {"[sacn]\nuniverse = 0\n", "c.toml:2: sacn.universe: must be 1 to 63999"},
      {"[sacn]\nuniverse = 64000\n", "c.toml:2: sacn.universe: must be 1 to 63999"},
      {"[sacn]\nuniverse = \"1\"\n", "c.toml:2: sacn.universe: must be an integer"},
      {"[sacn]\nuniverse = 1.0\n", "c.toml:2: sacn.universe: must be an integer"},
      {"[sacn]\npriority = 201\n", "c.toml:2: sacn.priority: must be 0 to 200"},
      {"[sacn]\npriority = -1\n", "c.toml:2: sacn.priority: must be 0 to 200"},
      {"[sacn]\nmulticast = 1\n", "c.toml:2: sacn.multicast: must be true or false"},
      {"[sacn]\ndestinations = [\n  \"127.0.0.1\",\n  \"localhost\"\n]\n",
       "c.toml:4: sacn.destinations[1]: \"localhost\" is not an IPv4 or IPv6 address"},
      {"[sacn]\ndestinations = \"127.0.0.1\"\n",
       "c.toml:2: sacn.destinations: must be an array of strings"},
      {"[artnet]\ndestinations = [1]\n", "c.toml:2: artnet.destinations[0]: must be a string"},
      {"[artnet]\nuniverse = 32768\n", "c.toml:2: artnet.universe: must be 0 to 32767"},
      {"[artnet]\ninput_universe = -1\n", "c.toml:2: artnet.input_universe: must be 0 to 32767"},
      {"[ola]\noutput_universe = -1\n", "c.toml:2: ola.output_universe: must be 0 to 4294967295"},
      {"[ola]\ninput_universe = 4294967296\n",
       "c.toml:2: ola.input_universe: must be 0 to 4294967295"},
      // Input and output on one universe of one transport: named at the last
      // of the keys that make the loop.
      {"[dmx]\noutput = \"sacn\"\ninput = \"sacn\"\n[sacn]\nuniverse = 2\n",
       "c.toml:5: sacn.universe: input and output are the same sACN universe 2 (the console "
       "would take its own output as input)"},
      {"[sacn]\ninput_universe = 1\n[dmx]\ninput = \"sacn\"\noutput = \"sacn\"\n",
       "c.toml:5: dmx.output: input and output are the same sACN universe 1 (the console "
       "would take its own output as input)"},
      {"[dmx]\noutput = \"artnet\"\ninput = \"artnet\"\n[artnet]\ninput_universe = 0\n",
       "c.toml:5: artnet.input_universe: input and output are the same Art-Net universe 0 (the "
       "console would take its own output as input)"},
      {"[dmx]\noutput = \"ola\"\ninput = \"ola\"\n[ola]\ninput_universe = 1\n",
       "c.toml:5: ola.input_universe: input and output are the same OLA universe 1 (the "
       "console would take its own output as input)"},
      {"[contacts]\nosc_port = 0\n", "c.toml:2: contacts.osc_port: must be 1 to 65535"},
      {"[contacts]\nosc_bind = \"localhost\"\n",
       "c.toml:2: contacts.osc_bind: \"localhost\" is not an IPv4 or IPv6 address"},
      {"[contacts]\nosc_bind = \"127.0.0.0/8\"\n",
       "c.toml:2: contacts.osc_bind: \"127.0.0.0/8\" is not an IPv4 or IPv6 address"},
      {"[contacts]\nallow = [\"10.0.0.0/33\"]\n",
       "c.toml:2: contacts.allow[0]: \"10.0.0.0/33\" is not an address or network "
       "(192.168.1.0/24, fd00::/8)"},
      {"[sacn]\ninput_allow = [\"10.0.0.1\", \"lights\"]\n",
       "c.toml:2: sacn.input_allow[1]: \"lights\" is not an address or network "
       "(192.168.1.0/24, fd00::/8)"},
      {"[artnet]\ninput_allow = \"10.0.0.1\"\n",
       "c.toml:2: artnet.input_allow: must be an array of strings"},
      {"[sacn]\ninterface = \"eth 0\"\n",
       "c.toml:2: sacn.interface: \"eth 0\" is not an interface name or IPv4 address"},
      {"[artnet]\ninterface = \"fe80::1\"\n",
       "c.toml:2: artnet.interface: \"fe80::1\" is not an interface name or IPv4 address"},
      {"[sacn]\nsource_name = \"0123456789012345678901234567890123456789012345678901234567890123\"\n",
       "c.toml:2: sacn.source_name: at most 63 bytes"},
      {"[contacts]\nosc_port = 65536\n", "c.toml:2: contacts.osc_port: must be 1 to 65535"},
      {"[contacts]\nsource = \"midi\"\n", "c.toml:2: contacts.source: must be none | osc"},
      {"[midi]\noutput = \"usb\"\n",
       "c.toml:2: midi.output: must be none, alsa:<port name> or raw:<path>"},
      {"[midi]\noutput = \"alsa:\"\n",
       "c.toml:2: midi.output: must be none, alsa:<port name> or raw:<path>"},
      {"[printer]\ndevice = \"lp0\"\n",
       "c.toml:2: printer.device: must be none, an absolute device path or cups:<queue>"},
      {"[printer]\ndevice = \"cups:\"\n", "c.toml:2: printer.device: cups: needs a queue name"},
      {"[serial]\nports = [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]\n",
       "c.toml:2: serial.ports: at most 8 ports"},
      {"[serial]\nports = [\"\"]\n", "c.toml:2: serial.ports[0]: must be a device path"},
      {"[floppy]\ndir = 3\n", "c.toml:2: floppy.dir: must be a string"},
      // The earliest line is reported when there are several faults.
      {"[sacn]\npriority = 300\n[dmx]\noutput = \"x\"\n",
       "c.toml:2: sacn.priority: must be 0 to 200"},
  };
  for (const auto& c : cases) {
    const ConfigResult r = parseConfig(c.text, "c.toml");
    EXPECT_FALSE(r.config) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

// The three texts fail in the TOML grammar itself: a missing value, a key set twice and an
// unclosed section header.
TEST(Config, SyntaxErrorsGiveTheirLine) {
  for (const char* text :
       {"[dmx]\noutput = \n", "[dmx]\noutput = \"a\"\noutput = \"b\"\n", "[dmx\n"}) {
    const ConfigResult r = parseConfig(text, "s.toml");
    EXPECT_FALSE(r.config);
    // Expected lines: 1 for the open header, 3 for the second output key, which is found by its
    // value "b", and 2 for the missing value.
    const int line = std::string(text) == "[dmx\n"
                         ? 1
                         : (std::string(text).find("\"b\"") != std::string::npos ? 3 : 2);
    // rfind with position 0 is a test for a prefix. The wording after the line number is left
    // open, unlike in the tests of refused values.
    EXPECT_EQ(r.error.rfind("s.toml:" + std::to_string(line) + ": ", 0), 0u) << r.error;
  }
}

TEST(Config, FileAndPath) {
  namespace fs = std::filesystem;
  std::random_device random;
  // The random number keeps test runs that share the temporary directory out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("dimoria_cfg_" + std::to_string(random()));
  fs::create_directories(dir);
  const std::string path = (dir / "dimoria.toml").string();

  ConfigResult r = loadConfigFile(path);  // no file: the defaults
  ASSERT_TRUE(r.config) << r.error;
  EXPECT_EQ(r.config->dmx.output, DmxOutput::Virtual);

  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // next line loads it. The later write to the same path truncates the file and replaces this
  // text.
  std::ofstream(path) << "[dmx]\noutput = \"ola\"\n[ola]\ninput_universe = 5\n";
  r = loadConfigFile(path);
  ASSERT_TRUE(r.config) << r.error;
  EXPECT_EQ(r.config->dmx.output, DmxOutput::Ola);
  EXPECT_EQ(r.config->ola.inputUniverse, 5u);

  std::ofstream(path) << "[dmx]\noutput = 1\n";
  r = loadConfigFile(path);
  // The error carries the full path that was loaded, not just the file name.
  EXPECT_EQ(r.error, path + ":2: dmx.output: must be a string");

  r = loadConfigFile(dir.string());  // a directory is no configuration
  EXPECT_FALSE(r.config);
  EXPECT_FALSE(r.error.empty());

  // The text is copied because a later setenv or unsetenv may invalidate the pointer from getenv.
  // Afterwards the pointer serves only to tell a variable that was unset from one that was set,
  // perhaps to nothing.
  const char* saved = std::getenv("DIMORIA_CONFIG");
  const std::string savedValue = saved ? saved : "";
  ::unsetenv("DIMORIA_CONFIG");
  EXPECT_EQ(configPath("/shows"), "/shows/dimoria.toml");
  ::setenv("DIMORIA_CONFIG", "/etc/other.toml", 1);
  EXPECT_EQ(configPath("/shows"), "/etc/other.toml");
  // The environment belongs to the whole test process, so tests that run later must find it as it
  // was.
  if (saved) ::setenv("DIMORIA_CONFIG", savedValue.c_str(), 1);
  else ::unsetenv("DIMORIA_CONFIG");
  fs::remove_all(dir);
}

TEST(IpNetwork, AddressesAndNetworksMatchTheirSenders) {
  // Gets the raw sender bytes by parsing the address as a network; an IPv4 address sits in the
  // first four bytes. The result is dereferenced unchecked, so only valid addresses may be passed.
  auto bytes4 = [](const char* a) {
    auto n = parseIpNetwork(a);
    return std::vector<std::uint8_t>(n->bytes.begin(), n->bytes.begin() + 4);
  };
  // Takes the whole array for IPv6. The length handed on to networkContains thus differs between
  // the two families.
  auto bytes6 = [](const char* a) {
    auto n = parseIpNetwork(a);
    return std::vector<std::uint8_t>(n->bytes.begin(), n->bytes.end());
  };
  const struct {
    const char* network;
    const char* sender;
    bool v6;
    bool contained;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", false, true},
      {"127.0.0.1", "127.0.0.2", false, false},
      {"10.0.0.0/8", "10.255.1.2", false, true},
      {"10.0.0.0/8", "11.0.0.1", false, false},
      {"192.168.1.128/25", "192.168.1.200", false, true},
      {"192.168.1.128/25", "192.168.1.127", false, false},
      {"0.0.0.0/0", "8.8.8.8", false, true},
      {"10.0.0.1", "::ffff:10.0.0.1", true, true},
      {"fd00::/8", "fd12::5", true, true},
      {"fd00::/8", "fe80::1", true, false},
      {"::1", "::1", true, true},
      {"::1", "127.0.0.1", false, false},
  };
  for (const auto& c : cases) {
    auto n = parseIpNetwork(c.network);
    ASSERT_TRUE(n) << c.network;
    auto s = c.v6 ? bytes6(c.sender) : bytes4(c.sender);
    EXPECT_EQ(networkContains(*n, s.data(), s.size()), c.contained) << c.network << " " << c.sender;
  }
  // Among these are a slash without a length, a length with a leading zero, lengths beyond 32 and
  // 128 bits, a second slash and an address of three parts. Host names are refused, not looked up.
  for (const char* bad : {"", "10.0.0.0/", "10.0.0.0/08", "10.0.0.0/33", "::/129", "10.0.0.0/a",
                          "host.example", "10.0.0.0/8/8", "1.2.3"})
    EXPECT_FALSE(parseIpNetwork(bad)) << bad;
  auto any = bytes4("1.2.3.4");
  EXPECT_TRUE(anyContains({}, any.data(), any.size())) << "an empty list allows anyone";
}

}  // namespace
}  // namespace dimoria::platform

namespace dimoria::platform {
namespace {

TEST(ConfigWeb, ListenTokenAndKeys) {
  const ConfigResult none = parseConfig("", "w.toml");
  ASSERT_TRUE(none.config);
  EXPECT_TRUE(none.config->web.listen.empty());
  EXPECT_FALSE(none.config->web.keys);
  EXPECT_EQ(none.config->web.maxClients, 4);

  const ConfigResult local =
      parseConfig("[web]\nlisten = \"127.0.0.1:8080\"\nkeys = true\nmax_clients = 2\n", "w.toml");
  ASSERT_TRUE(local.config) << local.error;
  EXPECT_EQ(local.config->web.address, "127.0.0.1");
  EXPECT_EQ(local.config->web.port, 8080);
  EXPECT_TRUE(local.config->web.keys);
  EXPECT_EQ(local.config->web.maxClients, 2);

  // IPv6 needs brackets to tell its colons from the one before the port; they are not part of the
  // stored address.
  const ConfigResult v6 = parseConfig("[web]\nlisten = \"[::1]:9090\"\n", "w.toml");
  ASSERT_TRUE(v6.config) << v6.error;
  EXPECT_EQ(v6.config->web.address, "::1");

  // The token has exactly 16 characters, the shortest length accepted.
  const ConfigResult remote =
      parseConfig("[web]\nlisten = \"0.0.0.0:8080\"\ntoken = \"0123456789abcdef\"\n", "w.toml");
  ASSERT_TRUE(remote.config) << remote.error;
  EXPECT_EQ(remote.config->web.token, "0123456789abcdef");

  // Host names keep their upper and lower case as written, and the list is accepted without a
  // listen address.
  const ConfigResult hosts =
      parseConfig("[web]\nhosts = [\"console.local\", \"FOH-1\"]\n", "w.toml");
  ASSERT_TRUE(hosts.config) << hosts.error;
  EXPECT_EQ(hosts.config->web.hosts, (std::vector<std::string>{"console.local", "FOH-1"}));
}

TEST(ConfigWeb, Refusals) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[web]\n\nlisten = \"0.0.0.0:8080\"\n",
       "w.toml:3: web.listen: a web view on a non-loopback address needs web.token"},
      {"[web]\nlisten = \"localhost:8080\"\n",
       "w.toml:2: web.listen: must be ADDRESS:PORT with an IPv4 address or [IPv6] and a port 1 to "
       "65535"},
      {"[web]\nlisten = \"127.0.0.1:0\"\n",
       "w.toml:2: web.listen: must be ADDRESS:PORT with an IPv4 address or [IPv6] and a port 1 to "
       "65535"},
      {"[web]\nlisten = \"127.0.0.1\"\n",
       "w.toml:2: web.listen: must be ADDRESS:PORT with an IPv4 address or [IPv6] and a port 1 to "
       "65535"},
      {"[web]\ntoken = \"short\"\n", "w.toml:2: web.token: must be at least 16 characters"},
      {"[web]\nkeys = \"yes\"\n", "w.toml:2: web.keys: must be true or false"},
      {"[web]\nmax_clients = 0\n", "w.toml:2: web.max_clients: must be 1 to 16"},
      {"[web]\nport = 80\n", "w.toml:2: web.port: unknown key"},
      {"[web]\nhosts = \"a.local\"\n", "w.toml:2: web.hosts: must be an array of strings"},
      {"[web]\nhosts = [\"ok.local\",\n  \"evil.example:80\"]\n",
       "w.toml:3: web.hosts[1]: \"evil.example:80\" is not a host name (letters, digits, '-' and '.')"},
      {"[web]\nhosts = [\"a..b\"]\n",
       "w.toml:2: web.hosts[0]: \"a..b\" is not a host name (letters, digits, '-' and '.')"},
  };
  for (const auto& c : cases) {
    const ConfigResult r = parseConfig(c.text, "w.toml");
    EXPECT_FALSE(r.config) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

TEST(ConfigWeb, LoopbackAddresses) {
  for (const char* a : {"127.0.0.1", "127.255.0.9", "::1"}) EXPECT_TRUE(isLoopbackAddress(a)) << a;
  for (const char* a : {"0.0.0.0", "10.0.0.1", "::", "128.0.0.1", "nonsense"}) {
    EXPECT_FALSE(isLoopbackAddress(a)) << a;
  }
}

}  // namespace
}  // namespace dimoria::platform

namespace dimoria::platform {
namespace {

// Files are added from the lowest rank to the highest: system, user's home, XDG directory, show
// directory. The lower ones stay in place, so each step proves that the new file wins over those
// already there.
TEST(ConfigLookup, ShowDirectoryThenUserThenSystemThenTheShowsDefault) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("dimoria-lookup-" + std::to_string(::getpid()));
  const fs::path show = root / "show", xdg = root / "xdg", home = root / "home", etc = root / "etc";
  // The directories have to exist first, because opening an output stream does not create them and
  // touch would silently write nothing.
  for (const auto& d : {show, xdg / "dimoria", home / ".config/dimoria", etc}) {
    fs::create_directories(d);
  }
  const auto touch = [](const fs::path& p) { std::ofstream(p) << "\n"; };
  const std::string s = show.string();
  // Nothing anywhere: the show directory's file, to be read as defaults.
  EXPECT_EQ(configPathFrom(s, nullptr, xdg.c_str(), home.c_str(), etc.string()),
            (show / "dimoria.toml").string());
  touch(etc / "dimoria.toml");
  EXPECT_EQ(configPathFrom(s, nullptr, xdg.c_str(), home.c_str(), etc.string()),
            (etc / "dimoria.toml").string());
  touch(home / ".config/dimoria/dimoria.toml");
  // A null XDG directory stands for the variable being unset, which makes the search use .config
  // below home.
  EXPECT_EQ(configPathFrom(s, nullptr, nullptr, home.c_str(), etc.string()),
            (home / ".config/dimoria/dimoria.toml").string());
  touch(xdg / "dimoria/dimoria.toml");
  EXPECT_EQ(configPathFrom(s, nullptr, xdg.c_str(), home.c_str(), etc.string()),
            (xdg / "dimoria/dimoria.toml").string());
  touch(show / "dimoria.toml");
  EXPECT_EQ(configPathFrom(s, nullptr, xdg.c_str(), home.c_str(), etc.string()),
            (show / "dimoria.toml").string());
  // $DIMORIA_CONFIG wins whatever exists; a relative XDG_CONFIG_HOME is ignored.
  EXPECT_EQ(configPathFrom(s, "/named.toml", xdg.c_str(), home.c_str(), etc.string()),
            "/named.toml");
  // The show's file has to go first, or it would win and the next check would say nothing about
  // the relative path. The file in the XDG directory still exists but is not reachable through
  // "relative", so home's file is found.
  fs::remove(show / "dimoria.toml");
  EXPECT_EQ(configPathFrom(s, nullptr, "relative", home.c_str(), etc.string()),
            (home / ".config/dimoria/dimoria.toml").string());
  fs::remove_all(root);
}

// The same keys without values, with good values and with refused ones. A back time of 0 is the
// lower limit and is stored as 0, not treated as absent, which would give 1.0.
TEST(ConfigRun, CalledProgramsAndBackTime) {
  const ConfigResult none = parseConfig("", "r.toml");
  ASSERT_TRUE(none.config);
  EXPECT_TRUE(none.config->run.calledPrograms.empty());
  EXPECT_EQ(none.config->run.backTime, 1.0);
  const ConfigResult set =
      parseConfig("[run]\ncalled_programs = [1, 16, 3]\nback_time = 2.5\n", "r.toml");
  ASSERT_TRUE(set.config) << set.error;
  EXPECT_EQ(set.config->run.calledPrograms, (std::vector<int>{1, 16, 3}));
  EXPECT_EQ(set.config->run.backTime, 2.5);
  const ConfigResult cut = parseConfig("[run]\nback_time = 0\n", "r.toml");
  ASSERT_TRUE(cut.config) << cut.error;
  EXPECT_EQ(cut.config->run.backTime, 0.0);

  // 601 is written as an integer and still gets the range error, because the number kind takes
  // integers; the quoted "1" gets the error about its type. In [2, 17] the index in the message is
  // 1, counted from zero.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"[run]\ncalled_programs = [0]\n", "r.toml:2: run.called_programs[0]: must be 1 to 16"},
      {"[run]\ncalled_programs = [2, 17]\n", "r.toml:2: run.called_programs[1]: must be 1 to 16"},
      {"[run]\ncalled_programs = 3\n",
       "r.toml:2: run.called_programs: must be an array of integers"},
      {"[run]\ncalled_programs = [\"1\"]\n",
       "r.toml:2: run.called_programs[0]: must be an integer"},
      {"[run]\nback_time = -1.0\n", "r.toml:2: run.back_time: must be 0 to 600"},
      {"[run]\nback_time = 601\n", "r.toml:2: run.back_time: must be 0 to 600"},
      {"[run]\nback_time = nan\n", "r.toml:2: run.back_time: must be 0 to 600"},
      {"[run]\nback_time = \"1\"\n", "r.toml:2: run.back_time: must be a number"},
      {"[run]\nmaster = 1\n", "r.toml:2: run.master: unknown key"},
  };
  for (const auto& c : refused) {
    const ConfigResult r = parseConfig(c.text, "r.toml");
    EXPECT_FALSE(r.config) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace dimoria::platform

namespace dimoria::platform {
namespace {

TEST(ConfigTimecode, SourcesRatesAndOffset) {
  // One text sets both directions: MTC is followed from a raw device and sent to an ALSA port, and
  // each MIDI text is split into a kind and a target.
  const ConfigResult result = parseConfig(
      "[timecode]\nsource = \"mtc\"\nmidi_input = \"raw:/tmp/mtc.fifo\"\nfps = 29.97\n"
      "freewheel = 2\noffset = \"01:00:00;02\"\nsend = \"mtc\"\nsend_midi_output = \"alsa:Out\"\n",
      "c.toml");
  ASSERT_TRUE(result.config) << result.error;
  const Config::Timecode& t = result.config->timecode;
  EXPECT_EQ(t.source, TimecodeSourceKind::Mtc);
  EXPECT_EQ(t.midiInput, MidiKind::Raw);
  EXPECT_EQ(t.midiInputTarget, "/tmp/mtc.fifo");
  // The rate may be a bare number, as here, or a quoted one, as in the LTC text below; 29.97
  // selects the drop-frame rate.
  EXPECT_EQ(t.fps, TimecodeFps::Fps2997Drop);
  EXPECT_EQ(t.freewheel, 2.0);
  // The offset is stored as four parts from hours to frames. "01:00:00;02" gives 1 at index 0 and
  // 2 at index 3, and a semicolon is accepted before the frames.
  EXPECT_EQ(t.offset[0], 1);
  EXPECT_EQ(t.offset[3], 2);
  EXPECT_EQ(t.send, TimecodeSendKind::Mtc);
  EXPECT_EQ(t.sendMidi, MidiKind::Alsa);
  EXPECT_EQ(t.sendMidiTarget, "Out");

  const ConfigResult ltc = parseConfig(
      "[timecode]\nsource = \"ltc\"\nltc_device = \"file:/x/a.wav\"\nfps = \"25\"\n", "c");
  ASSERT_TRUE(ltc.config) << ltc.error;
  // With the prefix "file:" the device text is taken as the path of a recording and goes to
  // ltcFile, without the prefix.
  EXPECT_EQ(ltc.config->timecode.ltcFile, "/x/a.wav");
  EXPECT_EQ(ltc.config->timecode.fps, TimecodeFps::Fps25);
  // Absent: nothing follows and nothing is sent.
  const ConfigResult none = parseConfig("", "c");
  EXPECT_EQ(none.config->timecode.source, TimecodeSourceKind::None);
  EXPECT_EQ(none.config->timecode.send, TimecodeSendKind::None);
  EXPECT_EQ(none.config->timecode.ltcDevice, "default");
}

// A source or a send of "mtc" without its MIDI port is reported at the key that asks for MTC, as
// the absent key has no line. Rates must match exactly: 29.9 is not rounded to 29.97. The offset
// wants two digits in each part, so "1:00:00:00" fails on its form and "00:00:00:30" on its range.
// "ltc" is a word for source but not for send.
TEST(ConfigTimecode, Refusals) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[timecode]\nsource = \"smpte\"\n",
       "c.toml:2: timecode.source: must be none | mtc | artnet | ltc"},
      {"[timecode]\nsource = \"mtc\"\n",
       "c.toml:2: timecode.source: mtc needs timecode.midi_input (alsa:<port name> or raw:<path>)"},
      {"[timecode]\nmidi_input = \"/dev/midi1\"\n",
       "c.toml:2: timecode.midi_input: must be \"\", alsa:<port name> or raw:<path>"},
      {"[timecode]\nfps = 50\n", "c.toml:2: timecode.fps: must be auto | 24 | 25 | 29.97 | 30"},
      {"[timecode]\nfps = 29.9\n", "c.toml:2: timecode.fps: must be auto | 24 | 25 | 29.97 | 30"},
      {"[timecode]\nfreewheel = -1\n", "c.toml:2: timecode.freewheel: must be 0 to 60"},
      {"[timecode]\nfreewheel = \"1\"\n", "c.toml:2: timecode.freewheel: must be a number"},
      {"[timecode]\noffset = \"1:00:00:00\"\n",
       "c.toml:2: timecode.offset: must be HH:MM:SS:FF (hours to 23, frames to 29)"},
      {"[timecode]\noffset = \"00:00:00:30\"\n",
       "c.toml:2: timecode.offset: must be HH:MM:SS:FF (hours to 23, frames to 29)"},
      {"[timecode]\noffset = \"00:0a:00:00\"\n",
       "c.toml:2: timecode.offset: must be HH:MM:SS:FF (hours to 23, frames to 29)"},
      {"[timecode]\nltc_device = \"file:\"\n",
       "c.toml:2: timecode.ltc_device: must be an ALSA capture device or file:<path of a WAV file>"},
      {"[timecode]\nsend = \"mtc\"\n",
       "c.toml:2: timecode.send: mtc needs timecode.send_midi_output (alsa:<port name> or raw:<path>)"},
      {"[timecode]\nsend = \"ltc\"\n", "c.toml:2: timecode.send: must be none | artnet | mtc"},
      {"[timecode]\nspeed = 1\n", "c.toml:2: timecode.speed: unknown key"},
  };
  for (const auto& c : cases) {
    const ConfigResult result = parseConfig(c.text, "c.toml");
    EXPECT_FALSE(result.config) << c.text;
    EXPECT_EQ(result.error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace dimoria::platform
