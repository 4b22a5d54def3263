// Open Sound Control 1.0 packets as bytes: a message (address pattern, type
// tags, arguments) or a bundle of elements, taken apart without copying.
// Bundles are opened at once, whatever their time tag says: nothing is
// queued for later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dimoria::platform {

struct OscMessage {
  std::string_view address;  // "/dimoria/contact/5"
  std::string_view types;    // the tags after the ',' ("i", "f", "T")
  const std::uint8_t* arguments = nullptr;
  std::size_t argumentSize = 0;
};

// Bundles inside bundles deeper than this are malformed.
inline constexpr int kOscMaxBundleDepth = 8;

// Calls `message` for every message of a packet, in order; the number of
// elements that were malformed (a bad message or bundle counts once and
// is skipped; a packet that is neither counts 1).
int forEachOscMessage(const std::uint8_t* data, std::size_t size,
                      const std::function<void(const OscMessage&)>& message);

// Reads the first argument as a 32-bit integer or float (tags "i", "f");
// false when it is not there.
bool oscInt32(const OscMessage& m, std::int32_t* out);
bool oscFloat32(const OscMessage& m, float* out);
// Argument `index` as a number when it and every argument before it are
// 32-bit integers or floats ("i", "f"); false otherwise or when the bytes
// are not there.
bool oscNumber(const OscMessage& m, std::size_t index, double* out);

// Encodes a message with integer ('i'), float ('f'), 'T' and 'F' arguments
// given as tags and values (for the tests and the tools that talk to the
// console).
std::vector<std::uint8_t> encodeOscMessage(const std::string& address, const std::string& types,
                                           const std::vector<double>& values = {});
// Wraps packets into a bundle with a time tag.
std::vector<std::uint8_t> encodeOscBundle(std::uint64_t timeTag,
                                          const std::vector<std::vector<std::uint8_t>>& elements);

}  // namespace dimoria::platform
