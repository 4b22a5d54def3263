/*
 * Checks that a CID is kept across loads from the same directory and that a usable one comes back
 * when the file is damaged or cannot be written, and that the default source name has its prefix
 * and fits its length limit.
 */
#include "platform/dmx/sacn.h"
#include "platform/system/log.h"
#include "platform/system/log_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace dimoria::platform {
namespace {

TEST(SacnCid, IsAVersion4UuidKeptInItsDirectory) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(testing::TempDir()) / ("dimoria_cid_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Cid first = loadOrCreateCid(dir.string());
  EXPECT_EQ(first[6] >> 4, 4);
  // The mask 0xc0 picks the two variant bits, which must be 10.
  EXPECT_EQ(first[8] & 0xc0, 0x80);
  EXPECT_EQ(fs::file_size(dir / "sacn.cid"), 16u);
  EXPECT_EQ(loadOrCreateCid(dir.string()), first);
  EXPECT_NE(randomCid(), first);

  // A damaged file is replaced by a new CID.
  { std::ofstream(dir / "sacn.cid", std::ios::binary) << "short"; }
  Cid second = loadOrCreateCid(dir.string());
  EXPECT_NE(second, first);
  EXPECT_EQ(loadOrCreateCid(dir.string()), second);

  // A directory that cannot be written still gives a usable CID.
  Cid third = loadOrCreateCid((dir / "missing" / "deeper").string());
  EXPECT_EQ(third[6] >> 4, 4);
  fs::remove_all(dir);
}

TEST(SacnSourceName, DefaultsToDimoriaAtTheHostName) {
  const std::string name = defaultSourceName();
  EXPECT_EQ(name.rfind("Dimoria@", 0), 0u) << name;
  // Longer than the eight bytes of the prefix, so a host name follows it.
  EXPECT_GT(name.size(), 8u);
  EXPECT_LE(name.size(), 63u);
}

}  // namespace
}  // namespace dimoria::platform
