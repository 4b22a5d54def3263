// The critical-error code of the last failed disk operation and its texts.
// A caller that wants to know whether an operation met a critical error
// clears the code before it and reads it afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace dimoria::platform {

constexpr std::int16_t kNoCriticalError = -1;
constexpr int kCriticalErrorTexts = 16;

// Critical-error codes used on this platform.
enum CriticalError : std::int16_t {
  CriticalWriteProtected = 0,
  CriticalNotReady = 2,
  CriticalWriteFault = 10,
  CriticalReadFault = 11,
  CriticalGeneralFailure = 12,
};

class CriticalErrors {
 public:
  std::int16_t criticalErrorCode() const { return code_; }
  void clear() { code_ = kNoCriticalError; }
  // Codes outside 0 to 15 are ignored.
  void record(int code);

 private:
  std::int16_t code_ = kNoCriticalError;
};

// The text of a code 0 to 15 in CP932; an empty text for any other code.
const std::string& criticalErrorText(int code);

enum class FileAccess { Read, Write };

// The code an errno of a failed file operation stands for, or -1 when it
// is no critical error (a file that is simply not there). `directoryMissing`
// tells that the directory named in the operation is itself absent.
int criticalCodeFor(int error, FileAccess access, bool directoryMissing);

}  // namespace dimoria::platform
