#!/usr/bin/env bash
# Real-host test: Ardour 7 scans the bundle, renders a voice through it in a
# headless session, and the render must match zarvelo-render's on the same
# input and parameters; the saved session is reopened and every parameter
# must read back unchanged.
#   ardour_test.sh BUILD_DIR main|sidechain
set -euo pipefail
build=$(realpath "$1")
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)
bundle=$build/Zarvelo.vst3
render=$build/tools/zarvelo-render
compare=$build/tests/host/zarvelo-wav-compare

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvelo-ardour-$case_name.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export HOME=$work/home VST3_PATH=$work/vst3
mkdir -p "$HOME/.config/ardour7/export" "$VST3_PATH" "$work/out"
cp "$here/ardour/export/"* "$HOME/.config/ardour7/export/"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each step below knows the last line its tool prints when all its work is
# done and written, and passes only when the tool then ends by itself with
# exit 0. Ardour 7 now and then corrupts its heap while it exports (in its
# export graph code, with or without a side-chain, never with the plug-in
# under valgrind; its own LV2 compressor in our place does it too), and dies
# of a signal then or later, even after the last line. So a run that dies of
# a signal is tried again from nothing, three attempts in all, and so is one
# that dies or hangs after the last line: a plug-in that crashes or
# deadlocks on unload must not pass, and a run that only ends badly now and
# then still ends cleanly in one of its attempts. An exit with an error (a
# failed assertion in a script) is retried only when it comes before the
# last line and its log matches the step's RETRY_REGEX, a failure the step
# knows to be Ardour's own race rather than a wrong result; any other error
# exit is never retried, and neither is a time-out before the line. The step
# fails the test when none of its attempts ended cleanly.
#   ardour_step NAME LOG DONE_REGEX SECONDS BEFORE_RETRY|- RETRY_REGEX|- COMMAND...
ardour_step() {
  local name=$1 log=$2 done_re=$3 seconds=$4 before_retry=$5 retry_re=$6
  shift 6
  local attempt rc finished when again
  for attempt in 1 2 3; do
    rc=0
    timeout -k 10 "$seconds" "$@" >"$log" 2>&1 || rc=$?
    [ $rc -eq 0 ] && return 0
    finished=0
    grep -Eq "$done_re" "$log" && finished=1
    when="before finishing"
    [ $finished -eq 0 ] || when="after finishing its work"
    again="; trying again"
    [ $attempt -lt 3 ] || again=
    if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
      [ $finished -eq 1 ] || { cat "$log"; fail "$name: Ardour timed out after ${seconds} s"; }
      echo "note: $name: Ardour hung after finishing its work (attempt $attempt)$again"
    elif [ $rc -le 128 ]; then
      if [ "$retry_re" = - ] || [ $finished -eq 1 ] || ! grep -Eq "$retry_re" "$log"; then
        cat "$log"
        fail "$name: Ardour failed (exit $rc)"
      fi
      echo "note: $name: $(grep -Eo "$retry_re.*" "$log" | head -n 1) (attempt $attempt)$again"
    else
      echo "note: $name: Ardour died of signal $((rc - 128)) $when" \
        "(attempt $attempt, last line: $(tail -n 1 "$log"))$again"
    fi
    mv "$log" "$log.$attempt"
    [ $attempt -eq 3 ] || [ "$before_retry" = - ] || "$before_retry"
  done
  cat "$log.3"
  fail "$name: Ardour did not end cleanly in any of 3 attempts"
}

# 1) Scan. The scanner exits 0 even when loading fails: read its output and cache.
#    Ardour takes a scan cache that is not newer than the module, by whole
#    seconds, for stale and silently leaves the plug-in out; a bundle linked
#    a moment before the test would then be missing. So the test scans a copy
#    dated a minute back.
cp -r "$bundle" "$VST3_PATH/Zarvelo.vst3"
find "$VST3_PATH/Zarvelo.vst3" -exec touch -d '-1 minute' {} +
ardour_step scan "$work/scan.log" '^\[Info\]: Saved VST3 plugin cache to ' 120 - - \
  env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$VST3_PATH/Zarvelo.vst3"
scan=$(cat "$work/scan.log")
grep -q '^\[Info\]: Found Plugin: Zarvelo' <<<"$scan" || fail "scanner did not find the plug-in: $scan"
cache=$(sed -n 's/^\[Info\]: Saved VST3 plugin cache to //p' <<<"$scan")
[ -f "$cache" ] || fail "no scan cache written"
classes=$(grep -c '<VST3Info ' "$cache")
[ "$classes" -eq 1 ] || fail "expected one class, cache lists $classes"
grep -q 'category="Fx"' "$cache" || fail "class is not an effect"
grep -q 'n_inputs="2"' "$cache" && grep -q 'n_outputs="2"' "$cache" && grep -q 'n_aux_inputs="2"' "$cache" ||
  fail "bus layout: $(grep -o '<VST3Info [^>]*' "$cache")"
echo "scan: one effect class, stereo in/out, stereo aux input"

