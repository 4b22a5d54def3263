/*
 * Checks the status mapping with a table, then drives the printer against a real scheduler started
 * for each test. The server class writes the configuration, starts cupsd and points CUPS_SERVER at
 * its socket, so it must be constructed before a printer is used. Printed bytes come back through
 * a file that the queue's backend appends to. Setup trouble is kept as text, and the tests skip
 * when there is any.
 */
#include "platform/devices/cups_printer.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/test_devices.h"

extern char** environ;

namespace dimoria::platform {
namespace {

namespace fs = std::filesystem;

TEST(CupsQueueStatusTest, QueueStatesBecomePrinterStatusBits) {
  struct Case {
    const char* what;
    bool found;
    int state;
    bool accepting;
    const char* reasons;
    std::uint8_t status;
  } cases[] = {
      {"idle", true, 3, true, "none", kPrinterNotBusy | kPrinterSelected},
      {"printing spools", true, 4, true, "none", kPrinterNotBusy | kPrinterSelected},
      {"no such queue", false, 0, false, "", kPrinterIoError},
      {"stopped", true, 5, true, "paused", kPrinterIoError},
      {"not accepting jobs", true, 3, false, "none", kPrinterIoError},
      {"out of paper", true, 4, true, "media-empty-error", kPrinterNotBusy | kPrinterOutOfPaper},
      {"paper wanted among others", true, 4, true, "toner-low-warning,media-needed-warning",
       kPrinterNotBusy | kPrinterOutOfPaper},
      {"device offline", true, 4, true, "offline-report", kPrinterTimeOut},
      {"device not reached", true, 4, true, "connecting-to-device", kPrinterTimeOut},
      {"a warning alone", true, 3, true, "toner-low-warning", kPrinterNotBusy | kPrinterSelected},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cupsQueueStatus(c.found, c.state, c.accepting, c.reasons), c.status) << c.what;
  }
}

// A CUPS scheduler of the test's own: its configuration, spool and socket in
// a temporary directory, no network listener, run as an unprivileged user.
// Queue "dimoria" is raw and hands each job to a backend that appends it to
// the file `out`; queue "halted" is stopped.
class CupsServer {
 public:
  CupsServer() {
    if (::access(kCupsd, X_OK) != 0) {
      problem_ = "cupsd is not installed";
      return;
    }
    const fs::path d = dir_.path();
    for (const char* sub : {"etc", "spool", "cache", "state", "tmp", "log", "bin/backend"}) {
      fs::create_directories(d / sub);
    }
    // ServerBin points into the temporary directory, so the installed helper programs are linked
    // in, while the only backend there is the one written below.
    fs::create_directory_symlink("/usr/lib/cups/daemon", d / "bin/daemon");
    // Called without arguments, a backend lists its devices. For a job, the sixth argument names
    // the file to print, and without it the data arrives on standard input. Removing "capture:"
    // from the device URI leaves the path of the output file.
    write(d / "bin/backend/capture",
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"capture\"'; exit 0; }\n"
          "out=${DEVICE_URI#capture:}\n"
          "if [ $# -ge 6 ]; then cat \"$6\" >>\"$out\"; else cat >>\"$out\"; fi\n");
    fs::permissions(d / "bin/backend/capture", fs::perms(0755));
    socket_ = (d / "cups.sock").string();
    // No authentication is asked for and all operations are allowed, so the test can create and
    // cancel jobs without a password.
    write(d / "etc/cupsd.conf", "Listen " + socket_ +
                                    "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                    "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                    "    Allow all\n  </Limit>\n</Policy>\n");
    // As root the scheduler runs as nobody; otherwise as the test's user.
    const bool root = ::geteuid() == 0;
    const passwd* user = root ? ::getpwnam("nobody") : ::getpwuid(::geteuid());
    if (user == nullptr) {
      problem_ = "no user to run cupsd as";
      return;
    }
    const group* grp = ::getgrgid(user->pw_gid);
    const std::string s = d.string();
    write(d / "etc/cups-files.conf",
          "ServerRoot " + s + "/etc\nServerBin " + s + "/bin\nRequestRoot " + s +
              "/spool\nCacheDir " + s + "/cache\nStateDir " + s + "/state\nTempDir " + s +
              "/tmp\nErrorLog " + s + "/log/error_log\nAccessLog " + s +
              "/log/access_log\nPageLog " + s + "/log/page_log\nPrintcap " + s +
              "/printcap\nUser " + user->pw_name + "\nGroup " +
              (grp != nullptr ? grp->gr_name : "nogroup") + "\n");
    out_ = s + "/out";
    // The queues are written before the start because the scheduler loads them then.
    write(d / "etc/printers.conf",
          "<Printer dimoria>\nDeviceURI capture:" + out_ +
              "\nState Idle\nAccepting Yes\nShared No\n</Printer>\n"
              "<Printer halted>\nDeviceURI capture:" +
              s + "/halted\nState Stopped\nAccepting Yes\nShared No\n</Printer>\n");
    write(out_, "");
    if (root) {
      // Root created these files, but the scheduler runs as nobody and must write among them.
      // lchown changes the daemon link itself and not the system directory it points to.
      for (const auto& e : fs::recursive_directory_iterator(d)) {
        if (::lchown(e.path().c_str(), user->pw_uid, user->pw_gid) != 0) problem_ = "chown failed";
      }
      // The iterator visits only what is inside the directory, so the top one needs its own call.
      if (::chown(s.c_str(), user->pw_uid, user->pw_gid) != 0) problem_ = "chown failed";
    }
    std::vector<std::string> args;
    if (root) {
      args = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user->pw_uid),
              "--regid=" + std::to_string(user->pw_gid), "--clear-groups"};
    }
    // With -f cupsd stays in the foreground, and setpriv replaces itself with it, so pid_ is the
    // scheduler in both cases.
    const std::string tail[] = {
        kCupsd, "-f", "-c", s + "/etc/cupsd.conf", "-s", s + "/etc/cups-files.conf"};
    args.insert(args.end(), std::begin(tail), std::end(tail));
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change or go away before the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      problem_ = "cupsd could not be started";
      return;
    }
    // Waits up to five seconds (100 times 50 ms) for the socket, since a request sent earlier
    // would find no server.
    for (int i = 0; i < 100 && !fs::exists(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!fs::exists(socket_)) problem_ = "cupsd did not open its socket";
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  }

  ~CupsServer() {
    // pid_ is still -1 when setup stopped early, and kill(-1) would signal every process the user
    // may signal. Waiting for the exit here means the scheduler is gone before dir_ is destroyed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  const std::string& problem() const { return problem_; }

  // The bytes the queue's device has received, once it has `size` of them
  // (or after five seconds).
  std::string received(std::size_t size) const {
    // The backend writes some time after the job is submitted, so the file is read afresh on each
    // pass. A size of 0 returns after the first read.
    std::string bytes;
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(out_, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (bytes.size() >= size) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return bytes;
  }

 private:
  static constexpr const char* kCupsd = "/usr/sbin/cupsd";
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  testing::TempDir dir_;
  std::string socket_;
  std::string out_;
  std::string problem_;
  pid_t pid_ = -1;
};

TEST(CupsPrinterTest, AReportIsOneRawJobOfExactlyItsBytes) {
  CupsServer server;
  if (!server.problem().empty()) GTEST_SKIP() << server.problem();
  auto printer = makeCupsPrinter("dimoria");
  EXPECT_EQ(printer->status(), kPrinterNotBusy | kPrinterSelected);
  // The expected text is 12 + 78 + 1 = 91 bytes, written below in three pieces to show that they
  // arrive joined and unaltered, form feed included.
  const std::string report = std::string("Patch List\r\n") + std::string(76, '_') + "\r\n\x0c";
  printer->write("Patch List\r\n");
  printer->write(std::string(76, '_') + "\r\n");
  printer->write("\x0c");
  // Nothing is printed before the report ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server.received(0), "");
  ASSERT_TRUE(printer->endJob());
  EXPECT_EQ(server.received(report.size()), report);
  // The next report is a job of its own; an empty one submits nothing.
  EXPECT_TRUE(printer->endJob());
  printer->write("two\r\n");
  ASSERT_TRUE(printer->endJob());
  // The file keeps the first report, so the second is expected after it, five bytes longer in
  // total.
  EXPECT_EQ(server.received(report.size() + 5), report + "two\r\n");
}

TEST(CupsPrinterTest, AStoppedOrMissingQueueIsAnIoError) {
  CupsServer server;
  if (!server.problem().empty()) GTEST_SKIP() << server.problem();
  EXPECT_EQ(makeCupsPrinter("halted")->status(), kPrinterIoError);
  auto missing = makeCupsPrinter("nowhere");
  EXPECT_EQ(missing->status(), kPrinterIoError);
  // Something must be written first, as an empty report would succeed without asking CUPS. With
  // it, creating the job fails for the unknown queue.
  missing->write("lost\r\n");
  EXPECT_FALSE(missing->endJob());
}

}  // namespace
}  // namespace dimoria::platform
