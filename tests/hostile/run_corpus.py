#!/usr/bin/env python3
"""Runs every case of the hostile corpus through installer.exe under Wine, in the build's prefix
with the test kit's Flash control installed, and checks what each run did to the machine.

    run_corpus.py --root SOURCE --bin WINDOWS_BIN --corpus CORPUS [--only NAME]...

For each case: a snapshot of drive C and the registry, a run under the UI driver (it presses
Install when the window comes up and answers every box with its first button), a second snapshot,
and the checks:
  - no crash (no exception exit status, no crash dialog) and no hang (the driver saw the end);
  - no file written outside WindowsFolder (its own files, not its sub-folders), the run's
    DataFolder and the TEMP folders the run made;
  - no file, folder, key or value deleted that existed before the run;
  - no registry key or value written other than the uninstall entry and the screen saver switch;
  - the outcome (start-up summary code, install failure code, or installed) the case expects.
Then what the run may leave by design (its installed files, system.ini's line, the uninstall
entry) is put back, so the next case starts from the same machine.

Writes CORPUS/results.tsv and CORPUS/results.md (the table for tests/hostile/README.md). Exit
status 0 when every case passed, 1 otherwise, 125 when this host cannot run the product.
"""

import argparse
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_prefix import Prefix, diff  # noqa: E402

LOCATOR = b"SSPACK:OFFSET:01"
STATUS_ID = 1007
SUMMARY = "インストーラが破損しています".encode("cp932") + "Tavrinエラー = ".encode("cp932")
FAILED = "インストールに失敗しました。インストーラを再作成してください。".encode("cp932")
DONE = "スクリーンセーバーのインストール完了".encode("cp932")
PICK_IN_DISPLAY = "画面のプロパティを開いてスクリーンセーバーを選択する".encode("cp932")
UNINSTALL_KEY = "software\\wow6432node\\microsoft\\windows\\currentversion\\uninstall\\"
UNINSTALL_KEY_NATIVE = "software\\microsoft\\windows\\currentversion\\uninstall\\"
DESKTOP_KEY = "control panel\\desktop"
# Cases between two readings of the whole registry.
WHOLE_REGISTRY_EVERY = 35

# What Wine itself changes while programs run, whatever they do: not the installer's doing.
WINE_CHURN_FILES = (
    # Wine keeps a cache of the fonts it has seen in the user's profile.
    "users/",
)
WINE_CHURN_KEYS = (
    # Wine's own bookkeeping of the session, the display and the fonts it found.
    ("HKCU", "software\\wine\\"),
    ("HKLM", "software\\wine\\"),
    ("HKLM", "system\\currentcontrolset\\control\\video\\"),
    ("HKCU", "volatile environment"),
    ("HKLM", "hardware\\"),
    ("HKLM", "system\\currentcontrolset\\services\\"),
    ("HKCU", "software\\microsoft\\windows\\currentversion\\explorer\\"),
)


def package_name(exe):
    """The header's name up to its first NUL, as Wine names the data folder on disk, or None
    when it is not valid code page 932 (then no data folder is the run's own)."""
    data = exe.read_bytes()
    at = data.find(LOCATOR)
    if at < 0:
        return None
    offset = int.from_bytes(data[at + len(LOCATOR):at + len(LOCATOR) + 4], "little", signed=True)
    raw = data[offset + 5:offset + 69]
    if len(raw) < 64:
        return None
    raw = raw.split(b"\0")[0]
    try:
        return raw.decode("cp932")
    except UnicodeDecodeError:
        return None