# 2) The input: the built-in demo voice (and a two-tone side-chain, left and right different).
"$build/tools/zarvelo-engine-render" --out "$work" --seconds 4 >/dev/null
input=$work/demo-dry.wav
side=-
if [ "$case_name" = sidechain ]; then
  side=$work/side.wav
  sox -n -r 48000 -c 2 -b 32 -e floating-point "$side" synth 4 sine 110 sine 164.8 tremolo 2 90 vol 0.5
fi

# Parameters in plain units: Ardour converts them with the plug-in's own
# plain/normalised mapping, and zarvelo-render takes plain values too.
# The two hosts differ in what the plug-in hears before the render: Ardour
# runs it on silence first and declicks the first few thousand frames when
# its transport starts. Level-matched modules move their gain once per block
# and follow the voice's level closely, so such a start echoes on at about
# -60 dB; the chains hold modules that forget it: MEGAPHONE (its match sits
# at a steady gain on this voice) and RIDER, whose learning settles within
# about 3 s. Gains and mix act after the chain, where the different start of
# their glides leaves no trace once settled.
if [ "$case_name" = sidechain ]; then
  params=("Chain Slot 1=12" "RIDER Style=2" "RIDER Strength=90" "RIDER Character=100" "Mix=75")
  compare_from=144000
else
  params=("Chain Slot 1=7" "MEGAPHONE Color=30" "MEGAPHONE Character=60" "Output=-4.8" "Mix=80")
  compare_from=24000
fi

# 3) Render in Ardour, save the session. A new attempt starts from nothing.
#    Ardour's dummy back end now and then starts the transport without
#    capturing anything, so a placeholder take can be missing; the session
#    is then built again from the start.
fresh_session() { rm -rf "$work/sess" "$work/out/ardour.wav"; }
fresh_session
ardour_step render "$work/session.log" '^done$' 300 fresh_session 'placeholder take was not recorded' \
  stdbuf -oL ardour7-lua "$here/ardour/session.lua" "$work/sess" Zarvelo "$input" "$work/out/ardour.wav" \
  "$side" "${params[@]}"
grep -q '^wrote ' "$work/session.log" || { cat "$work/session.log"; fail "Ardour did not export"; }
grep -q '^saved ' "$work/session.log" || { cat "$work/session.log"; fail "Ardour did not save the session"; }
[ -s "$work/out/ardour.wav" ] || fail "Ardour's export is missing"
if [ "$case_name" = sidechain ]; then
  grep -q '^sidechain ports 2' "$work/session.log" || fail "side-chain input is not stereo"
fi

# 4) The same through our own host, at Ardour's block size (1024), compared
#    after the start effects above and before Ardour's region fade-out (the
#    last 64 frames).
side_args=()
[ "$side" = - ] || side_args=(--side "$side")
set_args=()
for p in "${params[@]}"; do set_args+=(--set "$p"); done
"$render" --in "$input" --out "$work/out/ours.wav" --block 1024 "${side_args[@]}" "${set_args[@]}" >/dev/null
"$compare" "$work/out/ardour.wav" "$work/out/ours.wav" --skip-start "$compare_from" --skip-end 64 --max-db -90 ||
  fail "Ardour's render differs from zarvelo-render's"
if [ "$case_name" = sidechain ]; then
  # The side-chain must matter: without it the render is different.
  "$render" --in "$input" --out "$work/out/no-side.wav" --block 1024 "${set_args[@]}" >/dev/null
  if "$compare" "$work/out/ardour.wav" "$work/out/no-side.wav" --skip-start "$compare_from" --skip-end 64 --max-db -40 >/dev/null; then
    fail "the side-chain made no difference"
  fi
fi

# 5) Reopen the saved session: every parameter reads back as it was set.
grep '^param ' "$work/session.log" | sort >"$work/set.txt"
ardour_step reopen "$work/readback.log" '^done$' 120 - - stdbuf -oL ardour7-lua "$here/ardour/readback.lua" "$work/sess"
grep -q '^UNKNOWN' "$work/readback.log" && fail "plug-in missing after reopening"
grep -q '^route In plugin 0 Zarvelo ' "$work/readback.log" ||
  { cat "$work/readback.log"; fail "plug-in not on its track after reopening"; }
grep '^param ' "$work/readback.log" | sort >"$work/back.txt"
[ "$(wc -l <"$work/set.txt")" -ge 76 ] || fail "only $(wc -l <"$work/set.txt") parameters seen"
[ "$(wc -l <"$work/back.txt")" -eq "$(wc -l <"$work/set.txt")" ] ||
  fail "$(wc -l <"$work/back.txt") parameters read back of $(wc -l <"$work/set.txt") set"
# Values may come back through float conversions: equal within 1e-6.
if ! paste -d'|' "$work/set.txt" "$work/back.txt" | awk -F'|' '
  { n = split($1, a, " "); m = split($2, b, " ");
    if (a[2] != b[2]) { print "order differs: " $1 " / " $2; bad = 1; next }
    d = a[n] - b[m]; if (d < 0) d = -d;
    if (d > 1e-6) { print "changed: " $1 " -> " b[m]; bad = 1 } }
  END { exit bad }'; then
  fail "parameters changed after reopening"
fi
echo "PASS ($case_name): scan, render matches, $(wc -l <"$work/back.txt") parameters restored"
