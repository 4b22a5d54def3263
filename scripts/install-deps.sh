#!/usr/bin/env bash
# Installs the Debian packages Dimoria needs, when missing.
#
#   scripts/install-deps.sh [build] [test] [run]   (no argument: all three)
#
#   build  compile the console and its tools, and package them
#   test   run the whole test suite (peers, tools, sanitizer and fuzz builds)
#   run    start the console on a machine that has the executables
set -euo pipefail

# Compilers, CMake and the libraries' headers. GoogleTest and Google
# Benchmark are found at configure time, so every build needs them.
build_packages=(
  build-essential cmake ninja-build pkg-config file
  libncurses-dev libtomlplusplus-dev libola-dev librtmidi-dev libcpp-httplib-dev
  libcups2-dev libltc-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# The fuzz build (clang, libFuzzer), the format check (clang-format 14),
# tmux for the terminal tests, the DMX and OSC peers (olad, oscsend,
# tshark), python3 for the test receivers,
# systemd-analyze and groff for the unit file and the man pages, headless
# Chromium with Selenium for the web view and cupsd for the printer.
test_packages=(
  clang libclang-rt-14-dev clang-format-14
  tmux tshark ola liblo-tools python3 systemd groff-base unifont
  chromium chromium-driver python3-selenium cups-daemon
)
# The shared libraries of the executables and the screen font.
run_packages=(
  libncursesw6 libtomlplusplus3 libola1 librtmidi6 libcpp-httplib0.11 libcups2 libltc11 libasound2 unifont
)

modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(build test run)
packages=()
for mode in "${modes[@]}"; do
  case "$mode" in
    build) packages+=("${build_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    run) packages+=("${run_packages[@]}") ;;
    *)
      echo "install-deps.sh: unknown mode: $mode (build, test or run)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo debconf-set-selections || true
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
