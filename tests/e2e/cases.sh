# Sourced first by every end-to-end script, before it reads its arguments:
# `SCRIPT --cases` prints the script's cases, one a line. They are the arms
# of its last top-level `case "$case_name" in` block (`  name)` or
# `  one | two)`), so a case is declared once, where it is written;
# dimoria_e2e (cmake/dimoria.cmake) registers one CTest test for each.
if [ "${1:-}" = --cases ]; then
  awk '
    /^case "\$case_name" in$/ { n = 0; inside = 1; next }
    inside && /^esac/ { inside = 0; last = n; for (i = 1; i <= n; i++) kept[i] = arm[i]; next }
    inside && /^  [a-z0-9_]+( \| [a-z0-9_]+)*\)/ {
      line = $0
      sub(/^  /, "", line)
      sub(/\).*/, "", line)
      count = split(line, names, / \| /)
      for (i = 1; i <= count; i++) arm[++n] = names[i]
    }
    END {
      if (!last) exit 1
      for (i = 1; i <= last; i++) print kept[i]
    }' "$0"
  exit
fi
