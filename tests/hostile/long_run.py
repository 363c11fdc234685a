#!/usr/bin/env python3
"""Installs and uninstalls the demo package many times in a row in one Wine prefix, and reports
what is left over and how much memory the installer took, at the first round and the last.

    long_run.py --bin WINDOWS_BIN --sspack SSPACK --out FOLDER [--rounds 200] [--root ROOT]

ROOT (the source tree by default) is the folder whose scripts/wine-run runs the programs, in the
prefix ROOT/build/windows/wineprefix: a copy of the script in another folder gives a prefix of
its own.

Each round: the installer under the UI driver (Install pressed, No to the completion question),
then the installed module's own uninstall ("/u", Yes and OK). Before the first round, after the
first and after the last, a snapshot of drive C and of the whole registry; leftovers are what
differs from the snapshot before the first round. The installer's peak resident size is read from
/proc while it runs. Writes FOLDER/long_run.txt; exit status 1 when the last round leaves more
than the first, a round fails, or the peak memory grows by more than a quarter.
"""

import argparse
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_corpus import movie  # noqa: E402
from wine_prefix import Prefix, diff  # noqa: E402

NAME = "デモ スクリーンセーバー"
INSTALLED = "インストールされました".encode("cp932")
# Wine's own bookkeeping (its font cache in the profile, its settings, the session, the video
# devices of the display it started), as in run_corpus.py.
CHURN_FILES = ("users/",)
CHURN_KEYS = ("software\\wine\\", "volatile environment\\",
              "system\\currentcontrolset\\control\\video\\")


SOURCE = Path(__file__).resolve().parents[2]


def build_package(sspack, bin_dir, out):
    """The demo package: the demo screen saver module, a few movies in its settings file, notes
    as data and library items, the licence, the Flash set-up and a movie splash. Unlike the demo
    it carries no after-install document, which each round would open in a new viewer."""
    out.mkdir(parents=True, exist_ok=True)
    (out / "licence.txt").write_bytes((SOURCE / "demo" / "licence.txt").read_text(
        encoding="utf-8").encode("cp932"))
    for name, text in (("メモ.txt", "このフォルダにあるファイルの名前が画面を流れます。"),
                       ("星.txt", "星のメモ"), ("月.txt", "月のメモ")):
        (out / name).write_bytes(text.encode("cp932") + b"\r\n")
    for name, rgb in (("海.swf", 0x104080), ("空.swf", 0x4080C0), ("森.swf", 0x206020)):
        (out / name).write_bytes(movie(6, rgb))
    (out / "installer.swf").write_bytes(movie(6, 0x10305A))
    run = lambda *args: subprocess.run([str(sspack), *map(str, args)], check=True,  # noqa: E731
                                       stdout=subprocess.DEVNULL)
    run("settings", "-o", out / "demo.ssd", "--implode", out / "海.swf", out / "空.swf",
        out / "森.swf")
    package = out / "demo-installer.exe"
    run("build", "--stub", bin_dir / "installer.exe", "-o", package, "--name", NAME,
        "--dcl", bin_dir / "impborl.dll", "--flash-setup", bin_dir / "flashax.exe",
        "--splash-kind", "swf", "--splash", out / "installer.swf",
        "--licence", out / "licence.txt", "--show-licence", "1",
        "--saver", bin_dir / "demo_saver.scr", "--slot-name", "6=%s.scr" % NAME,
        "--data", out / "メモ.txt", "--settings", out / "demo.ssd",
        "--lib", out / "星.txt", "--lib", out / "月.txt", "--offer-display-properties", "--implode")
    return package


def leftovers(before, after):
    files = diff(before["files"], after["files"])
    keys = diff(before["registry"], after["registry"])
    return {
        "files added": [p for p in files[0] if not p.startswith(CHURN_FILES)],
        "files changed": [p for p in files[2] if not p.startswith(CHURN_FILES)],
        "files removed": [p for p in files[1] if not p.startswith(CHURN_FILES)],
        "keys and values added": [e for e in keys[0] if not churn(e)],
        "keys and values changed": [e for e in keys[2] if not churn(e)],
        "keys and values removed": [e for e in keys[1] if not churn(e)],
    }