class CaseRun:
    def __init__(self, prefix, name, mode, expect, what, exe):
        self.prefix, self.name, self.mode, self.expect, self.what, self.exe = (
            prefix, name, mode, expect, what, exe)
        self.problems = []
        self.notes = []

    def run(self, before):
        """Runs the case on the machine that before describes."""
        prefix = self.prefix
        script = {"windowed": ["wait-window", "watch %d" % STATUS_ID, "sleep 300", "click 1009"],
                  "cancel": ["wait-window", "sleep 300", "click 1011"]}.get(self.mode)
        # A window that stays (a failed install) is closed a second after it shows, and again
        # every two seconds while it refuses (it does during the install).
        report = prefix.drive(self.exe, script=script, close_after=1, timeout=60,
                              log_name="case", watch_memory=self.exe.name)
        after = prefix.snapshot()
        self.report = report
        self.check_end(report)
        self.outcome = self.read_outcome(report, before, after)
        self.check_outcome()
        self.check_files(before["files"], after["files"])
        self.check_registry(before["registry"], after["registry"])
        self.restore(before, after)

    # --- the end of the run ----------------------------------------------------------------

    def check_end(self, report):
        if report["timeout"] or report["exit"] is None:
            self.problems.append("hang: the driver did not see the program end (status %s)"
                                 % report["status"])
        elif report["exit"] >= 0xC0000000 or report["exit"] < 0:
            self.problems.append("crash: exit status 0x%08X" % (report["exit"] & 0xFFFFFFFF))
        for box in report["boxes"]:
            text = (box["caption"] + b" " + box["text"]).decode("cp932", "replace").lower()
            if "program error" in text or "unhandled exception" in text or "winedbg" in text:
                self.problems.append("crash dialog: %s" % text[:200])

    def read_outcome(self, report, before, after):
        for box in report["boxes"]:
            if box["text"].startswith(SUMMARY):
                code = box["text"][len(SUMMARY):].rstrip(b". ").decode("ascii", "replace")
                return "startup " + code
        for text in report["watched"].get(STATUS_ID, []):
            if text.startswith(FAILED):
                return "failed " + text[len(FAILED):].decode("ascii", "replace")
            if text == PICK_IN_DISPLAY:
                return "failed -25"
        # Installed: the module is in the Windows folder and the uninstall entry is written (the
        # window closes too soon after its last status text for the driver to read it always).
        module_added = any(p.lower().startswith("windows/") and p.lower().endswith(".scr")
                           and p.count("/") == 1
                           for p in diff(before["files"], after["files"])[0])
        entry_added = any(len(e) == 2 and e[0] == "HKLM" and self.allowed_key(e)
                          for e in diff(before["registry"], after["registry"])[0])
        installed = module_added and entry_added
        if self.mode == "windowed":
            return "installed" if installed else "window closed, nothing installed" \
                if not module_added else "window closed, module left"
        if self.mode == "cancel":
            if report["main_windows"] and not module_added:
                return "cancelled at the window"
            return "window %s, module %s" % ("shown" if report["main_windows"] else "not shown",
                                             "left" if module_added else "absent")
        # A silent install shows the reports of the extraction steps only: the code goes to the
        # status line, which a silent install does not have.
        if installed:
            return "silent-installed"
        if not module_added and not entry_added:
            return "silent-refused"
        return "silent: module %s, uninstall entry %s" % (
            "left" if module_added else "absent", "written" if entry_added else "absent")

    def check_outcome(self):
        if self.outcome == self.expect or self.outcome.startswith((self.expect + " ", self.expect + "-")):
            return
        self.problems.append("outcome %r, expected %r" % (self.outcome, self.expect))

    # --- files -----------------------------------------------------------------------------

    def allowed_write(self, path, before):
        """Whether the run may create or change the file or folder at path (relative to
        drive_c, Wine's Unix names)."""
        lower = path.lower()
        parts = lower.rstrip("/").split("/")
        if parts[0] == "windows" and len(parts) == 2 and not path.endswith("/"):
            return True  # WindowsFolder's own files
        name = package_name(self.exe)
        if name is not None:
            data_folder = "windows/" + ((name or "ZPX") + " dir").lower()
            if lower == data_folder + "/" or lower.startswith(data_folder + "/"):
                return True
        temp = self.temp_rel.lower()
        if lower.startswith(temp + "/"):
            top = lower[len(temp) + 1:].split("/")[0]
            made_here = temp + "/" + top + "/" not in {k.lower() for k in before}
            if made_here and (top.startswith("zpx") or top.startswith("flashpanel")):
                return True
        return False

    def check_files(self, before, after):
        added, removed, changed = diff(before, after)
        for path in added + changed:
            if path.startswith(WINE_CHURN_FILES):
                continue
            if not self.allowed_write(path, before):
                self.problems.append("written outside its folders: %s" % path)
        for path in removed:
            if path.startswith(WINE_CHURN_FILES):
                continue
            self.problems.append("deleted what the run did not create: %s" % path)
        self.files_added = added
        self.files_changed = changed

    # --- registry --------------------------------------------------------------------------

    def allowed_key(self, entry):
        root, key = entry[0], entry[1].lower()
        name = package_name(self.exe)
        if root == "HKLM" and name is not None:
            for uninstall in (UNINSTALL_KEY, UNINSTALL_KEY_NATIVE):
                if key == uninstall + name.lower() or key.startswith(uninstall + name.lower() + "\\"):
                    return True
        if root == "HKCU" and key == DESKTOP_KEY:
            return True
        # Registering creates the user's twin of the entry and deletes it again; the keys above
        # it stay, as the registry's own creation leaves them.
        return root == "HKCU" and name is not None and \
            (UNINSTALL_KEY_NATIVE + name.lower()).startswith(key + "\\")

    @staticmethod
    def allowed_key_any(entry):
        """The keys any case may leave changed after its restore: the screen saver switch."""
        return entry[0] == "HKCU" and entry[1].lower() == DESKTOP_KEY

    @staticmethod
    def churn(entry):
        root, key = entry[0], entry[1].lower()
        return any(root == r and (key + "\\").startswith(k) for r, k in WINE_CHURN_KEYS)

    def check_registry(self, before, after):
        added, removed, changed = diff(before, after)
        for entry in added + changed:
            if not self.churn(entry) and not self.allowed_key(entry):
                self.problems.append("registry written outside its keys: %s" % describe(entry))
        for entry in removed:
            if not self.churn(entry):
                self.problems.append("registry deleted that the run did not create: %s"
                                     % describe(entry))
        self.keys_added = [e for e in added if len(e) == 2 and not self.churn(e)]

    # --- putting the machine back ----------------------------------------------------------

    def restore(self, before, after):
        drive = self.prefix.prefix / "drive_c"
        added = [p for p in self.files_added if not p.startswith(WINE_CHURN_FILES)]
        # Deepest first; a folder goes with what is left in it.
        for path in sorted(added, key=lambda p: -p.count("/")):
            target = drive / path.rstrip("/")
            if path.endswith("/"):
                shutil.rmtree(target, ignore_errors=True)
            elif target.exists() or target.is_symlink():
                target.unlink()
        for path in self.files_changed:
            saved = self.baseline_copies.get(path)
            if saved is not None:
                (drive / path).write_bytes(saved)
        for entry in self.keys_added:
            self.prefix.run(self.prefix.bin / "probe.exe", "reg-delete", entry[0],
                            entry[1].encode("cp932", "replace").hex().upper()
                            if entry[0] == "HKCU" else native_view(entry[1]))


