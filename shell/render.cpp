/*
 * Turns the command line into RenderOptions, then plays those runs and writes the levels as text
 * rows. Parsing stops at the first bad word, leaving a reason in *error and an empty result; good
 * runs keep their argument order. renderRuns copies each run's settings into the player of its
 * program and starts it, then alternates engine ticks with scheduler passes on the caller's
 * runner. A row is written between the tick and its pass, so a cue fired in pass t shows in row t
 * + 1 at the earliest.
 */
#include "shell/render.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "control/called_run.h"

namespace dimoria::shell {
namespace {

// from_chars takes no leading blank or plus sign and stops at the first foreign character, so ptr
// must reach end: "12x" stops at the x and fails. A number too big for long sets ec. *value
// changes only on success, which keeps an option's default intact.
bool parseNumber(const std::string& text, long low, long high, long* value) {
  if (text.empty()) return false;
  long v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || v < low || v > high) return false;
  *value = v;
  return true;
}

// Empty parts are kept: "1::3" gives "1", "" and "3", and "1:" gives "1" and "". Even an empty
// text gives one part, so parts[0] exists for every caller.
std::vector<std::string> splitColons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(
        text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// A field left off the end keeps its default in *run, but an empty field is an error, because
// parseNumber refuses empty text. On failure *run may be half filled; parseRenderArgs then drops
// it.
bool parseRun(const std::string& text, RenderRun* run, std::string* error) {
  const std::vector<std::string> parts = splitColons(text);
  long v = 0;
  if (parts.size() > 4) {
    *error = "too many fields in run: " + text;
    return false;
  }
  if (!parseNumber(parts[0], 1, data::kPrograms, &v)) {
    *error = "program must be 1 to 16: " + text;
    return false;
  }
  // Stored from 0 because it indexes engine.players: "16" becomes 15.
  run->program = static_cast<int>(v) - 1;
  if (parts.size() > 1) {
    if (!parseNumber(parts[1], 0, data::kProgramLines - 1, &v)) {
      *error = "top line must be 0 to 499: " + text;
      return false;
    }
    run->topLine = static_cast<int>(v);
  }
  if (parts.size() > 2) {
    if (!parseNumber(parts[2], 0, data::kProgramLines - 1, &v)) {
      *error = "end line must be 0 to 499: " + text;
      return false;
    }
    run->endLine = static_cast<int>(v);
  }
  if (parts.size() > 3) {
    if (parts[3] == "once") {
      run->mode = data::RunOnce;
    } else if (parts[3] == "repeat") {
      run->mode = data::RunRepeat;
    } else {
      *error = "mode must be once or repeat: " + text;
      return false;
    }
  }
  return true;
}

// "T,T,...": ticks 0 to 100000000 in ascending order (a tick may repeat:
// two GOs in one pass).
bool parseTicks(const std::string& text, std::vector<long>* ticks) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    long v = 0;
    if (!parseNumber(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0,
            100'000'000, &v)) {
      return false;
    }
    // renderRuns walks the list once with a forward index. After "5,3" it would wait for tick 3
    // when tick 5 had passed, and no later GO would come.
    if (!ticks->empty() && v < ticks->back()) return false;
    ticks->push_back(v);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

const char* renderUsage() {
  return "usage: dimoria-render [--data DIR] [--ticks N] [--every K] [--control] [--go T,...]\n"
         "                      RUN...\n"
         "       dimoria-render --help\n"
         "Plays cue programs of a show without a screen and prints one line per\n"
         "printed tick: the tick number and the 512 DMX output levels.\n"
         "  RUN = P[:TOP[:END[:MODE]]]  P program 1-16, TOP/END line 0-499,\n"
         "  MODE once|repeat; N ticks (default 500), K print every K ticks (default 1)\n"
         "  --data DIR  the show's directory (default: the console's show directory)\n"
         "  --control   print the 300 control-channel levels instead\n"
         "  --go T,...  play the runs in called run: GO after the scheduler pass of\n"
         "              each tick T (ascending; 0 before tick 1)\n"
         "Exit code 0, or 2 for bad arguments or a show that cannot be loaded.\n";
}

std::optional<RenderOptions> parseRenderArgs(const std::vector<std::string>& args,
                                             std::string* error) {
  RenderOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--help") {
      // A fresh value drops what was parsed so far and needs no run. A bad word before --help has
      // already ended the parse.
      RenderOptions help;
      help.help = true;
      return help;
    }
    if (a == "--data") {
      if (!hasValue || args[i + 1].empty()) {
        *error = "--data needs a directory";
        return std::nullopt;
      }
      // The extra step over the value keeps the loop from reading it as a RUN.
      options.dataDir = args[++i];
    } else if (a == "--ticks") {
      if (!hasValue || !parseNumber(args[i + 1], 0, 100'000'000, &options.ticks)) {
        *error = "--ticks needs a number from 0 to 100000000";
        return std::nullopt;
      }
      ++i;
    } else if (a == "--every") {
      if (!hasValue || !parseNumber(args[i + 1], 1, 100'000'000, &options.every)) {
        *error = "--every needs a number from 1 to 100000000";
        return std::nullopt;
      }
      ++i;
    } else if (a == "--control") {
      options.control = true;
    } else if (a == "--go") {
      std::vector<long> ticks;
      if (!hasValue || !parseTicks(args[i + 1], &ticks)) {
        *error = "--go needs ticks 0 to 100000000 in ascending order, joined by commas";
        return std::nullopt;
      }
      options.goTicks = ticks;
      ++i;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option: " + a;
      return std::nullopt;
    } else {
      RenderRun run;
      if (!parseRun(a, &run, error)) return std::nullopt;
      options.runs.push_back(run);
    }
  }
  if (options.runs.empty()) {
    *error = "no run given";
    return std::nullopt;
  }
  return options;
}

