#!/usr/bin/env bash
# Every script answers --help with its usage and exits: no comment marks, no lines of
# the script itself, and nothing installed, configured or built on the way (the tools
# that would do it are stand-ins here that note their call).
set -u
src=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in cmake ctest ninja apt-get dpkg-query sudo su clang clang++ clang-format git xvfb-run Xvfb; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$fake" >"$fake/$tool"
  chmod +x "$fake/$tool"
done

passed=0 failed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
for script in "$src"/scripts/*; do
  name=scripts/$(basename "$script")
  rm -f "$fake/called"
  out=$(cd "$fake" && PATH="$fake:$PATH" "$script" --help 2>&1)
  rc=$?
  before=$failed
  [ $rc -eq 0 ] || fail "$name --help exits with $rc"
  grep -q "^usage: $name\b" <<<"$out" || fail "$name --help has no line \"usage: $name ...\""
  grep -nE '^#|set -euo|^cd ' <<<"$out" && fail "$name --help prints lines of the script"
  [ -f "$fake/called" ] && fail "$name --help ran: $(cat "$fake/called")"
  [ $failed -eq $before ] && passed=$((passed + 1))
done

# fuzz names every target it can run.
out=$("$src/scripts/fuzz" --help)
for f in "$src"/fuzz/*.cpp; do
  t=$(basename "$f" .cpp)
  grep -q "^meter_fuzz($t " "$src/fuzz/CMakeLists.txt" || continue
  grep -Eq "^targets:.* $t( |$)" <<<" $out" || fail "scripts/fuzz --help does not name the target $t"
done

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