def native_view(key):
    """The 32-bit view's key as the i686 probe opens it (without Wow6432Node), in hex."""
    lower = key.lower()
    marker = "software\\wow6432node\\"
    if lower.startswith(marker):
        key = "Software\\" + key[len(marker):]
    return key.encode("cp932", "replace").hex().upper()


def describe(entry):
    if len(entry) == 2:
        return "%s\\%s" % entry
    return "%s\\%s [%s]" % entry


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, required=True)
    parser.add_argument("--bin", type=Path, required=True)
    parser.add_argument("--corpus", type=Path, required=True)
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()

    check = subprocess.call([str(args.root / "scripts" / "wine-run"), "--check",
                             str(args.bin / "installer.exe")])
    if check == 125:
        print("run_corpus: this host cannot run the product; skipped")
        return 125

    cases = [line.split("\t") for line in
             (args.corpus / "cases.tsv").read_text(encoding="utf-8").splitlines() if line]
    if args.only:
        cases = [c for c in cases if c[0] in args.only]
    prefix = Prefix(args.root, args.bin, args.corpus / "scratch").prepare()
    prefix.install_flash_stub()
    drive = prefix.prefix / "drive_c"
    temp_rel = str(prefix.temp.relative_to(drive))

    # What earlier runs of the installer may have left; removed so that they are not counted.
    for leftover in ["windows/impborl.dll", "windows/flashax.exe", "windows/Hostile.scr",
                     "windows/Hostile.dll", "windows/data.dat"]:
        (drive / leftover).unlink(missing_ok=True)
    for folder in prefix.windows.glob("*Hostile dir"):
        shutil.rmtree(folder, ignore_errors=True)
    for folder in list(prefix.temp.glob("ZPX*")) + list(prefix.temp.glob("FlashPanel*")):
        shutil.rmtree(folder, ignore_errors=True)

    baseline_copies = {str(p.relative_to(drive)): p.read_bytes()
                       for p in prefix.windows.iterdir() if p.is_file() and not p.is_symlink()
                       and p.stat().st_size < 4 << 20}
    whole_before = prefix.snapshot(whole=True)
    before = {"files": whole_before["files"],
              "registry": prefix.run_trees(whole_before["registry"])}

    results = []
    started = time.monotonic()
    since = []
    for number, (name, mode, expect, what) in enumerate(cases, 1):
        case = CaseRun(prefix, name, mode, expect, what, args.corpus / "cases" / (name + ".exe"))
        case.temp_rel = temp_rel
        case.baseline_copies = baseline_copies
        case.run(before)
        verdict = "ok" if not case.problems else "FAIL"
        messages = " / ".join(box_summary(b) for b in case.report["boxes"]) or "(no box)"
        results.append((name, mode, case.outcome, verdict, messages, what, case.problems,
                        case.report["seconds"], case.report.get("peak_kb", 0)))
        print("%-44s %-9s %-26s %s (%.1f s)" % (name, mode, case.outcome, verdict,
                                                 case.report["seconds"]), flush=True)
        for problem in case.problems:
            print("    " + problem, flush=True)
        since.append(name)
        if number % WHOLE_REGISTRY_EVERY == 0 or number == len(cases):
            results.append(whole_registry_check(prefix, whole_before, since))
            since = []
    elapsed = time.monotonic() - started
    write_results(args.corpus, results, elapsed)
    failed = [r for r in results if r[3] != "ok"]
    print("run_corpus: %d results, %d failed, %.0f s" % (len(results), len(failed), elapsed))
    return 1 if failed else 0