void renderRuns(control::CueRunner& runner, const RenderOptions& options, std::ostream& out) {
  engine::Engine& engine = runner.engine();
  data::Show& show = engine.show;
  for (const RenderRun& run : options.runs) {
    const int lines = show.store.countProgramLines(run.program);
    // Runs of the same program share one player, so the settings of the later one replace those of
    // the earlier.
    engine::Player& player = engine.players[run.program];
    player.lineCount = static_cast<std::int16_t>(lines);
    player.topLine = static_cast<std::int16_t>(run.topLine);
    player.endLine = static_cast<std::int16_t>(run.endLine ? *run.endLine : lines - 1);
    player.mode = static_cast<std::int16_t>(run.mode);
    runner.setCalled(run.program, options.goTicks.has_value());
    runner.startRun(run.program);
  }
  std::size_t nextGo = 0;
  const auto pass = [&](long t) {
    for (int p = 0; p < engine::kPlayers; ++p) runner.advance(p);
    // A loop, not a single test, so that "0,0" gives two GOs in pass 0. nextGo lives outside the
    // lambda and carries on from pass to pass.
    for (; options.goTicks && nextGo < options.goTicks->size() && (*options.goTicks)[nextGo] == t;
         ++nextGo) {
      for (const RenderRun& run : options.runs) control::goNext(runner, run.program);
    }
  };
  // Lets a cue due at 0 s fire before tick 1, so that its fade already counts in the first row.
  pass(0);
  const int count = options.control ? data::kControlChannels : data::kDmxChannels;
  data::Level levels[data::kDmxChannels];
  std::string line;
  for (long t = 1; t <= options.ticks; ++t) {
    engine.tick();
    if (t % options.every == 0) {
      {
        // The gate is held for the copy alone; formatting and writing work on the local levels
        // after it is released.
        platform::GateHold gate(show.gate);
        std::memcpy(levels, options.control ? engine.mix : engine.frame, sizeof levels);
      }
      line = std::to_string(t);
      for (int i = 0; i < count; ++i) {
        line += ' ';
        line += std::to_string(levels[i]);
      }
      line += '\n';
      out << line;
    }
    pass(t);
  }
  // Pushes the rows out now, so that a write error is in the stream's state when the caller tests
  // it.
  out.flush();
}

}  // namespace dimoria::shell
