/*
 * Passes decoded timecode from a receiving thread to the foreground and builds the configured
 * source. Both sides share one queue and one wake callback under a mutex: deliver() appends and
 * then wakes, take() empties the queue in one go.
 */
#include "platform/timecode/timecode_input.h"

#include "platform/timecode/artnet_timecode_input.h"
#include "platform/timecode/ltc_input.h"
#include "platform/timecode/mtc_input.h"

namespace dimoria::platform {

std::vector<TimecodeValue> TimecodeInput::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TimecodeValue> out;
  out.swap(queue_);
  return out;
}

void TimecodeInput::setWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_ = std::move(wake);
}

void TimecodeInput::deliver(const TimecodeValue& value) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Room is made at the front: with 256 values waiting, the next one pushes out the oldest.
    if (queue_.size() >= kQueued) queue_.erase(queue_.begin());
    queue_.push_back(value);
    wake = wake_;
  }
  // Called on a copy after the lock is released, so a callback that itself calls take() does not
  // deadlock.
  if (wake) wake();
}

std::unique_ptr<TimecodeInput> makeTimecodeInput(const Config& config,
                                                 const TimecodeInputOptions& options) {
  const Config::Timecode& t = config.timecode;
  switch (t.source) {
    case TimecodeSourceKind::None: return nullptr;
    case TimecodeSourceKind::Artnet: {
      ArtnetTimecodeOptions o;
      o.port = options.artnetPort;
      o.bindAddress = options.artnetBind;
      o.interface = config.artnet.interface;
      o.allow = config.artnet.inputAllow;
      o.viaBoard = options.boardListens;
      return std::make_unique<ArtnetTimecodeInput>(std::move(o));
    }
    case TimecodeSourceKind::Mtc: return std::make_unique<MtcInput>(t.midiInput, t.midiInputTarget);
    case TimecodeSourceKind::Ltc:
      // A file, when named, wins over the device, and the flag tells LtcInput which one it got.
      return std::make_unique<LtcInput>(t.ltcFile.empty() ? t.ltcDevice : t.ltcFile,
                                        !t.ltcFile.empty(), t.fps);
  }
  return nullptr;
}

ArtnetTimecodeTap* artnetTap(TimecodeInput* input) {
  return dynamic_cast<ArtnetTimecodeInput*>(input);
}

}  // namespace dimoria::platform
