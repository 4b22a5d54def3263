/*
 * Takes OSC packets apart in place and builds them. forEachOscMessage starts walk, which opens
 * bundles by recursion and hands what parseMessage accepts to the callback, where oscInt32,
 * oscFloat32 and oscNumber can read the arguments. The views and the pointer in an OscMessage
 * refer to the caller's packet, so they must not outlive it.
 */
#include "platform/protocols/osc_codec.h"

#include <cstring>

namespace dimoria::platform {

namespace {

constexpr char kBundle[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};

// Big-endian. The bytes are widened before the shift because a byte of 0x80 or more shifted by 24
// would overflow a signed int.
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// An OSC string at `at`: NUL-terminated and padded with NULs to a multiple
// of 4. The offset after it, or 0 when it does not fit.
std::size_t readString(const std::uint8_t* data, std::size_t size, std::size_t at,
                       std::string_view* out) {
  const auto* start = reinterpret_cast<const char*>(data + at);
  const void* nul = std::memchr(start, 0, size - at);
  if (nul == nullptr) return 0;
  const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - start);
  // Adding 4 and rounding down leaves room for at least one NUL: length 3 takes 4 bytes, length 4
  // takes 8. The result is therefore never 0, which frees 0 to mean failure.
  const std::size_t next = at + ((length + 4) & ~std::size_t{3});
  if (next > size) return 0;
  *out = std::string_view(start, length);
  return next;
}

void putString(std::vector<std::uint8_t>& out, std::string_view s) {
  out.insert(out.end(), s.begin(), s.end());
  // 1 to 4 NULs, never none: a string of 8 characters gets 4 more bytes, since it still needs its
  // terminator.
  const std::size_t pad = 4 - s.size() % 4;
  out.insert(out.end(), pad, 0);
}

bool parseMessage(const std::uint8_t* data, std::size_t size, OscMessage* m) {
  if (size % 4 != 0 || size == 0 || data[0] != '/') return false;
  std::size_t at = readString(data, size, 0, &m->address);
  if (at == 0) return false;
  if (at == size) {
    // No type tag string (very old senders): no arguments known.
    m->types = {};
    m->arguments = data + at;
    m->argumentSize = 0;
    return true;
  }
  std::string_view tags;
  at = readString(data, size, at, &tags);
  if (at == 0 || tags.empty() || tags[0] != ',') return false;
  m->types = tags.substr(1);
  m->arguments = data + at;
  // Whatever is left, not compared with the tags; the readers check it before they touch a byte.
  m->argumentSize = size - at;
  return true;
}

int walk(const std::uint8_t* data, std::size_t size, int depth,
         const std::function<void(const OscMessage&)>& message) {
  // A shorter packet that starts with the bundle mark goes on to parseMessage, which refuses it
  // for lacking the '/'.
  if (size >= 16 && std::memcmp(data, kBundle, 8) == 0) {
    if (depth >= kOscMaxBundleDepth || size % 4 != 0) return 1;
    // The time tag (bytes 8 to 15) is not looked at: every element acts now.
    int bad = 0;
    std::size_t at = 16;
    while (at < size) {
      if (size - at < 4) return bad + 1;
      const std::uint32_t length = get32(data + at);
      at += 4;
      // Without a usable length the next element cannot be found, so the rest of this bundle is
      // given up and counts once. Messages already passed on stay passed on. Comparing with size -
      // at avoids an overflow in at + length.
      if (length == 0 || length % 4 != 0 || length > size - at) return bad + 1;
      bad += walk(data + at, length, depth + 1, message);
      at += length;
    }
    return bad;
  }
  OscMessage m;
  if (!parseMessage(data, size, &m)) return 1;
  message(m);
  return 0;
}

}  // namespace

int forEachOscMessage(const std::uint8_t* data, std::size_t size,
                      const std::function<void(const OscMessage&)>& message) {
  if (data == nullptr || size == 0) return 1;
  return walk(data, size, 0, message);
}

bool oscInt32(const OscMessage& m, std::int32_t* out) {
  if (m.types.empty() || m.types[0] != 'i' || m.argumentSize < 4) return false;
  *out = static_cast<std::int32_t>(get32(m.arguments));
  return true;
}

bool oscFloat32(const OscMessage& m, float* out) {
  if (m.types.empty() || m.types[0] != 'f' || m.argumentSize < 4) return false;
  const std::uint32_t bits = get32(m.arguments);
  std::memcpy(out, &bits, sizeof bits);
  return true;
}

bool oscNumber(const OscMessage& m, std::size_t index, double* out) {
  if (index >= m.types.size()) return false;
  // Argument `index` lies at 4 * index only if each one before it takes four bytes; a 'T', for
  // example, takes none.
  for (std::size_t k = 0; k <= index; ++k) {
    if (m.types[k] != 'i' && m.types[k] != 'f') return false;
  }
  if (m.argumentSize / 4 <= index) return false;
  const std::uint32_t bits = get32(m.arguments + 4 * index);
  // The integer goes through a signed type: 0xFFFFFFF9 is -7, not 4294967289.
  if (m.types[index] == 'i') {
    *out = static_cast<std::int32_t>(bits);
  } else {
    float f;
    std::memcpy(&f, &bits, sizeof bits);
    *out = f;
  }
  return true;
}

std::vector<std::uint8_t> encodeOscMessage(const std::string& address, const std::string& types,
                                           const std::vector<double>& values) {
  std::vector<std::uint8_t> out;
  putString(out, address);
  putString(out, "," + types);
  // Counts values, not tags: 'T' and 'F' use up neither a value nor bytes, so "Tf" with {0.5}
  // gives the 0.5 to the 'f'.
  std::size_t v = 0;
  for (char t : types) {
    const double value = v < values.size() ? values[v] : 0.0;
    if (t == 'i') {
      put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
      ++v;
    } else if (t == 'f') {
      const float f = static_cast<float>(value);
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      put32(out, bits);
      ++v;
    }
  }
  return out;
}

std::vector<std::uint8_t> encodeOscBundle(std::uint64_t timeTag,
                                          const std::vector<std::vector<std::uint8_t>>& elements) {
  std::vector<std::uint8_t> out(kBundle, kBundle + 8);
  // High word first. With the 8 bytes of the mark this makes the 16 after which walk looks for
  // elements.
  put32(out, static_cast<std::uint32_t>(timeTag >> 32));
  put32(out, static_cast<std::uint32_t>(timeTag));
  for (const auto& e : elements) {
    put32(out, static_cast<std::uint32_t>(e.size()));
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

}  // namespace dimoria::platform
