/*
 * Tests rendering at three levels: the argument parser alone, renderRuns on a show built in
 * memory, and, when DIMORIA_RENDER_PATH is defined, the built program started through the shell.
 * Fixture puts its show in program 5, while writeShow writes ten files with the cues in program 1.
 * Both fade channel 1 up to 200 over 50 ticks from 0 s, which is why 100 at tick 25 and 200 at
 * tick 50 come back in the checks. The executable tests work in fresh temporary directories and
 * judge the exit code and the captured output.
 */
#include "shell/render.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/show_lock.h"

namespace dimoria::shell {
namespace {

std::optional<RenderOptions> parse(const std::vector<std::string>& args) {
  std::string error;
  return parseRenderArgs(args, &error);
}

// The four runs have one to four fields between them, so the defaults for missing fields and the
// values of given ones are both seen. Programs come back counted from 0: "3" is 2 and "16" is 15.
// The second parse has a lone run, to check the option defaults.
TEST(RenderArgs, GoodArguments) {
  const auto o = parse({"--data", "/tmp/x", "--ticks", "30", "--every", "5", "--control", "3",
                        "16:4", "2:0:9:repeat", "1:1:2:once"});
  ASSERT_TRUE(o);
  EXPECT_EQ(*o->dataDir, "/tmp/x");
  EXPECT_EQ(o->ticks, 30);
  EXPECT_EQ(o->every, 5);
  EXPECT_TRUE(o->control);
  ASSERT_EQ(o->runs.size(), 4u);
  EXPECT_EQ(o->runs[0].program, 2);
  EXPECT_FALSE(o->runs[0].endLine);
  EXPECT_EQ(o->runs[1].program, 15);
  EXPECT_EQ(o->runs[1].topLine, 4);
  EXPECT_EQ(*o->runs[2].endLine, 9);
  EXPECT_EQ(o->runs[2].mode, data::RunRepeat);
  EXPECT_EQ(o->runs[3].mode, data::RunOnce);
  const auto d = parse({"1"});
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->dataDir);
  EXPECT_EQ(d->ticks, 500);
  EXPECT_EQ(d->every, 1);
  EXPECT_FALSE(d->control);
}

TEST(RenderArgs, BadArguments) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"0"},
      {"17"},
      {"x"},
      {"1:500"},
      {"1:-1"},
      {"1:0:500"},
      {"1:0:3:loop"},
      {"1:0:3:once:x"},
      {"1::3"},
      {"1:"},
      {"--ticks"},
      {"--ticks", "-1", "1"},
      {"--every", "0", "1"},
      {"--ticks", "12x", "1"},
      {"--data"},
      {"--data", "", "1"},
      {"--bogus", "1"},
      {"--ticks", "99999999999999999999", "1"},
      {"1 "},
      {"--go"},
      {"--go", "5,3", "1"},
      {"--go", "1,,2", "1"},
      {"--go", "-1", "1"},
      {"--go", "x", "1"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(parseRenderArgs(args, &error)) << (args.empty() ? "(none)" : args[0]);
    // The program prints this text ahead of the usage, so each failure has to give a reason.
    EXPECT_FALSE(error.empty());
  }
}

