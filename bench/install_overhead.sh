#!/usr/bin/env bash
# The time a whole windowed install takes under Wine beyond its mandated pauses, for a package with
# a 5 MB screen saver module (imploded) and a settings file of 20 movies.
#   bench/install_overhead.sh SSPACK WINDOWS_BIN [RUNS]
# The UI driver presses Install and notes the tick; the installer's end is the second tick. The
# seven one-second step pauses and the two at the end (9 s) are what the installer must wait; the
# rest is its own work. Target: under 1 s.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sspack="$1"
win="$2"
runs="${3:-3}"
work="$root/build/native/install-bench"
mkdir -p "$work"

name="BenchSaver"
if [ ! -f "$work/bench.exe" ]; then
  # A module that implodes like a real program: the build's own Windows binaries, repeated.
  : > "$work/$name.scr"
  while [ "$(stat -c %s "$work/$name.scr")" -lt 5242880 ]; do
    cat "$win/installer.exe" "$win/impborl.dll" >> "$work/$name.scr"
  done
  truncate -s 5242880 "$work/$name.scr"
  movies=()
  for i in $(seq 1 20); do
    { printf 'FWS\006'; head -c 40000 "$win/uidriver.exe"; } > "$work/movie$i.swf"
    movies+=("$work/movie$i.swf")
  done
  printf 'bench data' > "$work/data.dat"
  convert -size 200x120 xc:navy "BMP3:$work/splash.bmp"
  head -c 60000 "$win/impborl.dll" > "$work/first.dll"
  head -c 60000 "$win/uidriver.exe" > "$work/second.dll"
  "$sspack" settings -o "$work/s.ssd" --implode "${movies[@]}" >/dev/null
  "$sspack" build --stub "$win/installer.exe" -o "$work/bench.exe" --name "$name" \
    --splash-kind bmp --splash "$work/splash.bmp" --dcl "$win/impborl.dll" --flash-setup "$win/flashax.exe" \
    --saver "$work/$name.scr" --data "$work/data.dat" --settings "$work/s.ssd" \
    --lib "$work/first.dll" --lib "$work/second.dll" --implode >/dev/null
fi

to_windows() { printf 'Z:%s' "${1//\//\\}"; }
printf 'wait-window\nsleep 300\nclick 1009\n' > "$work/script.txt"
prefix="$root/build/windows/wineprefix"
# The start-up's player check needs a working Flash control: the test kit's, as the tests use.
"$root/scripts/wine-run" "$win/flashax.exe" /Q
best=""
for run in $(seq 1 "$runs"); do
  rm -rf "$prefix/drive_c/windows/$name dir" "$prefix/drive_c/windows/$name.scr"
  "$root/scripts/wine-run" "$win/uidriver.exe" --timeout 120 --script "$(to_windows "$work/script.txt")" \
    --log "$(to_windows "$work/driver.log")" "$(to_windows "$work/bench.exe")" >/dev/null
  clicked="$(sed -n 's/^CLICKED 1009 \([0-9]*\).*/\1/p' "$work/driver.log")"
  ended="$(sed -n 's/^ENDED \([0-9]*\).*/\1/p' "$work/driver.log")"
  if [ -z "$clicked" ] || [ -z "$ended" ] || ! grep -q '^EXIT 0' "$work/driver.log"; then
    echo "install overhead: run $run did not complete; driver log:" >&2
    cat "$work/driver.log" >&2
    exit 1
  fi
  overhead=$((ended - clicked - 9000))
  echo "install overhead: run $run: $((ended - clicked)) ms in all, $overhead ms beyond the 9 s of pauses"
  if [ -z "$best" ] || [ "$overhead" -lt "$best" ]; then best="$overhead"; fi
done
rm -rf "$prefix/drive_c/windows/$name dir" "$prefix/drive_c/windows/$name.scr"
if [ "$best" -lt 1000 ]; then
  echo "install overhead: best $best ms (target under 1000 ms): met"
else
  echo "install overhead: best $best ms (target under 1000 ms): NOT met"
  exit 1
fi