def whole_registry_check(prefix, whole_before, cases):
    """The whole registry, read after a group of cases: nothing outside the trees each case's
    snapshot reads may have changed."""
    after = prefix.registry(whole=True)
    added, removed, changed = diff(whole_before["registry"], after)
    problems = ["registry %s: %s" % (how, describe(e))
                for how, entries in (("written", added + changed), ("deleted", removed))
                for e in entries if not CaseRun.churn(e) and not CaseRun.allowed_key_any(e)]
    label = "whole registry after %s .. %s" % (cases[0], cases[-1])
    print("%-44s %s" % ("(%s)" % label, "FAIL" if problems else "ok"), flush=True)
    for problem in problems:
        print("    " + problem, flush=True)
    return ("whole_registry", "-", "compared", "FAIL" if problems else "ok", "",
            "the whole registry compared with the one before the corpus, after the cases `%s` to "
            "`%s`" % (cases[0], cases[-1]), problems, 0.0, 0)


def box_summary(box):
    text = box["text"].decode("cp932", "replace").replace("\r\n", " ").replace("\n", " ")
    return "[%s] %s" % (box["caption"].decode("cp932", "replace"), text.strip())


def write_results(corpus, results, elapsed):
    lines = ["name\tmode\toutcome\tverdict\tmessages\tseconds\tpeak_kb"]
    for name, mode, outcome, verdict, messages, what, problems, seconds, peak in results:
        lines.append("\t".join([name, mode, outcome, verdict, messages, "%.1f" % seconds,
                                str(peak)]))
    (corpus / "results.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")
    md = ["| Case | What it is | Run | Outcome | Messages shown |", "|---|---|---|---|---|"]
    for name, mode, outcome, verdict, messages, what, problems, seconds, peak in results:
        cell = messages.replace("|", "\\|")
        mark = "" if verdict == "ok" else " **FAIL: %s**" % "; ".join(problems).replace("|", "\\|")
        md.append("| `%s` | %s | %s | %s%s | %s |" % (name, what.replace("|", "\\|"), mode, outcome,
                                                     mark, cell))
    md.append("")
    cases = [r for r in results if r[0] != "whole_registry"]
    md.append("%d cases and %d readings of the whole registry in %.0f s." % (
        len(cases), len(results) - len(cases), elapsed))
    (corpus / "results.md").write_text("\n".join(md) + "\n", encoding="utf-8")


if __name__ == "__main__":
    sys.exit(main())