// A two-line show in memory: program 5 fades scene slot 0 up at 0 s and fades to dark at 1 s. The
// engine is built on *show and the runner on *engine, so the members are declared in that order
// and destroyed in reverse.
struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<control::CueRunner> runner;
  Fixture() {
    EXPECT_TRUE(show->store.open());
    for (int i = 0; i < data::kDmxChannels; ++i) {
      // The 300 control channels go one-to-one to the first DMX channels, and the rest have no
      // source. With limits of 255 the level of 200 comes through uncut.
      show->livePatch[i] = static_cast<std::int16_t>(i < 300 ? i : -1);
      show->limits.limit[i] = 255;
    }
    // Gives the last output column a known level, which shows that rows reach DMX 512 and follow
    // the patch, not the channel number.
    show->livePatch[511] = 0;  // DMX 512 doubles channel 1
    engine = std::make_unique<engine::Engine>(*show);
    runner = std::make_unique<control::CueRunner>(*engine);
    data::Level levels[data::kControlChannels] = {};
    levels[0] = 200;
    const std::int16_t number = 1;
    show->store.putScene(0, &number, nullptr, levels);
    // The program is put together in the cue buffer and then stored. Clearing the half first
    // leaves the lines after the two cues all zero.
    std::memset(static_cast<void*>(&show->cueBuffer.halves[0]), 0, sizeof(data::CueProgram));
    for (int i = 0; i < 2; ++i) {
      data::CueLine& line = show->cueBuffer.halves[0].lines[i];
      line.type = data::CueScene;
      // Start times count tenths of a second, and a tenth is 5 ticks: 10 is 1 s, or tick 50.
      line.startTime = i * 10;  // line 1 at 1 s: fade to dark
      line.body.scene = {50, 'N', static_cast<std::int16_t>(i == 0 ? 0 : -1), -1, -1, {0, 0}};
    }
    // Index 4 is the program that the command line calls 5.
    show->store.storeProgram(4);
  }
  // Parses args as the program does and reads the printed text back: one vector per line, with the
  // tick number at index 0 and channel n at index n. The args must parse. The runner and engine
  // keep their state between calls, so a test that compares two renders uses a new Fixture for
  // each.
  std::vector<std::vector<int>> render(const std::vector<std::string>& args) {
    std::string error;
    const auto options = parseRenderArgs(args, &error);
    EXPECT_TRUE(options) << error;
    std::ostringstream out;
    renderRuns(*runner, *options, out);
    std::vector<std::vector<int>> rows;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::vector<int> row;
      for (int v; fields >> v;) row.push_back(v);
      rows.push_back(row);
    }
    return rows;
  }
};

// 100 ticks printed every 25 give rows for ticks 25, 50, 75 and 100. Each has 513 numbers: the
// tick and 512 levels.
TEST(Render, PrintsFramesEveryKTicks) {
  Fixture f;
  const auto rows = f.render({"--ticks", "100", "--every", "25", "5"});
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) ASSERT_EQ(row.size(), 513u);
  EXPECT_EQ(rows[0][0], 25);
  EXPECT_EQ(rows[0][1], 100);    // half-way up the 50-tick fade
  EXPECT_EQ(rows[0][512], 100);  // DMX 512 follows channel 1
  EXPECT_EQ(rows[1][1], 200);
  // Line 1 fires at tick 50 (1 s): a fade to dark over 50 ticks.
  EXPECT_EQ(rows[2][0], 75);
  // Tick 75 is 25 ticks into the 50-tick fade down: half of 200 is left.
  EXPECT_EQ(rows[2][1], 100);
  EXPECT_EQ(rows[3][1], 0);
}

TEST(Render, ControlLevelsTopAndEndLines) {
  Fixture f;
  // From line 1 to line 1 only: the stage stays dark.
  const auto dark = f.render({"--ticks", "10", "--every", "10", "--control", "5:1:1"});
  ASSERT_EQ(dark.size(), 1u);
  ASSERT_EQ(dark[0].size(), 301u);
  EXPECT_EQ(dark[0][1], 0);
  // Line 0 only, once: the fade up stays at full.
  Fixture g;
  const auto up = g.render({"--ticks", "200", "--every", "200", "5:0:0"});
  EXPECT_EQ(up[0][1], 200);
}

// A timed run and a called run must agree in every row when each GO falls in the pass where the
// clock would have fired the cue. Rows are printed at every tick here, so tick t is at index t -
// 1.
TEST(Render, ACalledRunGivesTheTimedRunsFramesWhenGoComesAtTheCueTimes) {
  // Line 0 at 0 s fires in the pass before tick 1, line 1 at 1 s after tick 50.
  Fixture timed;
  const auto onTime = timed.render({"--ticks", "150", "5"});
  Fixture called;
  const auto byHand = called.render({"--ticks", "150", "--go", "0,50", "5"});
  ASSERT_EQ(byHand.size(), 150u);
  EXPECT_EQ(byHand, onTime);
  // Tick 25 at half level proves that the two equal results are not both dark.
  EXPECT_EQ(onTime[24][1], 100);
  // One tick late, every frame from there on is one tick late.
  Fixture late;
  const auto lateRows = late.render({"--ticks", "150", "--go", "0,51", "5"});
  EXPECT_NE(lateRows, onTime);
  // The second fade starts at tick 51 instead of 50, so tick 76 (index 75) must equal tick 75
  // (index 74) of the timed run. begin() + 1 skips the tick number, which differs.
  EXPECT_EQ(std::vector<int>(lateRows[75].begin() + 1, lateRows[75].end()),
            std::vector<int>(onTime[74].begin() + 1, onTime[74].end()));
  // Without a GO nothing fires, whatever the clock would say.
  Fixture still;
  const auto none = still.render({"--ticks", "100", "--every", "100", "--go", "1000", "5"});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0][1], 0);
}

