// dimoria.toml: where the Linux-only services are (DMX transports, contact
// source, MIDI, serial ports, printer, floppy directory, utility). Read once
// at start-up; later readers take the typed record, never the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dimoria::platform {

enum class DmxOutput { Virtual, Sacn, Artnet, Ola };
enum class DmxInput { None, Sacn, Artnet, Ola };
enum class ContactSourceKind { None, Osc };
enum class MidiKind { None, Alsa, Raw };
enum class PrinterKind { None, Device, Cups };
enum class TimecodeSourceKind { None, Mtc, Artnet, Ltc };
enum class TimecodeSendKind { None, Artnet, Mtc };
enum class TimecodeFps { Auto, Fps24, Fps25, Fps2997Drop, Fps30 };

struct Config {
  struct Dmx {
    DmxOutput output = DmxOutput::Virtual;
    DmxInput input = DmxInput::None;
  } dmx;
  struct Sacn {
    int universe = 1;        // 1 to 63999
    int inputUniverse = 2;   // 1 to 63999, never the output universe
    std::vector<std::string> destinations;  // empty: the universe's multicast group
    bool multicast = false;
    int priority = 100;      // 0 to 200
    std::string interface;   // name or IPv4 address; empty: the routing table's choice
    std::string sourceName;  // empty: "Dimoria@<hostname>"
    std::vector<std::string> inputAllow;  // addresses or networks; empty: anyone
  } sacn;
  struct Artnet {
    int universe = 0;        // 15-bit port-address, 0 to 32767
    int inputUniverse = 1;   // never the output universe
    std::vector<std::string> destinations;  // empty: the interface's broadcast address
    std::string interface;
    std::vector<std::string> inputAllow;
  } artnet;
  struct Ola {
    std::uint32_t outputUniverse = 1;  // OLA universes are unsigned 32-bit
    std::uint32_t inputUniverse = 2;
  } ola;
  struct Contacts {
    ContactSourceKind source = ContactSourceKind::None;
    int oscPort = 9000;      // 1 to 65535
    std::string oscBind = "127.0.0.1";  // the address the OSC port listens on
    std::vector<std::string> allow;     // senders allowed; empty: anyone
  } contacts;
  struct Midi {
    MidiKind kind = MidiKind::None;
    std::string target;      // the ALSA port name text or the raw path
  } midi;
  struct Serial {
    std::vector<std::string> ports;  // up to 8 device paths, in port order
  } serial;
  struct Printer {
    PrinterKind kind = PrinterKind::None;
    std::string target;      // the lp device path or the CUPS queue
  } printer;
  struct Floppy {
    std::string dir;         // empty = drive "not ready"
    std::string format;      // command run to format it
  } floppy;
  struct Utility {
    std::string command;
  } utility;
  struct Web {
    std::string listen;      // "address:port"; empty = no web view
    std::string address;     // the address part of `listen`
    int port = 0;            // the port part of `listen`
    std::string token;       // required unless listening on loopback
    bool keys = false;       // whether the page may send keys
    int maxClients = 4;      // 1 to 16 live views at once
  } web;
  // The external clock of main menu F6 and the timecode the internal-clock
  // run sends.
  struct Timecode {
    TimecodeSourceKind source = TimecodeSourceKind::None;
    MidiKind midiInput = MidiKind::None;  // mtc: an ALSA port or a raw path
    std::string midiInputTarget;
    std::string ltcDevice = "default";    // an ALSA capture device
    std::string ltcFile;                  // ltc_device = "file:PATH": a WAV file instead
    TimecodeFps fps = TimecodeFps::Auto;
    double freewheel = 1.0;               // seconds, 0 to 60
    // Subtracted from the code: hours, minutes, seconds, frames.
    int offset[4] = {0, 0, 0, 0};
    TimecodeSendKind send = TimecodeSendKind::None;
    MidiKind sendMidi = MidiKind::None;
    std::string sendMidiTarget;
  } timecode;
};

// True for an address of 127.0.0.0/8 or ::1.
bool isLoopbackAddress(const std::string& address);

struct ConfigResult {
  std::optional<Config> config;  // set on success
  std::string error;             // "FILE:LINE: KEY: what is wrong" on failure
};

// Parses TOML text; `fileName` only names the file in messages.
ConfigResult parseConfig(const std::string& text, const std::string& fileName);
// Reads the file; a missing file gives the defaults.
ConfigResult loadConfigFile(const std::string& path);
// The file to read: $DIMORIA_CONFIG when set; else dimoria.toml in the show
// directory when it is there; else $XDG_CONFIG_HOME/dimoria/dimoria.toml
// (~/.config/dimoria/ without it), else /etc/dimoria/dimoria.toml, when
// there; else the show directory's (missing: every default).
std::string configPath(const std::string& showDirectory);
// The same from the given environment and system directory.
std::string configPathFrom(const std::string& showDirectory, const char* named,
                           const char* xdgConfigHome, const char* home,
                           const std::string& systemDirectory);

}  // namespace dimoria::platform
