/*
 * Converts text between UTF-8 and CP932 with iconv. convert does the work for all three public
 * functions: sjis has it replace what does not convert and caches the result, while utf8ToCp932
 * and cp932ToUtf8 get nullopt at the first failure.
 */
#include "platform/text/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace dimoria::platform {
namespace {

std::optional<std::string> convert(const char* to, const char* from, std::string_view in,
                                   bool replaceBad) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buffer[256];
  bool ok = true;
  while (srcLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r == static_cast<std::size_t>(-1)) {
      // E2BIG only means that the 256-byte buffer is full. iconv has already moved src and srcLeft
      // past what it converted, so the loop goes on from there.
      if (errno == E2BIG) continue;
      if (!replaceBad) {
        ok = false;
        break;
      }
      // Skip one whole UTF-8 sequence (or one byte) and mark it.
      std::size_t skip = 1;
      const auto lead = static_cast<unsigned char>(*src);
      if (lead >= 0xF0) skip = 4;
      else if (lead >= 0xE0) skip = 3;
      else if (lead >= 0xC0) skip = 2;
      // A sequence cut off at the end of the input is shorter than its lead byte promises. Without
      // this limit srcLeft would wrap around and the loop would read past the text.
      if (skip > srcLeft) skip = srcLeft;
      src += skip;
      srcLeft -= skip;
      out.push_back('?');
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

const std::string& sjis(std::string_view utf8) {
  static std::mutex mutex;
  // Entries are neither removed nor changed once stored, so a returned reference stays valid after
  // the lock is released.
  static std::map<std::string, std::unique_ptr<std::string>, std::less<>> cache;
  std::lock_guard<std::mutex> hold(mutex);
  auto it = cache.find(utf8);
  if (it != cache.end()) return *it->second;
  auto text =
      std::make_unique<std::string>(convert("CP932", "UTF-8", utf8, true).value_or(std::string()));
  auto& slot = cache[std::string(utf8)];
  slot = std::move(text);
  return *slot;
}

std::optional<std::string> utf8ToCp932(std::string_view utf8) {
  return convert("CP932", "UTF-8", utf8, false);
}

std::optional<std::string> cp932ToUtf8(std::string_view cp932) {
  return convert("UTF-8", "CP932", cp932, false);
}

}  // namespace dimoria::platform
