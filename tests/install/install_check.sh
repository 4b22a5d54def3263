# What `cmake --install` puts on a machine, installed into a temporary
# prefix: the four executables and nothing else in bin, the documents, the
# man pages (no roff warnings), the sysusers file, and a systemd unit that
# names the installed console and that `systemd-analyze verify` passes
# without a single complaint.
#   install_check.sh <build dir>
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix/usr" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log" >&2; fail "cmake --install failed"; }
root=$prefix/usr

bins=$(cd "$root/bin" && ls | sort | tr '\n' ' ')
[ "$bins" = "dimoria dimoria-fixture-show dimoria-render dimoria-tickstat " ] ||
  fail "bin holds: $bins"
for f in share/doc/dimoria/dimoria.toml.example share/doc/dimoria/guide.md \
         share/doc/dimoria/README.md lib/sysusers.d/dimoria.conf \
         lib/systemd/system/dimoria.service; do
  [ -s "$root/$f" ] || fail "$f not installed"
done
for page in dimoria dimoria-render dimoria-tickstat dimoria-fixture-show; do
  man=$root/share/man/man1/$page.1
  [ -s "$man" ] || fail "man page $page.1 not installed"
  warnings=$(LC_ALL=C.UTF-8 groff -k -Tutf8 -man -z -ww "$man" 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  # Every executable answers --help; its page names each of its options.
  ASAN_OPTIONS=detect_leaks=0 "$root/bin/$page" --help >"$prefix/help" </dev/null ||
    fail "$page --help failed"
  for option in $(grep -oE -- '--[a-z]+' "$prefix/help" | sort -u); do
    grep -qF -- "\\-\\-${option#--}" "$man" || fail "$page.1 does not describe $option"
  done
done

unit=$root/lib/systemd/system/dimoria.service
grep -qx "ExecStart=$root/bin/dimoria" "$unit" || fail "the unit does not start $root/bin/dimoria"
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "SKIP: systemd-analyze is not installed"
  exit 77
fi
out=$(systemd-analyze verify --man=no "$unit" 2>&1)
rc=$?
[ "$rc" = 0 ] || fail "systemd-analyze verify: rc $rc: $out"
[ -z "$out" ] || fail "systemd-analyze verify complained: $out"
echo "PASS"
