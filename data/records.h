// The show's records: fixed layouts, packed and little-endian, identical in
// memory and in the data files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace dimoria::data {

static_assert(std::endian::native == std::endian::little,
              "records are stored in the host's byte order");

constexpr int kControlChannels = 300;
constexpr int kDmxChannels = 512;
constexpr int kSceneSlots = 2000;
constexpr int kChases = 200;
constexpr int kChaseSteps = 50;
constexpr int kPrograms = 16;
constexpr int kProgramLines = 500;
constexpr int kTimerLines = 128;
constexpr int kContacts = 32;

using Level = std::uint8_t;

#pragma pack(push, 1)

// One scene slot; number -1 marks a free slot.
struct Scene {
  std::int16_t number;
  char name[21];
  Level levels[kControlChannels];
};
static_assert(sizeof(Scene) == 323);

struct Chase {
  char name[21];
  std::uint8_t stepCount;           // 0 = empty chase
  std::int16_t steps[kChaseSteps];  // scene slots, -1 = no scene
};
static_assert(sizeof(Chase) == 122);

// The run range last set for one cue program.
struct ProgramRun {
  std::int16_t topLine;
  std::int16_t endLine;
  std::int16_t reserved;  // kept as the file holds it
  std::int16_t mode;      // RunMode
};
static_assert(sizeof(ProgramRun) == 8);

struct SystemSettings {
  char version[21];
  std::int16_t buzzer;
  std::int16_t sendFlavour;
  std::int16_t autostart;
  char dataSetName[21];
  std::int16_t baudCodes[8];
  std::int16_t lineFormats[8];
  std::uint8_t contactSensitivity;
  std::uint8_t reserved0;
  ProgramRun programRuns[kPrograms];
  std::int16_t sceneViewMode;
  std::int16_t lastProgram;
  std::uint8_t reserved[128];
};
static_assert(sizeof(SystemSettings) == 342);
static_assert(offsetof(SystemSettings, dataSetName) == 27);
static_assert(offsetof(SystemSettings, contactSensitivity) == 80);
static_assert(offsetof(SystemSettings, programRuns) == 82);
static_assert(offsetof(SystemSettings, sceneViewMode) == 210);

// Patch entry values beside control channels 0 to 299.
constexpr std::int16_t kPatchNone = -1;
constexpr std::int16_t kPatchFull = -100;
constexpr std::int16_t kPatchTest = -101;  // live patch only, never stored

struct PatchTable {
  std::uint8_t reserved[21];  // written back as read
  std::int16_t patch[kDmxChannels];
};
static_assert(sizeof(PatchTable) == 1045);

// 0 = cross-fade, 1 = cut; entries 300 to 511 are only stored.
struct ChannelAttributes {
  std::uint8_t attribute[kDmxChannels];
};
static_assert(sizeof(ChannelAttributes) == 512);

struct OutputLimits {
  Level limit[kDmxChannels];
};
static_assert(sizeof(OutputLimits) == 512);

// ---- Cue lines -----------------------------------------------------------

enum CueType : std::int16_t {
  CueEmpty = 0,
  CueBlank = 1,
  CueScene = 2,
  CueChase = 3,
  CueChaseFadeOut = 4,
  CueComment = 5,
  CueMmcStop = 6,
  CueMmcDeferredPlay = 7,
  CueLdStop = 8,
  CueLdPlay = 9,
  CueLdSearch = 10,
  CueSerialSend = 11,
  CueReserved12 = 12,
  CueMmcLocate = 13,
  CueMmcPlay = 14,
  CueMidi = 15,
};

constexpr std::uint16_t SCENE_UP = 0x01;
constexpr std::uint16_t CHASE_RUNNING = 0x10;

