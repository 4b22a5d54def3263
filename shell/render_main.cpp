// dimoria-render: loads the show's ten data files and prints the frames
// the given cue program runs produce, one line per printed tick.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "control/cue_runner.h"
#include "control/outside_equipment.h"
#include "data/data_files.h"
#include "data/show.h"
#include "engine/board_access.h"
#include "engine/engine.h"
#include "platform/config/config.h"
#include "platform/system/files.h"
#include "platform/system/linux_clock.h"
#include "platform/system/show_directory.h"
#include "platform/dmx/virtual_board.h"
#include "shell/render.h"

using namespace dimoria;

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<shell::RenderOptions> options = shell::parseRenderArgs(args, &error);
  if (!options) {
    std::cerr << "dimoria-render: " << error << "\n" << shell::renderUsage();
    return 2;
  }
  if (options->help) {
    std::cout << shell::renderUsage();
    return std::cout.good() ? 0 : 1;
  }

  std::string directory;
  if (options->dataDir) {
    directory = *options->dataDir;
  } else {
    // The show directory as the console finds it, without creating it.
    const std::optional<std::string> found = platform::showDirectoryFrom(
        std::getenv("DIMORIA_HOME"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!found) {
      std::cerr << "dimoria-render: no show directory (set DIMORIA_HOME or use --data)\n";
      return 2;
    }
    directory = *found;
  }

  // The outside equipment of the show directory's dimoria.toml, probed as
  // the console does at start-up; MIDI, MMC, laser-disc and RS-232 cues go
  // to it.
  const platform::ConfigResult config = platform::loadConfigFile(platform::configPath(directory));
  if (!config.config) {
    std::cerr << "dimoria-render: " << config.error << "\n";
    return 2;
  }
  std::unique_ptr<control::OutsideEquipment> equipment =
      control::makeOutsideEquipment(*config.config);
  equipment->probeMidi();
  equipment->probeSerial();

  auto show = std::make_unique<data::Show>();
  if (!show->store.open()) {
    std::cerr << "dimoria-render: the record store cannot be allocated\n";
    return 2;
  }
  auto engine = std::make_unique<engine::Engine>(*show);
  platform::VirtualBoard board;
  engine->board = &board;
  engine::probeBoard(*engine);

  platform::Files files;
  platform::LinuxClock clock(false);
  data::DataFiles dataFiles(*show, clock, directory, &files);
  // Checking a show never changes its files, not even the conversions of
  // an old data set.
  dataFiles.setReadOnly(true);
  if (dataFiles.loadAll() != 1) {
    std::cerr << "dimoria-render: " << directory << ": " << dataFiles.lastError() << "\n";
    return 2;
  }
  for (auto& contact : show->contacts) contact.triggerState = 0;
  engine::setSendFlavour(*engine, show->settings.sendFlavour);
  equipment->setUpSerialPorts(show->settings);

  control::CueRunner runner(*engine, equipment.get());
  shell::renderRuns(runner, *options, std::cout);
  equipment->shutDown();
  return std::cout.good() ? 0 : 1;
}
