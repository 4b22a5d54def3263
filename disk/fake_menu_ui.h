// A scripted MenuUi for the menu tests: pick-list choices, answers, typed
// numbers and keys come from queues; what the menu shows is logged.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "disk/menu_ui.h"

namespace dimoria::disk {

struct FakeMenuUi : MenuUi {
  std::deque<int> picks;
  std::deque<bool> answers;
  std::deque<std::optional<int>> numbers;
  std::deque<std::uint16_t> keys;
  std::vector<int> pickInitials;
  std::vector<std::string> log;
  int menuDraws = 0;
  std::string lastBar;

  void createPickList(const std::string& title, int, int,
                      const std::vector<std::string>& items) override {
    log.push_back("list " + title + " " + std::to_string(items.size()));
  }
  int runPickList(int initial) override {
    pickInitials.push_back(initial);
    if (picks.empty()) return -1;
    const int c = picks.front();
    picks.pop_front();
    return c;
  }
  void destroyPickList() override { log.push_back("destroy"); }
  bool messageBox(const std::string& t1, const std::string& t2, int mode) override {
    log.push_back("box" + std::to_string(mode) + " " + t1 + "|" + t2);
    if (mode != 1) return true;
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  bool inputNumber(const std::string&, const std::string&, int, int, int, int& value) override {
    if (numbers.empty() || !numbers.front()) {
      if (!numbers.empty()) numbers.pop_front();
      return false;
    }
    value = *numbers.front();
    numbers.pop_front();
    return true;
  }
  void saveScreen() override { log.push_back("save"); }
  void restoreScreen() override { log.push_back("restore"); }
  void paintDesktop() override { log.push_back("desktop"); }
  void drawMenuScreen(const std::string& bar, const std::string&) override {
    ++menuDraws;
    lastBar = bar;
  }
  // Once the script is used up the menu gets Esc, so a test never hangs.
  bool keyWaiting() override { return true; }
  std::uint16_t readCommandKey() override {
    if (keys.empty()) return 0x011B;
    const std::uint16_t k = keys.front();
    keys.pop_front();
    return k;
  }
};

}  // namespace dimoria::disk