#ifdef DIMORIA_RENDER_PATH

// The clock stamp in the name keeps a run apart from directories left by an earlier one.
std::filesystem::path freshDirectory(const std::string& name) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  auto dir = std::filesystem::temp_directory_path() /
             ("dimoria-render-" + name + "-" + std::to_string(stamp));
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes raw bytes over whatever the file held. A size of 0 leaves an empty file, which the MIDI
// tests use to create and to reset their capture file.
void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The ten files of a small show: scene slot 0 lights channel 1 at 200,
// program 1 fades it up over 50 ticks at 0 s, patch one-to-one.
void writeShow(const std::filesystem::path& dir,
               const std::function<void(data::CueProgram&)>& editProgram1 = {}) {
  data::SystemSettings settings{};
  std::memcpy(settings.version, "1.15", 5);
  writeFile(dir / "DMRDATA.ENV", &settings, sizeof settings);
  std::vector<data::Scene> scenes(data::kSceneSlots);
  std::memset(static_cast<void*>(scenes.data()), 0, scenes.size() * sizeof(data::Scene));
  for (auto& s : scenes) s.number = -1;
  scenes[0].number = 1;
  scenes[0].levels[0] = 200;
  writeFile(dir / "DMRDATA.SCN", scenes.data(), scenes.size() * sizeof(data::Scene));
  std::vector<data::Chase> chases(data::kChases);
  std::memset(static_cast<void*>(chases.data()), 0, chases.size() * sizeof(data::Chase));
  writeFile(dir / "DMRDATA.CHS", chases.data(), chases.size() * sizeof(data::Chase));
  std::vector<data::CueProgram> programs(data::kPrograms);
  std::memset(static_cast<void*>(programs.data()), 0, programs.size() * sizeof(data::CueProgram));
  data::CueLine& line = programs[0].lines[0];
  line.type = data::CueScene;
  line.startTime = 0;
  line.body.scene = {50, 'N', 0, -1, -1, {0, 0}};
  if (editProgram1) editProgram1(programs[0]);
  writeFile(dir / "DMRDATA.CUE", programs.data(), programs.size() * sizeof(data::CueProgram));
  // One number for each of the 500 lines of 16 programs, two bytes each.
  std::vector<std::uint16_t> numbers(16 * 500, 10);
  writeFile(dir / "DMRDATA.CUX", numbers.data(), numbers.size() * 2);
  // One block of zeros serves three files. It has the size of the largest, 128 * 26 = 3328 bytes;
  // the others take 640 and 512 of it.
  std::vector<std::uint8_t> zeros(128 * 26, 0);
  writeFile(dir / "DMRDATA.TPR", zeros.data(), 128 * 26);
  writeFile(dir / "DMRDATA.DIN", zeros.data(), 32 * 20);
  writeFile(dir / "DMRDATA.ATR", zeros.data(), 512);
  data::PatchTable patch{};
  for (int i = 0; i < 512; ++i) patch.patch[i] = static_cast<std::int16_t>(i < 300 ? i : -1);
  writeFile(dir / "DMRDATA.PAT", &patch, sizeof patch);
  std::vector<std::uint8_t> limits(512, 255);
  writeFile(dir / "DMRDATA.LMT", limits.data(), limits.size());
}

