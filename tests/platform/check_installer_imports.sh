#!/bin/sh
# installer.exe imports only libraries that Windows always loads from the system folder (its
# "known DLLs"): a library of any other name, planted beside the installer, would be loaded by the
# program loader before the installer's first instruction could restrict the search.
#   check_installer_imports.sh OBJDUMP INSTALLER [xp]
# With "xp" (the i686 product) nothing newer than Windows XP may be imported either.
objdump="$1" image="$2" xp="${3:-}"
known="advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll user32.dll"
imports=$("$objdump" -p "$image" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "no import table found in $image"; exit 1; }
status=0
for dll in $imports; do
  case " $known " in
    *" $dll "*) ;;
    *) echo "installer.exe imports $dll, which Windows may take from the installer's folder"; status=1 ;;
  esac
done
# Nothing newer than Windows XP may be imported: the program would not start there at all.
[ "$xp" = xp ] || exit $status
for function in GetTickCount64; do
  if "$objdump" -p "$image" | grep -q "[[:space:]]$function\$"; then
    echo "installer.exe imports $function, which Windows XP lacks"
    status=1
  fi
done
exit $status
