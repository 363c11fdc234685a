#!/usr/bin/env bash
# The Wine harness never touches a person's own Wine: with WINEPREFIX pointing at a prefix of
# theirs, wine-run still runs in the build's prefix and leaves theirs exactly as it was. A run that
# does not end is stopped at the time limit.
#   wine_run_check.sh WINE_RUN WORKDIR
set -euo pipefail
wine_run="$1" work="$2"
"$wine_run" --prepare >/dev/null 2>&1 || exit 125  # no Wine here: a skip

personal="$work/personal-wine"
rm -rf "$personal"
mkdir -p "$personal/drive_c/windows"
echo "a person's file" >"$personal/drive_c/windows/keep.txt"
echo "WINE REGISTRY Version 2" >"$personal/system.reg"
before="$(cd "$personal" && find . -printf '%p %s %T@\n' | sort)"

probe="ssinst-harness-$$.txt"
WINEPREFIX="$personal" "$wine_run" cmd /c "echo probe> C:\\$probe" >/dev/null 2>&1 || true
build_prefix="$(cd "$(dirname "$wine_run")/.." && pwd)/build/windows/wineprefix"
fail=0
if [ ! -f "$build_prefix/drive_c/$probe" ]; then
  echo "the run did not happen in the build's prefix"
  fail=1
fi
rm -f "$build_prefix/drive_c/$probe"
after="$(cd "$personal" && find . -printf '%p %s %T@\n' | sort)"
if [ "$before" != "$after" ]; then
  echo "the person's prefix changed:"
  diff <(echo "$before") <(echo "$after") || true
  fail=1
fi

# A program that would wait for ever is ended at the limit, with the status timeout gives.
start=$(date +%s)
set +e
WINE_RUN_TIMEOUT=3 "$wine_run" cmd /c "ping -n 60 127.0.0.1 >NUL" >/dev/null 2>&1
status=$?
set -e
elapsed=$(( $(date +%s) - start ))
if [ "$status" -ne 124 ] || [ "$elapsed" -gt 30 ]; then
  echo "a long run was not ended at the limit (status $status after $elapsed s)"
  fail=1
fi
rm -rf "$personal"
exit "$fail"
