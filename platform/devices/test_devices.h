// Stand-in devices for tests of the outside equipment: a pseudo-terminal
// pair in the place of a serial port and a FIFO in the place of a raw MIDI
// device. Only test programs link these.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace dimoria::platform::testing {

// A directory of its own under $TMPDIR (or /tmp), removed with everything
// in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A pty pair: the console opens path() as its serial port; the test reads
// what reaches the far end.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return controller_ >= 0; }
  const std::string& path() const { return path_; }
  // What arrives: waits up to `first` for a byte, then reads until nothing
  // more comes for 30 ms.
  std::vector<std::uint8_t> read(std::chrono::milliseconds first = std::chrono::milliseconds(500));
  // The line speed the port is set to (tcgetattr), 0 when unknown.
  int outputBaud() const;
  // Whether the port is in raw 8N1 without parity.
  bool isRaw8N1() const;
  // The far end goes away, as when a USB adapter is pulled.
  void hangUp();

 private:
  int controller_ = -1;
  int port_ = -1;  // held open so the line settings can be read back
  std::string path_;
};

// A FIFO with its reading end open; the test decides when to read.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Shrinks the pipe buffer (to at least one page) so a stalled reader
  // is reached quickly.
  void shrinkBuffer(int bytes);
  // Everything in the pipe now.
  std::vector<std::uint8_t> readAvailable();

 private:
  std::string path_;
  int fd_ = -1;
};

// Makes a FIFO at `path` with no reader.
bool makeFifo(const std::string& path);
std::vector<std::uint8_t> readWholeFile(const std::string& path);

}  // namespace dimoria::platform::testing