def churn(entry):
    key = entry[1].lower() + "\\"
    return any(key.startswith(k) for k in CHURN_KEYS)


def describe(found):
    lines = []
    for what, entries in found.items():
        lines.append("  %s: %d" % (what, len(entries)))
        lines += ["    %s" % (e if isinstance(e, str) else "\\".join(e)) for e in entries[:20]]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=SOURCE)
    parser.add_argument("--bin", type=Path, required=True)
    parser.add_argument("--sspack", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--rounds", type=int, default=200)
    args = parser.parse_args()

    if subprocess.call([str(args.root / "scripts" / "wine-run"), "--check",
                        str(args.bin / "installer.exe")]) == 125:
        print("long_run: this host cannot run the product; skipped")
        return 125
    package = build_package(args.sspack, args.bin, args.out / "package")
    prefix = Prefix(args.root, args.bin, args.out / "scratch").prepare()
    prefix.install_flash_stub()
    for leftover in (prefix.windows / "impborl.dll", prefix.windows / "flashax.exe"):
        leftover.unlink(missing_ok=True)
    shutil.rmtree(prefix.windows / (NAME + " dir"), ignore_errors=True)

    start = prefix.snapshot(whole=True)
    rounds = []
    failures = []
    checkpoints = {}
    started = time.monotonic()
    for number in range(1, args.rounds + 1):
        install = prefix.drive(package, script=["wait-window", "sleep 300", "click 1009"],
                               answers=[1], close_after=None, timeout=60,
                               log_name="install", watch_memory=package.name)
        installed = (prefix.windows / (NAME + ".scr")).exists()
        asked = any(box["caption"] == INSTALLED for box in install["boxes"])
        if install["exit"] is None or not installed or not asked:
            failures.append("round %d: install ended %s, module %s, %d boxes" % (
                number, install["exit"], "present" if installed else "absent",
                len(install["boxes"])))
        remove = prefix.drive("C:\\windows\\%s.scr" % NAME, args=["/u"], answers=[0, 0],
                              close_after=None, timeout=60, log_name="uninstall")
        if remove["exit"] != 0:
            failures.append("round %d: uninstall ended %s" % (number, remove["exit"]))
        # The module removes itself once its process has ended; give it that moment.
        for _ in range(20):
            if not (prefix.windows / (NAME + ".scr")).exists():
                break
            time.sleep(0.2)
        rounds.append((number, install["peak_kb"], install["seconds"], remove["seconds"]))
        print("round %3d: install %.1f s (peak %d kB), uninstall %.1f s" % (
            number, install["seconds"], install["peak_kb"], remove["seconds"]), flush=True)
        if number in (1, args.rounds):
            checkpoints[number] = leftovers(start, prefix.snapshot(whole=True))

    elapsed = time.monotonic() - started
    first, last = checkpoints[1], checkpoints[args.rounds]
    peak_first, peak_last = rounds[0][1], rounds[-1][1]
    peaks = [r[1] for r in rounds]
    report = [
        "%d rounds of install and uninstall of %s in %.0f s" % (args.rounds, package.name, elapsed),
        "installer peak resident size: round 1 %d kB, round %d %d kB (min %d, max %d)" % (
            peak_first, args.rounds, peak_last, min(peaks), max(peaks)),
        "left over after round 1 (against the prefix before the first round):",
        describe(first),
        "left over after round %d:" % args.rounds,
        describe(last),
        "failures: %d" % len(failures),
    ] + ["  " + f for f in failures]
    (args.out / "long_run.txt").write_text("\n".join(report) + "\n", encoding="utf-8")
    print("\n".join(report))
    grew = any(len(last[k]) > len(first[k]) for k in first)
    return 1 if failures or grew or peak_last > peak_first * 1.25 else 0


if __name__ == "__main__":
    sys.exit(main())
