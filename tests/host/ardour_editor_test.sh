#!/usr/bin/env bash
# Real-host editor test: Ardour 7's own GUI, under an Xvfb of the test's own,
# opens a session whose track holds the plug-in with its editor window open.
# The editor must be embedded at its size and drawn; a real pointer drag on
# its MIX knob must reach Ardour as a parameter change, seen in the session
# Ardour saves.
#   ardour_editor_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
bundle=$build/Zarvelo.vst3
out=$build/tests/host/out
mkdir -p "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvelo-ardour-editor.XXXXXX")
xvfb_pid= ardour_pid=
cleanup() {
  [ -z "$ardour_pid" ] || kill "$ardour_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ ! -f "$work/ardour.log" ] || tail -20 "$work/ardour.log" >&2; exit 1; }
# Polls a condition (a command) every half second for up to $1 seconds.
wait_for() {
  local seconds=$1; shift
  for _ in $(seq $((seconds * 2))); do "$@" && return 0; sleep 0.5; done
  return 1
}

export HOME=$work/home VST3_PATH=$work/vst3
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$VST3_PATH"
chmod 700 "$XDG_RUNTIME_DIR"
# Been here before (no first-run wizard); the Dummy back end starts at once;
# plug-ins show their own editors.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="discover-plugins-on-start" value="0"/>
    <Option name="use-plugin-own-gui" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="" lru="1"
               midi-devices=""/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# 1) Scan, then a session made headless with the plug-in on a track.
ln -sfn "$bundle" "$VST3_PATH/Zarvelo.vst3"
scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$VST3_PATH/Zarvelo.vst3" 2>&1) ||
  fail "scanner crashed: $scan"
grep -q '^\[Info\]: Found Plugin: Zarvelo' <<<"$scan" || fail "scanner did not find the plug-in"
ids=$(timeout 120 stdbuf -oL ardour7-lua "$here/ardour/editor_session.lua" "$work/sess" Zarvelo 2>&1 | grep '^route ') ||
  fail "making the session failed"
read -r _ route _ proc <<<"$ids"
session=$work/sess/sess.ardour
# The window state Ardour writes for an open plug-in window.
sed -i "s#</Session>#  <Extra><UI><Window name=\"P-$route-$proc\" visible=\"1\" x-off=\"0\" y-off=\"0\" custom-ui=\"1\"/></UI></Extra>\n</Session>#" "$session"
mix_in_session() { grep -o 'name="Mix" id="[0-9]*" flags="[^"]*" value="[^"]*"' "$session" | sed 's/.*value="\([^"]*\)"/\1/'; }
[ "$(mix_in_session)" = 100 ] || fail "the new session's Mix is $(mix_in_session), not 100"

# 2) An X server of our own; Xvfb picks a free display and names it.
exec 3< <(Xvfb -displayfd 1 -screen 0 2400x1600x24 -nolisten tcp -noreset 2>"$work/xvfb.log")
read -r -t 20 display <&3 || fail "Xvfb did not start"
xvfb_pid=$!
export DISPLAY=:$display

# 3) Ardour opens the session with the editor's window.
ardour -n -a "$session" >"$work/ardour.log" 2>&1 &
ardour_pid=$!
plugin_window() { xwininfo -root -tree 2>/dev/null | grep -m1 '"Voice: Zarvelo (by Norvask) \[VST3\]"' | awk '{print $1}'; }
# Our view: the 1120x720 window in the plug-in window's tree.
view_window() {
  local top; top=$(plugin_window); [ -n "$top" ] || return 1
  xwininfo -tree -id "$top" 2>/dev/null | grep -E '^ +0x[0-9a-f]+ \(has no name\): \(\)  1120x720\+0\+0' | tail -1 | awk '{print $1}'
}
has_view() { [ -n "$(view_window)" ]; }
wait_for 120 has_view || fail "Ardour shows no editor of ours ($(xwininfo -root -tree | grep -c 0x) windows)"
view=$(view_window)
read -r vx vy < <(xwininfo -id "$view" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
echo "editor embedded: window $view, 1120x720 at $vx,$vy"

# 4) It draws: many colours, not Ardour's generic editor or a blank window.
sleep 2
import -window "$view" "$out/ardour-editor.png"
colours=$(convert "$out/ardour-editor.png" -format %k info:)
[ "$colours" -gt 500 ] || fail "the editor shows only $colours colours"
echo "editor drawn: $colours colours ($out/ardour-editor.png)"

# 5) Drag the MIX knob down by 40 pixels, then save the session from Ardour.
xdotool mousemove $((vx + 710)) $((vy + 510)); sleep 0.3
xdotool mousedown 1
for i in 1 2 3 4 5 6 7 8; do xdotool mousemove $((vx + 710)) $((vy + 510 + 5 * i)); sleep 0.05; done
xdotool mouseup 1; sleep 0.5
xdotool mousemove 2390 1590; sleep 1
import -window "$view" "$out/ardour-editor-mix.png"
main=$(xdotool search --name 'sess - Ardour$' | head -1 || true)
[ -n "$main" ] || fail "no Ardour main window"
xdotool key --window "$main" ctrl+s
mix_moved() { [ "$(mix_in_session)" != 100 ]; }
wait_for 30 mix_moved || fail "Mix in the saved session is still $(mix_in_session)"
mix=$(mix_in_session)
awk -v m="$mix" 'BEGIN { exit !(m < 100 && m > 50) }' || fail "Mix after the drag is $mix"
echo "PASS: Ardour embeds and draws the editor; the MIX drag reached Ardour (Mix $mix)"