// Sends standard output to out and the error text to out with ".err" added, and returns the exit
// code taken from the wait status. The shell splits the command at blanks, so the paths must have
// none.
int runRender(const std::string& args, const std::filesystem::path& out) {
  const std::string command = std::string(DIMORIA_RENDER_PATH) + " " + args + " >" + out.string() +
                              " 2>" + out.string() + ".err";
  const int status = std::system(command.c_str());
  return WEXITSTATUS(status);
}

// A file that cannot be opened reads as empty text.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RenderExecutable, PrintsTheFixtureShow) {
  const auto dir = freshDirectory("show");
  writeShow(dir);
  const auto out = dir / "out.txt";
  ASSERT_EQ(runRender("--data " + dir.string() + " --ticks 50 --every 25 1", out), 0)
      << slurp(dir / "out.txt.err");
  std::string expected;
  // A row is the tick, channel 1 and 511 zeros: "25 100 0 0 ...". The whole text is compared, so a
  // stray blank or an extra line fails too.
  for (int t : {25, 50}) {
    expected += std::to_string(t) + " " + (t == 25 ? "100" : "200");
    for (int i = 1; i < 512; ++i) expected += " 0";
    expected += "\n";
  }
  EXPECT_EQ(slurp(out), expected);
  std::filesystem::remove_all(dir);
}

// The test holds the show's lock as a console would while the program runs. Rendering takes no
// lock and only reads, so it must still succeed.
TEST(RenderExecutable, ReadsAShowThatAConsoleHolds) {
  const auto dir = freshDirectory("locked");
  writeShow(dir);
  std::string error;
  auto lock = platform::ShowLock::take(dir.string(), error);
  ASSERT_TRUE(lock) << error;
  const auto out = dir / "out.txt";
  EXPECT_EQ(runRender("--data " + dir.string() + " --ticks 25 --every 25 1", out), 0)
      << slurp(dir / "out.txt.err");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(slurp(out).rfind("25 100 ", 0), 0u);
  lock.reset();
  std::filesystem::remove_all(dir);
}

TEST(RenderExecutable, MidiCuesGoToTheConfiguredOutput) {
  const auto dir = freshDirectory("midi");
  // Line 1 at 0.5 s: program change 5 on MIDI channel 3; line 2 at 0.6 s:
  // a broken message (data byte above 127) that sends nothing.
  writeShow(dir, [](data::CueProgram& program) {
    for (int i = 1; i <= 2; ++i) {
      data::CueLine& line = program.lines[i];
      line.type = data::CueMidi;
      // Tenths of a second again: 5 and 6, that is ticks 25 and 30. The 40 ticks of the first run
      // cover both.
      line.startTime = 4 + i;
      line.body.midi = {0xC0, 2, static_cast<std::uint8_t>(i == 1 ? 5 : 200), 0, {}};
    }
  });
  // A plain file takes the place of the MIDI port, so the bytes sent can be read back afterwards.
  const auto midi = dir / "midi.bin";
  writeFile(midi, "", 0);
  {
    std::ofstream toml(dir / "dimoria.toml");
    toml << "[midi]\noutput = \"raw:" << midi.string() << "\"\n";
  }
  const auto out = dir / "out.txt";
  ASSERT_EQ(runRender("--data " + dir.string() + " --ticks 40 --every 40 1", out), 0)
      << slurp(dir / "out.txt.err");
  EXPECT_EQ(slurp(midi), std::string("\xC2\x05"));
  // The cue is due at tick 25: 24 ticks send nothing.
  writeFile(midi, "", 0);
  ASSERT_EQ(runRender("--data " + dir.string() + " --ticks 24 --every 24 1", out), 0);
  EXPECT_EQ(slurp(midi), "");
  std::filesystem::remove_all(dir);
}

