// The keys of dimoria.toml as one table: a row names the section and key,
// how the value is read (its kind, range or word list, and any check), its
// default, a one-line doc and where it is stored in Config. The parser, the
// defaults of Config, the example file and the README's table are made from
// the rows (config_table.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <toml++/toml.h>
#include <utility>
#include <vector>

#include "platform/config/config.h"

namespace dimoria::platform {

// Reads the values of the rows and keeps the error of the earliest line.
class ConfigReader {
 public:
  explicit ConfigReader(std::string fileName) : file_(std::move(fileName)) {}

  void fail(const toml::node& node, const std::string& key, const std::string& why);
  void fail(std::uint32_t line, const std::string& key, const std::string& why);
  const std::string& error() const { return error_; }

  std::optional<std::int64_t> integer(const toml::node& node, const std::string& key,
                                      std::int64_t low, std::int64_t high);
  std::optional<std::string> text(const toml::node& node, const std::string& key);
  std::optional<bool> boolean(const toml::node& node, const std::string& key);
  // A TOML float or integer.
  std::optional<double> number(const toml::node& node, const std::string& key, double low,
                               double high);
  std::optional<std::vector<std::string>> strings(const toml::node& node, const std::string& key);

 private:
  std::string file_;
  std::string error_;
  std::uint32_t errorLine_ = 0;
};

// How one key is read and documented.
struct ConfigValue {
  std::string values;    // what may be written, for the docs ("1 to 63999", "none | osc")
  std::string fallback;  // the default as written in TOML ("1", "\"virtual\"", "[]")
  std::function<void(Config&)> setDefault;
  std::function<void(ConfigReader&, const toml::node&, const std::string& key, Config&)> read;
};

struct ConfigKey {
  const char* section;
  const char* key;
  ConfigValue value;
  const char* doc;  // one line
};

// A section in the order of the example file, with the comment lines that
// open it there (empty: none).
struct ConfigSection {
  const char* name;
  const char* note;
};

const std::vector<ConfigSection>& configSections();
const std::vector<ConfigKey>& configKeys();

// Where a value is stored: a member of a section of Config.
template <typename S, typename T>
struct ConfigField {
  S Config::*section;
  T S::*member;
  T& operator()(Config& c) const { return c.*section.*member; }
};
template <typename S, typename T>
ConfigField<S, T> at(S Config::*section, T S::*member) {
  return {section, member};
}

// A value check: empty when the value is good, else the reason.
using TextCheck = std::function<std::string(const std::string&)>;

std::string tomlString(const std::string& text);
// A number as the docs write it ("0.5", "10") and as a TOML float ("10.0").
std::string numberText(double value);
std::string tomlFloat(double value);

// The kinds of value a row can have.

template <typename S, typename T>
ConfigValue integer(ConfigField<S, T> field, std::int64_t low, std::int64_t high, T fallback) {
  return {std::to_string(low) + " to " + std::to_string(high), std::to_string(fallback),
          [=](Config& c) { field(c) = fallback; },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            if (auto v = r.integer(n, k, low, high)) field(c) = static_cast<T>(*v);
          }};
}

// Seconds, fractions: a float or an integer from `low` to `high`. `field`
// is a ConfigField of a double or anything that gives a double& of a Config.
template <typename Field>
ConfigValue number(Field field, double low, double high, double fallback) {
  return {numberText(low) + " to " + numberText(high), tomlFloat(fallback),
          [=](Config& c) { field(c) = fallback; },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            if (auto v = r.number(n, k, low, high)) field(c) = *v;
          }};
}

template <typename S>
ConfigValue boolean(ConfigField<S, bool> field, bool fallback) {
  return {"true | false", fallback ? "true" : "false", [=](Config& c) { field(c) = fallback; },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            if (auto v = r.boolean(n, k)) field(c) = *v;
          }};
}

// A string; `values` says in the docs what it may be, `check` refuses the rest.
template <typename S>
ConfigValue text(ConfigField<S, std::string> field, std::string fallback, std::string values = "",
                 TextCheck check = {}) {
  return {std::move(values), tomlString(fallback), [=](Config& c) { field(c) = fallback; },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            auto v = r.text(n, k);
            if (!v) return;
            if (check) {
              const std::string why = check(*v);
              if (!why.empty()) return r.fail(n, k, why);
            }
            field(c) = *v;
          }};
}

// One of a list of words, each mapped to its value by name.
template <typename S, typename E>
ConfigValue word(ConfigField<S, E> field, std::vector<std::pair<const char*, E>> words,
                 E fallback) {
  std::string values, fallbackWord;
  for (const auto& [w, e] : words) {
    values += (values.empty() ? "" : " | ") + std::string(w);
    if (e == fallback) fallbackWord = w;
  }
  return {values, tomlString(fallbackWord), [=](Config& c) { field(c) = fallback; },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            const auto v = r.text(n, k);
            if (!v) return;
            for (const auto& [w, e] : words) {
              if (*v == w) {
                field(c) = e;
                return;
              }
            }
            r.fail(n, k, "must be " + values);
          }};
}

// An array of strings, at most `maxItems` (0: any number, `tooMany` the
// reason otherwise); `check` refuses an item, named KEY[i]. The default is
// the empty list.
template <typename S>
ConfigValue strings(ConfigField<S, std::vector<std::string>> field, std::string values,
                    TextCheck check = {}, std::size_t maxItems = 0, std::string tooMany = "") {
  return {std::move(values), "[]", [=](Config& c) { field(c).clear(); },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            auto list = r.strings(n, k);
            if (!list) return;
            if (maxItems && list->size() > maxItems) return r.fail(n, k, tooMany);
            for (std::size_t i = 0; check && i < list->size(); ++i) {
              const std::string why = check((*list)[i]);
              if (!why.empty()) {
                return r.fail((*n.as_array())[i], k + "[" + std::to_string(i) + "]", why);
              }
            }
            field(c) = *list;
          }};
}

// An array of integers from `low` to `high` (program numbers ...); the
// default is the empty list. `field` gives a std::vector<int>& of a Config.
template <typename Field>
ConfigValue integers(Field field, std::int64_t low, std::int64_t high, std::string values = "") {
  if (values.empty()) values = "integers " + std::to_string(low) + " to " + std::to_string(high);
  return {std::move(values), "[]", [=](Config& c) { field(c).clear(); },
          [=](ConfigReader& r, const toml::node& n, const std::string& k, Config& c) {
            const auto* array = n.as_array();
            if (!array) return r.fail(n, k, "must be an array of integers");
            std::vector<int> out;
            for (std::size_t i = 0; i < array->size(); ++i) {
              const auto v = r.integer((*array)[i], k + "[" + std::to_string(i) + "]", low, high);
              if (!v) return;
              out.push_back(static_cast<int>(*v));
            }
            field(c) = std::move(out);
          }};
}

// The checks several rows share.
std::string ipAddressCheck(const std::string& value);      // an IPv4 or IPv6 literal
std::string ipNetworkCheck(const std::string& value);      // an address or CIDR network
std::string interfaceCheck(const std::string& value);      // a name or IPv4 address; empty
std::string singleAddressCheck(const std::string& value);  // an address, never a network

// The example file and the README's table, made from the rows.
std::string configExample();
std::string configReadmeTable();

}  // namespace dimoria::platform
