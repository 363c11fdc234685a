"""The build's Wine prefix as the hostile-corpus runner and the long install runs see it: running
programs through scripts/wine-run and the UI driver, snapshots of drive C and of the registry, and
the peak memory of a running program.

Snapshots: every file under drive_c with its size and a SHA-256 of its bytes (a file whose size,
modification time and inode are unchanged since the last snapshot keeps its hash, so only what
changed is read again), and every registry key and value of HKEY_LOCAL_MACHINE (both views) and
HKEY_CURRENT_USER as the test kit's probe lists them.
"""

import atexit
import hashlib
import os
import re
import subprocess
import threading
import time
from pathlib import Path


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Prefix:
    def __init__(self, root, bin_dir, scratch):
        self.root = Path(root)
        self.bin = Path(bin_dir)
        self.scratch = Path(scratch)
        self.scratch.mkdir(parents=True, exist_ok=True)
        self.wine_run = self.root / "scripts" / "wine-run"
        self.prefix = self.root / "build" / "windows" / "wineprefix"
        self._hashes = {}

    # --- running ---------------------------------------------------------------------------

    def run(self, *args, env=None, timeout=200):
        """Runs a Windows program (Unix path) or Wine built-in; returns (status, stdout)."""
        out = self.scratch / "wine-stdout.txt"
        with open(out, "wb") as stdout, open(self.scratch / "wine-stderr.txt", "wb") as stderr:
            environment = dict(os.environ, **(env or {}))
            status = subprocess.call([str(self.wine_run), *map(str, args)], stdout=stdout,
                                     stderr=stderr, stdin=subprocess.DEVNULL, env=environment,
                                     timeout=timeout)
        return status, out.read_bytes().decode("utf-8", "replace")

    def prepare(self):
        status, _ = self.run("--prepare")
        if status != 0:
            raise RuntimeError("wine-run --prepare failed with status %d" % status)
        _, temp = self.run("cmd", "/c", "echo %TEMP%")
        self.temp = self.unix_path(temp.strip())
        self.windows = self.unix_path("C:\\windows")
        return self

    def unix_path(self, windows):
        drive, rest = windows[0].lower(), windows[2:].replace("\\", "/").strip("/")
        if drive == "z":
            return Path("/" + rest)
        current = self.prefix / ("drive_" + drive)
        for part in filter(None, rest.split("/")):
            nxt = current / part
            if not nxt.exists() and current.is_dir():
                for entry in current.iterdir():
                    if entry.name.lower() == part.lower():
                        nxt = entry
                        break
            current = nxt
        return current

    def install_flash_stub(self):
        """Installs the test kit's Flash control, and takes it out again when the script ends: the
        Windows suites that run in this prefix expect a machine without one."""
        status, _ = self.run(self.bin / "flashax.exe", "/Q", env={"SSI_FLASHAX_VARIANT": "6.0.47.0"})
        atexit.register(self.remove_flash_stub)
        if status != 0:
            raise RuntimeError("the test kit's Flash set-up failed with status %d" % status)

    def remove_flash_stub(self):
        for system in ("system32", "syswow64"):
            for name in ("Flash.ocx", "swflash.ocx"):
                (self.windows / system / "Macromed" / "Flash" / name).unlink(missing_ok=True)
        key = "Software\\Classes\\CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}"
        self.run(self.bin / "probe.exe", "reg-delete", "HKLM", key.encode("cp932").hex().upper())

    def drive(self, program, script=None, close_after=3, timeout=60, log_name="driver",
              answers=(), args=(), watch_memory=None):
        """Runs program under the UI driver; returns the parsed log (and the peak memory in kB of
        the process whose command line contains watch_memory, when given)."""
        log = self.scratch / (log_name + ".log")
        if log.exists():
            log.unlink()
        command = [self.bin / "uidriver.exe", "--timeout", str(timeout), "--log", windows_path(log)]
        if close_after is not None:
            command += ["--close-main-after", str(close_after)]
        for answer in answers:
            command += ["--answer", str(answer)]
        if script:
            script_file = self.scratch / (log_name + ".script")
            script_file.write_text("\n".join(script) + "\n")
            command += ["--script", windows_path(script_file)]
        command += [program if isinstance(program, str) else windows_path(program), *args]
        watcher = MemoryWatcher(watch_memory) if watch_memory else None
        started = time.monotonic()
        status, output = self.run(*command, env={"WINE_RUN_TIMEOUT": str(timeout + 30)},
                                  timeout=timeout + 60)
        report = parse_driver_log(log.read_bytes() if log.exists() else b"")
        report["status"] = status
        report["seconds"] = time.monotonic() - started
        report["output"] = output
        if watcher:
            report["peak_kb"] = watcher.stop()
        return report

    # --- snapshots -------------------------------------------------------------------------

    def files(self):
        """{relative path: (size, sha256)} of every file under drive_c."""
        drive = self.prefix / "drive_c"
        snapshot = {}
        hashes = {}
        for folder, dirs, names in os.walk(drive):
            for name in names:
                path = os.path.join(folder, name)
                try:
                    st = os.lstat(path)
                except FileNotFoundError:
                    continue
                rel = os.path.relpath(path, drive)
                if os.path.islink(path):
                    snapshot[rel] = ("link", os.readlink(path))
                    continue
                key = (st.st_size, st.st_mtime_ns, st.st_ino)
                known = self._hashes.get(rel)
                if known and known[0] == key:
                    digest = known[1]
                else:
                    digest = sha256_of(path)
                hashes[rel] = (key, digest)
                snapshot[rel] = (st.st_size, digest)
            for name in dirs:
                path = os.path.join(folder, name)
                snapshot[os.path.relpath(path, drive) + "/"] = ("folder", "")
        self._hashes = hashes
        return snapshot

    # What an installer run writes: its uninstall entry (in either view of HKLM) and, in HKCU,
    # the entry's twin and the screen saver switch. A snapshot reads these trees; the whole
    # registry (a hundred times more) is read when asked for.
    RUN_TREES = ("HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                 "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "HKCU")

    def registry(self, whole=False):
        """{(root, key): "" or "unreadable", (root, key, value): (type, size, digest)}."""
        dump = self.scratch / "registry.txt"
        trees = [] if whole else [t.encode("utf-8").hex() for t in self.RUN_TREES]
        status, _ = self.run(self.bin / "probe.exe", "reg-dump", windows_path(dump), *trees)
        if status != 0:
            raise RuntimeError("probe reg-dump failed with status %d" % status)
        entries = {}
        for line in dump.read_bytes().decode("ascii").splitlines():
            parts = line.split(" ")
            if parts[0] == "K":
                entries[(parts[1], unhex(parts[2]))] = parts[3] if len(parts) > 3 else ""
            elif parts[0] == "V":
                entries[(parts[1], unhex(parts[2]), unhex(parts[3]))] = tuple(parts[4:7])
        return entries

    def run_trees(self, registry):
        """The part of a whole-registry snapshot that registry() without whole lists."""
        trees = [t.lower().partition("\\")[::2] for t in self.RUN_TREES]

        def kept(entry):
            key = entry[1].lower()
            for root, path in trees:
                if entry[0].lower() == root and (not path or key == path or key.startswith(path + "\\")):
                    return True
            return False
        return {e: v for e, v in registry.items() if kept(e)}

    def snapshot(self, whole=False):
        return {"files": self.files(), "registry": self.registry(whole)}


