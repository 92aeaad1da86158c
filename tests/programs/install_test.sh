#!/usr/bin/env bash
# The install rules, as a user meets the installed programs: everything under one
# prefix where the programs look for it, desktop entries that validate and name an
# installed program and icon, and each program started from there on its installed
# simulator. The prefix is made read-only, as /usr is for a user: Vadro's first chart
# writes its template into the user's settings folder and nothing into the prefix.
#
# usage: install_test.sh <build tree>
set -u
build=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in ${pids[@]+"${pids[@]}"}; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0 passed=0
check() { # description command...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failed=$((failed + 1)); fi
}
finish() { echo "$passed passed, $failed failed"; [ $failed -eq 0 ]; exit; }

# The subfolder's install script: the top level's would also write its list of
# installed files into the build tree, which a user running the tests may not write.
prefix=$work/usr
if ! cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$build/packaging/cmake_install.cmake" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  check "install" false
  finish
fi

check "bin/vadro leads to lib/vadro/vadro" test "$(readlink -f "$prefix/bin/vadro")" = "$(readlink -f "$prefix/lib/vadro/vadro")"
check "Vadro's panel pictures beside it" test -f "$prefix/lib/vadro/RESOURCE/PANEL586.BMP"
check "Vadro's template folder beside it" test -d "$prefix/lib/vadro/template"
check "bin/palix" test -x "$prefix/bin/palix"
for sim in hygrosim slmsim; do
  check "$sim apart from the programs" test -x "$prefix/lib/meter-suite/simulators/$sim"
  check "$sim not on the path" test ! -e "$prefix/bin/$sim"
done
for program in vadro palix; do
  entry=$prefix/share/applications/$program.desktop
  out=$(desktop-file-validate "$entry" 2>&1)
  check "$program.desktop validates: $out" test $? -eq 0 -a -z "$out"
  exec_=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  check "$program.desktop starts an installed program ($exec_)" test -x "$prefix/bin/$exec_"
  check "$program.desktop has its icon ($icon)" test -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
done

# As /usr is to a user; root ignores the modes, the list below catches its writes.
chmod -R a-w "$prefix"
find "$prefix" | sort >"$work/before"

export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME"
[ -n "${XDG_RUNTIME_DIR:-}" ] || { export XDG_RUNTIME_DIR=$work/runtime; mkdir -m 700 "$XDG_RUNTIME_DIR"; }

# Starts a simulator; sets port.
simulator() { # name args...
  local name=$1; shift
  "$prefix/lib/meter-suite/simulators/$name" "$@" >"$work/$name.out" 2>"$work/$name.log" </dev/null &
  pids+=($!)
  until_ 10 test -s "$work/$name.out" || return 1
  port=$(head -n 1 "$work/$name.out")
}
# Polls for a state until a deadline: the state, not the time, ends the wait.
until_() { # seconds command...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
alive() { kill -0 "$1" 2>/dev/null; }

template=$XDG_CONFIG_HOME/Vadro/template/graph.ghf
check "hygrosim starts" simulator hygrosim --model 586
METER_PORTS=$port "$prefix/bin/vadro" >"$work/vadro.log" 2>&1 </dev/null &
vadro=$!
pids+=($vadro)
vadro_ready() { grep -Eq '^[0-9.]+ 41$' "$work/hygrosim.log" && test -s "$template"; }
until_ 120 vadro_ready
check "Vadro polls its meter and writes its chart template into $template" vadro_ready
check "Vadro still runs" alive $vadro
kill $vadro 2>/dev/null

check "slmsim starts" simulator slmsim
METER_PORTS=$port "$prefix/bin/palix" --port COM1 >"$work/palix.log" 2>&1 </dev/null &
palix=$!
pids+=($palix)
palix_ready() { grep -Eq '^[0-9.]+ 41 00 00 00$' "$work/slmsim.log"; }
until_ 120 palix_ready
check "Palix starts the meter's live stream" palix_ready
check "Palix still runs" alive $palix
kill $palix 2>/dev/null
wait $vadro $palix 2>/dev/null

find "$prefix" | sort >"$work/after"
check "nothing written into the prefix: $(comm -13 "$work/before" "$work/after" | xargs)" cmp -s "$work/before" "$work/after"
if [ $failed -gt 0 ]; then
  for log in vadro palix; do echo "== $log"; tail -20 "$work/$log.log"; done
fi
finish