// Body layouts by type. Bytes a type does not name keep what they held.
struct SceneCueBody {
  std::uint16_t crossTicks;
  char curve;
  std::int16_t slotA;
  std::int16_t slotB;
  std::int16_t slotC;
  std::uint8_t unused[2];
};
struct ChaseCueBody {
  std::uint16_t fadeTicks;
  char fadeCurve;
  std::int16_t chase;
  std::uint16_t stepTicks;
  std::uint16_t crossTicks;
  char crossCurve;
  std::uint8_t unused[1];
};
struct CommentCueBody {
  char text[11];
};
struct MmcCueBody {  // types 6, 7, 13, 14; 6 and 14 use deviceId only
  std::uint8_t hours;
  std::uint8_t minutes;
  std::uint8_t seconds;
  std::uint8_t frames;
  std::uint8_t deviceId;
  std::uint8_t unused[6];
};
struct LdCueBody {
  std::uint8_t port;
  std::uint32_t frame;
  std::uint8_t unused[6];
};
struct SerialCueBody {
  std::uint8_t port;
  char message[10];
};
struct MidiCueBody {
  std::uint8_t status;
  std::uint8_t channel;
  std::uint8_t data1;
  std::uint8_t data2;
  std::uint8_t unused[7];
};

union CueBody {
  std::uint8_t raw[11];
  SceneCueBody scene;
  ChaseCueBody chase;
  CommentCueBody comment;
  MmcCueBody mmc;
  LdCueBody ld;
  SerialCueBody serial;
  MidiCueBody midi;
};
static_assert(sizeof(SceneCueBody) == 11 && sizeof(ChaseCueBody) == 11 &&
              sizeof(CommentCueBody) == 11 && sizeof(MmcCueBody) == 11 && sizeof(LdCueBody) == 11 &&
              sizeof(SerialCueBody) == 11 && sizeof(MidiCueBody) == 11);
static_assert(sizeof(CueBody) == 11);

struct CueLine {
  std::int16_t type;       // CueType; other values are invalid data
  std::int32_t startTime;  // tenths of a second from the program's start
  std::uint16_t stateFlags;
  CueBody body;
};
static_assert(sizeof(CueLine) == 19);
static_assert(offsetof(CueLine, body) == 8);

struct CueProgram {
  CueLine lines[kProgramLines];
};
static_assert(sizeof(CueProgram) == 9500);

// Cue numbers × 10, per program and line position. 17 tables are kept in
// memory, the first 16 are used and stored.
struct CueNumberTable {
  std::uint16_t numbers[17][kProgramLines];
};
static_assert(sizeof(CueNumberTable) == 17 * 1000);

// Half 0: the program in use; half 1: the editor's second program.
struct CueLineBuffer {
  CueProgram halves[2];
};
static_assert(sizeof(CueLineBuffer) == 19000);

// ---- Weekly timer and contacts --------------------------------------------

constexpr std::int16_t RunOnce = 0;
constexpr std::int16_t RunRepeat = 1;

constexpr std::int32_t kNoTime = -1;

// TimerRunState values.
constexpr std::int16_t TimerIdle = 0;
constexpr std::int16_t TimerWaiting = 1;
constexpr std::int16_t TimerDue = 2;
constexpr std::int16_t TimerDone = 4;

constexpr std::int16_t kFlagSolo = 0x0001;

struct TimerEntry {
  std::int16_t days;       // weekday mask, bit 0 Sunday; -1 = free line
  std::int32_t startTime;  // TimeOfDay, -1 = no time
  std::int16_t program;    // 0 to 15, -1 = none
  std::int16_t topLine;
  std::int16_t endLine;
  std::int16_t mode;
  std::int16_t reserved[4];
  std::int16_t runState;
  std::int16_t flags;
};
static_assert(sizeof(TimerEntry) == 26);
static_assert(offsetof(TimerEntry, runState) == 22);

struct ContactInput {
  std::int16_t program;
  std::int16_t topLine;
  std::int16_t endLine;
  std::int16_t mode;
  std::int16_t reserved[4];
  std::int16_t triggerState;  // 0 idle, 2 triggered
  std::int16_t flags;
};
static_assert(sizeof(ContactInput) == 20);

#pragma pack(pop)

}  // namespace dimoria::data
