// The RS-232 ports behind the serial driver's operations. Ports are named
// by identifiers 1 to 8: the position of the device in `serial.ports`.
// Identifier 0, or any identifier whose port is not open, names no port:
// operations on it do nothing.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dimoria::platform {

constexpr int kSerialPortsMax = 8;

// The set-up codes of the serial calls, with the values the driver uses.
// serialSetupA / serialShutA: the directions whose queues are discarded.
enum SerialQueues : int { SerialInputQueue = 1, SerialOutputQueue = 2, SerialBothQueues = 3 };
// serialSetupB: flow control.
enum SerialFlow : int { SerialFlowNone = 0, SerialFlowRtsCts = 1, SerialFlowXonXoff = 2 };
// serialSetLine: the line format; 8 data bits, no parity, 1 stop bit is the
// only one in use.
enum SerialLineFormat : int { SerialFormat8N1 = 3 };
// The longest a write keeps the run loop waiting for room in a port's
// output queue; what does not fit by then is dropped.
constexpr std::chrono::milliseconds kSerialReadyWait{50};

// Line speed of a baud code: 7 → 1200, 9 → 2400, 10 → 4800, 12 → 9600,
// 13 → 19200; 0 for any other code.
int baudOfCode(int baudCode);

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Greater than 0 when serial ports are configured, -1 when none are.
  virtual int serialPresent() = 0;
  // Opens the configured ports that are not open yet and stores the
  // identifier of every configured port, i + 1 for entry i, in table order,
  // up to `capacity` (at most 8); a port whose device did not open keeps
  // its place and is a port that is not present. Returns how many were
  // stored.
  virtual int serialListPorts(std::int16_t* ids, int capacity) = 0;
  // Whether the port's device is open (false for identifiers of no port).
  virtual bool serialPortOpen(int id) = 0;
  // 8 data bits, no parity, 1 stop bit, raw, at the speed of `baudCode`.
  // False when the code is unknown (the line is then set to 9600) or the
  // port is not open. `format` 3 (8N1) is the only format in use; any
  // value gives 8N1.
  virtual bool serialSetLine(int id, int baudCode, int format) = 0;
  // Discards what is queued: `what` bit 0 the input, bit 1 the output.
  virtual void serialSetupA(int id, int what) = 0;
  // Flow control: 0 none, 1 RTS/CTS, 2 XON/XOFF; other values none.
  virtual void serialSetupB(int id, int flow) = 0;
  // Raises DTR and RTS (nothing on a port without modem lines).
  virtual void serialSetupC(int id) = 0;
  // Sends the bytes in order. Never waits longer than kSerialReadyWait;
  // bytes that do not fit, and bytes for a port that has gone away (an
  // unplugged adapter), are dropped. A port that has gone away is closed
  // and opened again by the next serialListPorts.
  virtual void serialWrite(int id, const std::uint8_t* bytes, std::size_t count) = 0;
  virtual void serialPutByte(int id, std::uint8_t byte) = 0;
  // Lets queued output drain for a short bounded time, then discards what
  // is left in the directions of `what` (as serialSetupA).
  virtual void serialShutA(int id, int what) = 0;
  // Closes the port.
  virtual void serialShutB(int id) = 0;
};

// The ports of `serial.ports` through termios. Paths after the eighth are
// ignored. A path may also name a FIFO or a file (line settings are then
// skipped).
class TermiosSerialPorts final : public SerialPorts {
 public:
  explicit TermiosSerialPorts(std::vector<std::string> paths);
  ~TermiosSerialPorts() override;
  TermiosSerialPorts(const TermiosSerialPorts&) = delete;
  TermiosSerialPorts& operator=(const TermiosSerialPorts&) = delete;

  int serialPresent() override;
  int serialListPorts(std::int16_t* ids, int capacity) override;
  bool serialPortOpen(int id) override;
  bool serialSetLine(int id, int baudCode, int format) override;
  void serialSetupA(int id, int what) override;
  void serialSetupB(int id, int flow) override;
  void serialSetupC(int id) override;
  void serialWrite(int id, const std::uint8_t* bytes, std::size_t count) override;
  void serialPutByte(int id, std::uint8_t byte) override;
  void serialShutA(int id, int what) override;
  void serialShutB(int id) override;

  bool isOpen(int id) const { return fdOf(id) >= 0; }

 private:
  int fdOf(int id) const;
  void closePort(int id);

  std::vector<std::string> paths_;
  std::array<int, kSerialPortsMax> fds_;
};

// Records every call; a test sets which identifiers the list reports.
class SimSerialPorts final : public SerialPorts {
 public:
  int serialPresent() override;
  int serialListPorts(std::int16_t* ids, int capacity) override;
  bool serialPortOpen(int id) override;
  bool serialSetLine(int id, int baudCode, int format) override;
  void serialSetupA(int id, int what) override;
  void serialSetupB(int id, int flow) override;
  void serialSetupC(int id) override;
  void serialWrite(int id, const std::uint8_t* bytes, std::size_t count) override;
  void serialPutByte(int id, std::uint8_t byte) override;
  void serialShutA(int id, int what) override;
  void serialShutB(int id) override;

  // Bytes sent to an identifier (index 0 holds what went to identifier 0).
  const std::vector<std::uint8_t>& sent(int id) const;

  int present = 1;
  std::vector<std::int16_t> portIds{1, 2};
  // Listed identifiers whose devices are not open.
  std::vector<std::int16_t> closedIds;
  std::vector<std::string> calls;  // "serialSetLine 1 10 3", in call order

 private:
  std::array<std::vector<std::uint8_t>, kSerialPortsMax + 1> sent_;
  std::vector<std::uint8_t> others_;
};

// The ports `serial.ports` names.
std::unique_ptr<SerialPorts> makeSerialPorts(const std::vector<std::string>& paths);

}  // namespace dimoria::platform
