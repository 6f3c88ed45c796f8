#!/usr/bin/env bash
# Self-test of scripts/desktop-session: starts real sessions, checks from inside
# what the desktop tests rely on, and checks that nothing of a session outlives it.
# Usage: session_test.sh PATH/TO/desktop-session
set -uo pipefail

session=${1:?usage: session_test.sh PATH/TO/desktop-session}
work=$(mktemp -d "${TMPDIR:-/tmp}/session-test.XXXXXXXX")
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

# Live processes (zombies count as dead) that carry the session marker $1.
leftovers() {
  local f pid stat
  [[ -n $1 ]] || { echo "(no marker)"; return; }
  for f in $(grep -lzxF "VOXMIRA_SESSION=$1" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${f#/proc/}
    pid=${pid%/environ}
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    stat=${stat##*) }
    [[ ${stat%% *} == Z ]] && continue
    echo "$pid:$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-60)"
  done
}

# check_gone NAME MARKER DIR: nothing of the session is left.
check_gone() {
  local left
  left=$(leftovers "$2")
  if [[ -z $left ]]; then pass "$1: no process of the session is left"; else fail "$1: left running: $left"; fi
  if [[ -n $3 && ! -e $3 ]]; then pass "$1: session directory removed"; else fail "$1: session directory '$3' still there"; fi
}


# ---------------------------------------------------------------- inside checks
# Runs inside a session; writes "ok NAME" / "FAIL NAME: DETAIL" lines to $1,
# leaves a disowned sleep and speech-dispatcher behind, and exits 7.
cat >"$work/inside.sh" <<'EOF'
out=$1
ok() { echo "ok $*" >>"$out"; }
bad() { echo "FAIL $*" >>"$out"; }
check() { local name=$1; shift; if "$@" >/dev/null 2>&1; then ok "$name"; else bad "$name: $*"; fi; }
echo "marker $VOXMIRA_SESSION" >>"$out"
echo "dir $VOXMIRA_SESSION_DIR" >>"$out"
export LC_ALL=C

private_dirs() {
  local d
  [[ $(stat -c %a "$VOXMIRA_SESSION_DIR") == 700 ]] || return 1
  for d in "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"; do
    [[ $d == "$VOXMIRA_SESSION_DIR"/* && -d $d && -w $d ]] || return 1
  done
}
check "private directories" private_dirs

display_works() { xdpyinfo >/dev/null && [[ $(xdotool getdisplaygeometry) == "1280 1024" ]]; }
check "X display $DISPLAY answers, 1280x1024" display_works

no_wm() { local p; p=$(xprop -root _NET_SUPPORTING_WM_CHECK) && [[ $p != *"window id"* ]]; }
check "no window manager without --wm" no_wm

check "session bus answers" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
  /org/freedesktop/DBus org.freedesktop.DBus.GetId

a11y_disabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled | grep -q 'boolean false'
}
check "org.a11y.Status IsEnabled is false" a11y_disabled

registry_answers() {
  local address
  address=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
    sed -n 's/^ *string "\(.*\)"$/\1/p')
  [[ -n $address ]] || return 1
  # Already running (NameHasOwner does not start it) and answering.
  dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry | grep -q 'boolean true' &&
  dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
    org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:ChildCount | grep -q int32
}
check "accessibility registry runs and answers" registry_answers

default_sink() { pactl info | grep -qx 'Default Sink: nullsink'; }
check "default sink is nullsink" default_sink

# What is played must be recordable from the sink's monitor.
rms() {   # RAW-FILE: RMS amplitude of 16 kHz mono s16le
  sox -t raw -r 16000 -e signed -b 16 -c 1 "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}'
}
size() { stat -c %s "$1"; }
sound_recorded() {
  local rec=$VOXMIRA_SESSION_DIR/rec.raw tone=$VOXMIRA_SESSION_DIR/tone.wav i quiet before after
  parec -d nullsink.monitor --raw --format=s16le --rate=16000 --channels=1 >"$rec" &
  local parec_pid=$!
  # An idle null sink delivers nothing for about 2 s: wait until data flows.
  for ((i = 0; i < 200; i++)); do
    (($(size "$rec") >= 3200)) && break
    sleep 0.05
  done
  quiet=$(( $(size "$rec") / 2 * 2 ))
  sox -n -r 16000 -c 1 -b 16 "$tone" synth 0.5 sine 440 vol 0.5 &&
    paplay "$tone" || { kill "$parec_pid"; return 1; }
  sleep 0.5
  kill "$parec_pid"
  wait "$parec_pid"
  head -c "$quiet" "$rec" >"$rec.before"
  tail -c +"$((quiet + 1))" "$rec" >"$rec.after"
  before=$(rms "$rec.before")
  after=$(rms "$rec.after")
  echo "rms before ${before:-?} after ${after:-?} ($quiet bytes before)" >>"$out.log"
  ((quiet >= 3200)) && awk -v b="$before" -v a="$after" 'BEGIN { exit !(b < 0.001 && a > 0.05) }'
}
check "a played tone is recorded from nullsink.monitor" sound_recorded

# Leftovers for the session to clean up: a disowned sleep and the speech
# daemon with its modules, which detach from whoever started them. Away from
# stdout, so that a leftover shows as a failure here, not as a test runner
# waiting for the pipe to close.
sleep 1000 </dev/null >/dev/null 2>&1 &
disown
speech_daemon_runs() {
  local f comm
  spd-say -w "session test" || return 1
  for f in /proc/[0-9]*/comm; do
    read -r comm <"$f" 2>/dev/null && [[ $comm == speech-dispatch* ]] &&
      grep -qzxF "VOXMIRA_SESSION=$VOXMIRA_SESSION" "${f%/comm}/environ" 2>/dev/null && return 0
  done
  return 1
}
check "spd-say leaves speech-dispatcher running in the session" speech_daemon_runs
echo end >>"$out"
exit 7
EOF

# run_inside N: one full session running the inside checks.
run_inside() {
  local n=$1 results=$work/results.$1 rc marker dir line
  : >"$results"
  CI=true "$session" -- bash "$work/inside.sh" "$results" </dev/null
  rc=$?
  while read -r line; do
    case $line in
      ok\ *) pass "run $n: ${line#ok }" ;;
      FAIL\ *) fail "run $n: ${line#FAIL }" ;;
    esac
  done <"$results"
  grep -qx end "$results" || fail "run $n: the checks inside did not finish"
  [[ -s $results.log ]] && sed "s/^/     run $n: /" "$results.log"
  if ((rc == 7)); then pass "run $n: exit status of the command returned"; else fail "run $n: exit status $rc, not 7"; fi
  marker=$(sed -n 's/^marker //p' "$results")
  dir=$(sed -n 's/^dir //p' "$results")
  check_gone "run $n" "$marker" "$dir"
}

run_inside 1
run_inside 2   # right after the first: nothing of it may be in the way

# ------------------------------------------------------------------- --wm
cat >"$work/wm.sh" <<'EOF'
echo "marker $VOXMIRA_SESSION" >>"$1"
echo "dir $VOXMIRA_SESSION_DIR" >>"$1"
[[ $(xprop -root _NET_SUPPORTING_WM_CHECK) == *"window id"* ]] && echo "ok screen managed" >>"$1"
xmessage -title session-test-probe probe 2>/dev/null &
w=$(timeout 10 xdotool search --sync --name '^session-test-probe$' | head -n 1)
# The window manager announces the frame it put around the window.
for ((i = 0; i < 100; i++)); do
  extents=$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null)
  [[ $extents == *=* ]] && break
  sleep 0.05
done
[[ $extents =~ =\ *[0-9]+,\ *[0-9]+,\ *([1-9][0-9]*), ]] && echo "ok window gets a frame ($extents)" >>"$1"
EOF
: >"$work/results.wm"
CI=true "$session" --wm -- bash "$work/wm.sh" "$work/results.wm" </dev/null
rc=$?
((rc == 0)) || fail "--wm: exit status $rc"
grep -q '^ok screen managed' "$work/results.wm" && pass "--wm: _NET_SUPPORTING_WM_CHECK set" ||
  fail "--wm: no window manager on the screen"
grep -q '^ok window gets a frame' "$work/results.wm" && pass "--wm: a new window gets a frame" ||
  fail "--wm: a new window got no frame"
check_gone "--wm" "$(sed -n 's/^marker //p' "$work/results.wm")" "$(sed -n 's/^dir //p' "$work/results.wm")"

# ----------------------------------------------------------- hang and signal
# The command records its marker and start time, then hangs.
hang='echo "$VOXMIRA_SESSION $VOXMIRA_SESSION_DIR ${EPOCHREALTIME//[!0-9]/}" >"$1"; sleep 1000 >/dev/null 2>&1 & exec sleep 100'

CI=true "$session" --timeout 3 -- bash -c "$hang" _ "$work/marker.timeout" </dev/null 2>"$work/timeout.err"
rc=$?
ended=${EPOCHREALTIME//[!0-9]/}
marker= dir= began=$ended
read -r marker dir began <"$work/marker.timeout" 2>/dev/null
# Counted from the command's start: on a loaded machine the start-up alone
# may take seconds.
elapsed=$(((ended - began) / 1000))
if ((rc != 0 && elapsed < 10000)); then pass "--timeout 3: status $rc, $elapsed ms after the command started"
else fail "--timeout 3: status $rc, $elapsed ms after the command started"; fi
check_gone "--timeout" "$marker" "$dir"

# started_hanging NAME ARGS...: starts a hanging session in the background
# (pid in $pid) and waits until its command runs.
started_hanging() {
  local name=$1
  shift
  CI=true "$session" "$@" -- bash -c "$hang" _ "$work/marker.$name" </dev/null >/dev/null 2>&1 &
  pid=$!
  for ((i = 0; i < 300; i++)); do [[ -s $work/marker.$name ]] && return; sleep 0.05; done
}

# The trap must also work while the time-out is being watched.
started_hanging term --timeout 100
kill -TERM "$pid"
wait "$pid"
rc=$?
if ((rc != 0)); then pass "SIGTERM: status $rc"; else fail "SIGTERM: status 0"; fi
marker= dir=
read -r marker dir _ <"$work/marker.term" 2>/dev/null
check_gone "SIGTERM" "$marker" "$dir"

# SIGKILL, as from a test runner's time-out: no trap runs, the guardian that
# the session left behind must clean up.
started_hanging kill
kill -KILL "$pid"
{ wait "$pid"; } 2>/dev/null   # no "Killed" notice in the log
marker= dir=
read -r marker dir _ <"$work/marker.kill" 2>/dev/null
for ((i = 0; i < 200; i++)); do
  [[ -n $marker && -z $(leftovers "$marker") && ! -e $dir ]] && break
  sleep 0.05
done
check_gone "SIGKILL" "$marker" "$dir"

echo "$passed passed, $failed failed"
((failed == 0))
