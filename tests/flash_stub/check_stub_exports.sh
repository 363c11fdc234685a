#!/bin/sh
# Checks each stub control DLL without running it (so also where Wine cannot run the build):
# exactly the four COM server exports under their undecorated names, which is how COM and
# regsvr32 look them up, and imports from system DLLs only.
#   check_stub_exports.sh OBJDUMP DLL...
set -u
objdump="$1"
shift
want="DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer "
status=0
for dll in "$@"; do
  dump="$("$objdump" -p "$dll")" || { echo "cannot read $dll with $objdump"; status=1; continue; }
  exports="$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
             sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\(.*\)$/\1/p' |
             awk '{print $NF}' | sort | tr '\n' ' ')"
  imports="$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' |
             sort -u | tr '\n' ' ')"
  if [ "$exports" != "$want" ]; then
    echo "$dll: unexpected exports '$exports' (want '$want')"
    status=1
  fi
  [ -n "$imports" ] || { echo "$dll: no import table found"; status=1; }
  for lib in $imports; do
    case "$lib" in
      advapi32.dll|gdi32.dll|kernel32.dll|msvcrt.dll|ole32.dll|oleaut32.dll|shlwapi.dll|user32.dll) ;;
      *) echo "$dll: non-system import $lib"; status=1 ;;
    esac
  done
done
[ $status -eq 0 ] && echo "stub controls export: $want"
exit $status
