// dimoria.toml: where the Linux-only services are (DMX transports, contact
// source, MIDI, serial ports, printer, floppy directory, utility). Read once
// at start-up; later readers take the typed record, never the file.
#pragma once

#include <array>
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

// Every value of dimoria.toml. The defaults, ranges and documentation of
// the keys are the rows of config_table.cpp; a default-constructed Config
// holds every default. The sections are plain records: a section made on
// its own (Config::Web{}) holds zeros, not the defaults — take it from a
// Config.
struct Config {
  Config();

  struct Dmx {
    DmxOutput output{};
    DmxInput input{};
    bool operator==(const Dmx&) const = default;
  } dmx;
  struct Sacn {
    int universe{};
    int inputUniverse{};
    std::vector<std::string> destinations;
    bool multicast{};
    int priority{};
    std::string interface;
    std::string sourceName;
    std::vector<std::string> inputAllow;
    bool operator==(const Sacn&) const = default;
  } sacn;
  struct Artnet {
    int universe{};
    int inputUniverse{};
    std::vector<std::string> destinations;
    std::string interface;
    std::vector<std::string> inputAllow;
    bool operator==(const Artnet&) const = default;
  } artnet;
  struct Ola {
    std::uint32_t outputUniverse{};  // OLA universes are unsigned 32-bit
    std::uint32_t inputUniverse{};
    bool operator==(const Ola&) const = default;
  } ola;
  struct Contacts {
    ContactSourceKind source{};
    int oscPort{};
    std::string oscBind;
    std::vector<std::string> allow;
    bool operator==(const Contacts&) const = default;
  } contacts;
  struct Midi {
    MidiKind kind{};
    std::string target;  // the ALSA port name text or the raw path
    bool operator==(const Midi&) const = default;
  } midi;
  struct Serial {
    std::vector<std::string> ports;  // in port order
    bool operator==(const Serial&) const = default;
  } serial;
  struct Printer {
    PrinterKind kind{};
    std::string target;  // the lp device path or the CUPS queue
    bool operator==(const Printer&) const = default;
  } printer;
  struct Floppy {
    std::string dir;
    std::string format;
    bool operator==(const Floppy&) const = default;
  } floppy;
  struct Utility {
    std::string command;
    bool operator==(const Utility&) const = default;
  } utility;
  struct Web {
    std::string listen;
    std::string address;  // the address part of `listen`
    int port = 0;         // the port part of `listen`
    std::string token;
    bool keys{};
    int maxClients{};
    std::vector<std::string> hosts;  // Host names served besides the listen address
    bool operator==(const Web&) const = default;
  } web;
  struct Run {
    std::vector<int> calledPrograms;  // program numbers 1 to 16 that start in called run
    double backTime{};                // seconds of BACK's fade; 0 = cut
    bool operator==(const Run&) const = default;
  } run;
  // The external clock of main menu F6 and the timecode the internal-clock
  // run sends.
  struct Timecode {
    TimecodeSourceKind source{};
    MidiKind midiInput{};  // mtc: an ALSA port or a raw path
    std::string midiInputTarget;
    std::string ltcDevice;  // an ALSA capture device
    std::string ltcFile;    // ltc_device = "file:PATH": a WAV file instead
    TimecodeFps fps{};
    double freewheel{};  // seconds
    // Subtracted from the code: hours, minutes, seconds, frames.
    std::array<int, 4> offset{};
    TimecodeSendKind send{};
    MidiKind sendMidi{};
    std::string sendMidiTarget;
    bool operator==(const Timecode&) const = default;
  } timecode;

  bool operator==(const Config&) const = default;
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