def unhex(text):
    return "" if text == "-" else bytes.fromhex(text).decode("utf-8", "replace")


def sha256_of(path):
    digest = hashlib.sha256()
    try:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
    except OSError as error:
        return "unreadable: %s" % error.strerror
    return digest.hexdigest()


def diff(before, after):
    """(added, removed, changed) keys between two dictionaries."""
    added = sorted(k for k in after if k not in before)
    removed = sorted(k for k in before if k not in after)
    changed = sorted(k for k in after if k in before and after[k] != before[k])
    return added, removed, changed


def parse_driver_log(raw):
    """The UI driver's log: boxes, watched texts, end."""
    report = {"boxes": [], "watched": {}, "exit": None, "timeout": False, "main_windows": []}
    for line in raw.decode("ascii", "replace").splitlines():
        key, _, value = line.rstrip("\r").partition(" ")
        if key == "BOX":
            report["boxes"].append({"caption": b"", "text": b"", "buttons": []})
        elif key == "CAPTION" and report["boxes"]:
            report["boxes"][-1]["caption"] = bytes.fromhex(value)
        elif key == "TEXT" and report["boxes"]:
            report["boxes"][-1]["text"] = bytes.fromhex(value)
        elif key == "BUTTONS" and report["boxes"]:
            report["boxes"][-1]["buttons"] = [bytes.fromhex(b) for b in value.split(",") if b]
        elif key == "WATCH":
            fields = dict(f.split("=", 1) for f in value.split(" ") if "=" in f)
            if "text" in fields:
                report["watched"].setdefault(int(fields["id"]), []).append(
                    bytes.fromhex(fields["text"]))
        elif key == "MAINWINDOW":
            report["main_windows"].append(bytes.fromhex(value))
        elif key == "EXIT":
            report["exit"] = int(value)
        elif key == "TIMEOUT":
            report["timeout"] = True
    return report


class MemoryWatcher:
    """Samples the peak resident size (VmHWM) of the Wine process whose command line contains a
    text, until stopped; the last value read before the process ended is its peak."""

    def __init__(self, needle):
        self.needle = needle.encode() if isinstance(needle, str) else needle
        self.peak = 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _watch(self):
        pids = set()
        while not self.done.is_set():
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    cmdline = Path("/proc", entry, "cmdline").read_bytes()
                    if self.needle not in cmdline or b"uidriver" in cmdline:
                        continue
                    status = Path("/proc", entry, "status").read_text()
                except OSError:
                    continue
                match = re.search(r"VmHWM:\s+(\d+) kB", status)
                if match:
                    pids.add(entry)
                    self.peak = max(self.peak, int(match.group(1)))
            self.done.wait(0.1)

    def stop(self):
        self.done.set()
        self.thread.join()
        return self.peak