// Checks the exact byte stream of a mixed program, in cue order and with nothing between messages.
// The seven cues fall at ticks 5 to 35, inside the 60 played.
TEST(RenderExecutable, AProgramOfMidiAndMmcCuesPutsItsBytesOnTheWire) {
  const auto dir = freshDirectory("mmc");
  struct Cue {
    std::int16_t type;
    std::uint8_t b[5];  // midi: status, channel, data1, data2; mmc: h, m, s, f, device
  };
  const Cue cues[] = {
      {data::CueMidi, {0xC0, 2, 5, 0x55}},     // program change: two bytes
      {data::CueMidi, {0x80, 0, 0x3C, 0x40}},  // note off: three bytes
      {data::CueMidi, {0x00, 3, 1, 2}},        // status 0: nothing
      {data::CueMmcDeferredPlay, {1, 2, 3, 4, 0x10}},
      {data::CueMmcLocate, {23, 59, 58, 29, 0x7F}},
      {data::CueMmcStop, {0, 0, 0, 0, 0x01}},
      {data::CueMmcPlay, {0, 0, 0, 0, 0x00}},
  };
  writeShow(dir, [&](data::CueProgram& program) {
    int i = 1;
    for (const Cue& c : cues) {
      data::CueLine& line = program.lines[i];
      line.type = c.type;
      line.startTime = i;  // one cue every tenth of a second
      if (c.type == data::CueMidi) {
        line.body.midi = {c.b[0], c.b[1], c.b[2], c.b[3], {}};
      } else {
        line.body.mmc = {c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], {}};
      }
      ++i;
    }
  });
  const auto midi = dir / "midi.bin";
  writeFile(midi, "", 0);
  {
    std::ofstream toml(dir / "dimoria.toml");
    toml << "[midi]\noutput = \"raw:" << midi.string() << "\"\n";
  }
  const auto out = dir / "out.txt";
  ASSERT_EQ(runRender("--data " + dir.string() + " --ticks 60 --every 60 1", out), 0)
      << slurp(dir / "out.txt.err");
  // The time bytes follow the cue's h, m, s, f, with 0x60 added to the hour: 1 becomes 0x61, and
  // 23 (0x17) becomes 0x77. 59, 58 and 29 are 0x3B, 0x3A and 0x1D. The device number is the third
  // byte of each MMC message. The deferred play has 0x03 before its closing 0xF7, while the locate
  // ends without it.
  const std::uint8_t expected[] = {
      0xC2, 0x05,        // program change
      0x80, 0x3C, 0x40,  // note off
      0xF0, 0x7F, 0x10, 0x06, 0x44, 0x06, 0x01, 0x61, 0x02, 0x03, 0x04,
      0x00, 0x03, 0xF7, 0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x77,
      0x3B, 0x3A, 0x1D, 0x00, 0xF7, 0xF0, 0x7F, 0x01, 0x06, 0x01, 0xF7,  // STOP
      0xF0, 0x7F, 0x00, 0x06, 0x02, 0xF7,                                // PLAY
  };
  EXPECT_EQ(slurp(midi), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  std::filesystem::remove_all(dir);
}

// The output setting is a number where the other tests give a string. The configuration is read
// before the show, so the program must stop with an error that names the file and print no rows.
TEST(RenderExecutable, ABadConfigurationExitsTwo) {
  const auto dir = freshDirectory("badtoml");
  writeShow(dir);
  {
    std::ofstream toml(dir / "dimoria.toml");
    toml << "[midi]\noutput = 5\n";
  }
  const auto out = dir / "out.txt";
  EXPECT_EQ(runRender("--data " + dir.string() + " 1", out), 2);
  EXPECT_NE(slurp(dir / "out.txt.err").find("dimoria.toml"), std::string::npos);
  EXPECT_TRUE(slurp(out).empty());
  std::filesystem::remove_all(dir);
}

TEST(RenderExecutable, BadArgumentsAndFailedLoadsExitTwo) {
  const auto dir = freshDirectory("bad");
  // The output goes beside the directory, not into it; otherwise the redirected files would spoil
  // the check that the directory is still empty.
  const auto out = dir.parent_path() / (dir.filename().string() + ".out");
  EXPECT_EQ(runRender("--ticks x 1", out), 2);
  EXPECT_NE(slurp(out.string() + ".err").find("usage"), std::string::npos);
  // An empty directory: the load fails and nothing is written into it.
  EXPECT_EQ(runRender("--data " + dir.string() + " 1", out), 2);
  EXPECT_FALSE(slurp(out.string() + ".err").empty());
  EXPECT_TRUE(slurp(out).empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
  std::filesystem::remove(out);
  std::filesystem::remove(out.string() + ".err");
}

#endif

}  // namespace
}  // namespace dimoria::shell
