#!/usr/bin/env python3
"""Builds the hostile-package corpus: a few sound installers made with sspack, and from them
damaged and lying copies, one file per case, with a manifest the runner reads.

    make_corpus.py --sspack SSPACK --bin WINDOWS_BIN --out FOLDER

WINDOWS_BIN holds installer.exe and impborl.dll (and the Flash stub control for one case). FOLDER
receives base/ (the sound packages and their inputs), cases/NAME.exe and cases.tsv: one line per
case with its name, how it runs (windowed: the runner presses Install when the window comes up;
silent: no window), the outcome it must end with and what was done to it.

Outcomes: "startup CODE" (start-up ends with the summary message of CODE), "failed CODE" (the
install ends with the failure text of CODE), "installed", "silent-refused" (a silent package shows
a report and leaves no screen saver), "silent-installed".
"""

import argparse
import random
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

TABLE_SIZE = 3152
HEADER_SIZE = 72
ENTRY_SIZE = 280
LOCATOR = b"SSPACK:OFFSET:01"
# The integrity record sspack appends after the last payload: marker, package length, CRC-32.
RECORD_MARKER = b"SSPKCRC1"
RECORD_SIZE = 16
SETTINGS_SIZE = 1240
ITEM_SIZE = 264
ITEM_HEADER_SIZE = 44

# Codes the installer ends with, as the runner reads them.
UNSAFE_NAME = -39
BAD_SETTINGS = -40
DAMAGED = -41
BAD_BLOCK = -7
SHORT_PAYLOAD = -30
NO_PACKAGE = -31
SIZE_MISMATCH = -13
NO_DECOMPRESSOR = -35
EMPTY_SLOT = -531
COPY_FAILED = -532
SHORT_READ = 100


# --- small file writers -------------------------------------------------------------------------


def movie(version=6, rgb=0x336699, extra=b""):
    """A plain Flash movie: header, frame rectangle, rate, count, SetBackgroundColor, [extra], end."""
    body = bytes([0x00]) + b"\x00\x0c\x01\x00"
    code_and_length = 9 << 6 | 3
    body += struct.pack("<H", code_and_length) + bytes([rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255])
    body += extra + b"\x00\x00"
    return b"FWS" + bytes([version]) + struct.pack("<I", 8 + len(body)) + body


def compressed_movie(plain, length=None):
    """The compressed form: "CWS", version, the length field (the plain length unless given), zlib."""
    claimed = struct.unpack_from("<I", plain, 4)[0] if length is None else length
    return b"CWS" + plain[3:4] + struct.pack("<I", claimed) + zlib.compress(plain[8:], 9)


def padding_tag(size):
    """An unknown long tag (code 77, never shown) that makes a movie larger."""
    return struct.pack("<HI", 77 << 6 | 0x3F, size) + bytes(i % 7 for i in range(size))


def bmp(width=8, height=8, bits=24, offset=None, file_size=None, truncate=None):
    """A BMP file of a plain colour; the header fields may be made to lie."""
    stride = (width * bits // 8 + 3) // 4 * 4 if 0 < width < 1 << 16 and bits in (8, 24, 32) else 32
    pixels = bytes([0x40, 0x80, 0xC0]) * (stride // 3) + bytes(stride % 3)
    rows = min(abs(height), 8) if height else 1
    data = pixels * rows
    pixel_offset = 54 if offset is None else offset
    size = 54 + len(data) if file_size is None else file_size
    header = b"BM" + struct.pack("<IHHI", size & 0xFFFFFFFF, 0, 0, pixel_offset & 0xFFFFFFFF)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, 0, 0)
    out = header + info + data
    return out if truncate is None else out[:truncate]


def jpeg(width=8, height=8, truncate=None, scan=b"\x3f"):
    """A baseline grey JPEG whose every block is mid-grey: one DC and one AC Huffman code."""
    soi = b"\xff\xd8"
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + bytes([1] * 64)
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, height, width, 1) + b"\x01\x11\x00"
    # One code of length 1 each: DC category 0, AC end of block.
    dht_dc = b"\xff\xc4" + struct.pack(">H", 20) + b"\x00" + bytes([1] + [0] * 15) + b"\x00"
    dht_ac = b"\xff\xc4" + struct.pack(">H", 20) + b"\x10" + bytes([1] + [0] * 15) + b"\x00"
    sos = b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00" + b"\x00\x3f\x00"
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    data = scan if blocks == 1 else bytes(blocks // 4) + bytes([0x3F] * (1 if blocks % 4 else 0))
    out = soi + dqt + sof + dht_dc + dht_ac + sos + data + b"\xff\xd9"
    return out if truncate is None else out[:truncate]


def shown(raw):
    """Stored bytes as a reader can see them: ASCII as it is, anything else as \\xNN."""
    return "`%s`" % "".join(chr(b) if 0x20 <= b < 0x7F else "\\x%02X" % b for b in raw)


def pseudo_random(size, seed):
    rng = random.Random(seed)
    return bytes(rng.getrandbits(8) for _ in range(size))


# --- the package table --------------------------------------------------------------------------


class Installer:
    """An installer file in memory with its package table at PackageOffset. An integrity record
    at its end is taken off while the package is changed; sealed() puts a matching one back, as
    a hostile author would, so that the damage itself is what the installer meets."""

    def __init__(self, data, sealed=None):
        self.data = bytearray(data)
        at = self.data.find(LOCATOR)
        self.offset = struct.unpack_from("<i", self.data, at + len(LOCATOR))[0]
        if sealed is None:
            sealed = self.data[-RECORD_SIZE:-RECORD_SIZE + len(RECORD_MARKER)] == RECORD_MARKER
            if sealed:
                del self.data[-RECORD_SIZE:]
        self.sealed = sealed
        self.reseal = sealed

    def copy(self):
        return Installer(bytes(self.data), self.sealed)

    def payload_end(self):
        """Where the installer looks for the record: one past the last payload byte of the named
        slots 1 to 10, never before the end of the table."""
        end = self.offset + TABLE_SIZE
        for slot in range(1, 11):
            if self.data[self.entry_at(slot)]:
                end = max(end, self.get(slot, "end") + 1)
        return end

    def sealed_bytes(self):
        """The file as a case is written: with a record matching its bytes when the sound
        package had one and the record still has its place (the payloads end the file)."""
        data = bytes(self.data)
        if self.reseal and self.payload_end() == len(data):
            package = data[self.offset:]
            data += RECORD_MARKER + struct.pack("<II", len(package), zlib.crc32(package))
        return data

    def unsealed(self):
        """Written as it is: a truncation or a stale record stays what it is."""
        self.reseal = False
        return self

    def entry_at(self, slot):
        return self.offset + HEADER_SIZE + ENTRY_SIZE * slot

    def field(self, slot, name):
        return self.entry_at(slot) + {"start": 256, "end": 260, "kind": 264, "imploded": 268,
                                      "packed": 272, "unpacked": 276}[name]

    def get(self, slot, name):
        return struct.unpack_from("<i", self.data, self.field(slot, name))[0]

    def set(self, slot, name, value):
        if name == "imploded":
            self.data[self.field(slot, name)] = value
        else:
            struct.pack_into("<I", self.data, self.field(slot, name), value & 0xFFFFFFFF)
        return self

    def name(self, slot):
        at = self.entry_at(slot)
        return bytes(self.data[at + 1:at + 1 + self.data[at]])

    def set_name(self, slot, name, length=None):
        at = self.entry_at(slot)
        self.data[at:at + 256] = bytes(256)
        self.data[at] = len(name) if length is None else length
        self.data[at + 1:at + 1 + len(name)] = name
        return self

    def set_header(self, at, value):
        self.data[self.offset + at] = value
        return self

    def set_package_name(self, name):
        self.data[self.offset + 5:self.offset + 69] = name.ljust(64, b"\0")[:64]
        return self

    def payload(self, slot):
        return bytes(self.data[self.get(slot, "start"):self.get(slot, "end") + 1])

    def replace_payload(self, slot, payload, unpacked=None, imploded=0):
        """Appends a new payload at the end of the file and points the slot at it."""
        start = len(self.data)
        self.data += payload
        self.set(slot, "start", start).set(slot, "end", start + len(payload) - 1)
        self.set(slot, "imploded", imploded).set(slot, "packed", len(payload) if imploded else 0)
        return self.set(slot, "unpacked", len(payload) if unpacked is None else unpacked)

    def truncated(self, size):
        """The file cut at size, as a broken download is: its record, if any, is gone too."""
        self.data = self.data[:size]
        return self.unsealed()


# --- the settings file --------------------------------------------------------------------------


class Settings:
    def __init__(self, data):
        self.data = bytearray(data)

    def copy(self):
        return Settings(bytes(self.data))

    def set32(self, at, value):
        struct.pack_into("<I", self.data, at, value & 0xFFFFFFFF)
        return self

    def count(self, value):
        return self.set32(212, value)

    def first_source(self, value):
        return self.set32(1204, value)

    def item(self, n):
        return SETTINGS_SIZE + ITEM_SIZE * (n - 1)

    def header_offset(self, n):
        return struct.unpack_from("<i", self.data, self.item(n) + 260)[0]

    def item_kind(self, n, kind):
        self.data[self.item(n)] = kind
        return self

    def item_name(self, n, name):
        at = self.item(n) + 2
        self.data[at:at + 256] = name.ljust(256, b"\0")[:256]
        return self

    def item_field(self, n, name, value):
        field = {"offset": self.item(n) + 260}.get(name)
        if field is None:
            field = self.header_offset(n) + {"file": 8, "stored": 12, "compressed": 16}[name]
        return self.set32(field, value)


# --- building ----------------------------------------------------------------------------------


class Corpus:
    def __init__(self, sspack, bin_dir, out):
        self.sspack = sspack
        self.bin = bin_dir
        self.out = out
        self.base = out / "base"
        self.cases = []
        if (out / "cases").exists():
            shutil.rmtree(out / "cases")
        (out / "cases").mkdir(parents=True)
        self.base.mkdir(parents=True, exist_ok=True)

    def write(self, name, data):
        path = self.base / name
        path.write_bytes(data)
        return path

    def run(self, *args):
        result = subprocess.run([str(self.sspack), *map(str, args)], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        if result.returncode != 0:
            sys.exit("sspack failed: %s\n%s" % (" ".join(map(str, args)), result.stderr.decode()))

    def settings(self, name, implode=True):
        """The sound settings file: a small stored movie and a larger imploded one."""
        self.write("reef.swf", movie(6, 0x004080))
        self.write("deep.swf", movie(6, 0x000020, padding_tag(6000)))
        out = self.base / name
        self.run("settings", "-o", out, *(["--implode"] if implode else []),
                 self.base / "reef.swf", self.base / "deep.swf")
        return out

    def build(self, name, splash_kind, splash=None, settings=None, extra=()):
        """A sound package named HOSTILE: library, set-up, splash, module, data, settings, two
        libraries, imploded where that shrinks them."""
        self.write("flashax.exe", b"flash set-up stand-in, never run: the machine has Flash")
        self.write("Hostile.scr", b"MZ screen saver stand-in " * 200)
        self.write("data.dat", pseudo_random(3000, 1))
        self.write("fish.dll", b"MZ fish " * 300)
        self.write("water.dll", pseudo_random(500, 2))
        out = self.base / (name + ".exe")
        args = ["build", "--stub", self.bin / "installer.exe", "-o", out, "--name", "Hostile",
                "--splash-kind", splash_kind, "--dcl", self.bin / "impborl.dll",
                "--flash-setup", self.base / "flashax.exe", "--saver", self.base / "Hostile.scr",
                "--data", self.base / "data.dat",
                "--settings", settings or self.settings(name + ".ssd"),
                "--lib", self.base / "fish.dll", "--lib", self.base / "water.dll", "--implode"]
        if splash is not None:
            args += ["--splash", splash]
        self.run(*args, *extra)
        return Installer(out.read_bytes())

    def add(self, name, mode, expect, what, installer):
        assert all(case[0] != name for case in self.cases), name
        (self.out / "cases" / (name + ".exe")).write_bytes(installer.sealed_bytes())
        self.cases.append((name, mode, expect, what))

    def manifest(self):
        lines = ["\t".join(case) for case in self.cases]
        (self.out / "cases.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")


def generate(corpus):
    base_movie = corpus.write("installer.swf", movie(6))
    windowed = corpus.build("windowed", "swf", splash=base_movie)
    silent = corpus.build("silent", "silent")
    add = corpus.add

    def w(name, expect, what, installer):
        add(name, "windowed", expect, what, installer)

    def s(name, expect, what, installer):
        add(name, "silent", expect, what, installer)

    # The sound packages themselves: the runner's checks must pass on an ordinary installation.
    w("sound_windowed", "installed", "the sound windowed package", windowed.copy())
    s("sound_silent", "silent-installed", "the sound silent package", silent.copy())

    # Offsets: reversed, negative, past the end, over the table, past 2 GB.
    size = len(windowed.data)
    w("offset_reversed_slot1", "startup %d" % BAD_BLOCK, "slot 1 ends 10 bytes before it starts",
      windowed.copy().set(1, "end", windowed.get(1, "start") - 10))
    s("offset_reversed_slot7", "silent-refused", "slot 7 ends 10 bytes before it starts",
      silent.copy().set(7, "end", silent.get(7, "start") - 10))
    w("offset_negative_start_slot2", "startup %d" % SHORT_PAYLOAD,
      "slot 2 starts at -100", windowed.copy().set(2, "start", -100))
    w("offset_negative_both_slot3", "startup %d" % SHORT_PAYLOAD,
      "slot 3 spans -2^31 to -1 (2 GB by its own count)",
      windowed.copy().set(3, "start", -2 ** 31).set(3, "end", -1))
    # A payload said to lie past the end of the file makes the package damaged before anything
    # is extracted.
    w("offset_start_past_end_slot6", "startup %d" % DAMAGED,
      "slot 6 starts 100 bytes past the end of the file",
      windowed.copy().set(6, "start", size + 100).set(6, "end", size + 200))
    s("offset_end_past_end_slot7", "startup %d" % DAMAGED,
      "slot 7 ends 1000 bytes past the end of the file",
      silent.copy().set(7, "end", len(silent.data) + 1000))
    s("offset_end_2gb_slot9", "startup %d" % DAMAGED, "slot 9 ends at 2^31 - 1 (a 2 GB payload)",
      silent.copy().set(9, "end", 2 ** 31 - 1))
    s("offset_start_2gb_slot10", "startup %d" % DAMAGED, "slot 10 starts and ends just below 2 GB",
      silent.copy().set(10, "start", 2 ** 31 - 16).set(10, "end", 2 ** 31 - 1))
    s("offset_end_minus_one_slot8", "silent-refused",
      "slot 8 ends at -1 (0xFFFFFFFF, a negative size)", silent.copy().set(8, "end", -1))
    over_table = silent.copy()
    over_table.set(7, "start", over_table.offset).set(7, "end", over_table.offset + TABLE_SIZE - 1)
    s("offset_over_table_stored_slot7", "silent-installed",
      "stored slot 7 is the package table itself (written as the data file, inside DataFolder)",
      over_table)
    over_table = windowed.copy()
    over_table.set(6, "start", over_table.offset).set(6, "end", over_table.offset + TABLE_SIZE - 1)
    w("offset_over_table_imploded_slot6", "failed %d" % SIZE_MISMATCH,
      "imploded slot 6 is the package table: it does not explode to its size", over_table)
    over_image = silent.copy()
    over_image.set(10, "start", 0).set(10, "end", over_image.offset - 1)
    s("offset_over_image_slot10", "silent-installed",
      "stored slot 10 is the installer's own image (written as a library in DataFolder)",
      over_image)
    shared = silent.copy()
    for slot in (9, 10):
        shared.set(slot, "start", shared.get(7, "start")).set(slot, "end", shared.get(7, "end"))
        shared.set(slot, "imploded", 0).set(slot, "unpacked", shared.get(7, "unpacked"))
    s("offset_slots_share_payload", "silent-installed",
      "slots 7, 9 and 10 point at the same stored payload", shared)

    # Names from the package: separators, "..", drives, devices, long names, invalid CP932.
    names = [
        ("name_backslash_slot7", 7, b"..\\..\\evil.dat"),
        ("name_slash_slot9", 9, b"sub/evil.dll"),
        ("name_dotdot_slot10", 10, b".."),
        ("name_drive_slot7", 7, b"C:evil.dat"),
        ("name_drive_rooted_slot6", 6, b"C:\\evil.scr"),
        ("name_unc_slot7", 7, b"\\\\server\\share\\evil.dat"),
        ("name_con_slot7", 7, b"CON"),
        ("name_nul_ext_slot9", 9, b"NUL.dll"),
        ("name_com1_ext_slot6", 6, b"com1.scr"),
        ("name_lpt1_ext_slot10", 10, b"LPT1.txt"),
        ("name_aux_blank_ext_slot7", 7, b"aux .dat"),
        ("name_trailing_dot_slot7", 7, b"evil.dat."),
        ("name_control_char_slot7", 7, b"evil\x01.dat"),
        ("name_embedded_nul_slot7", 7, b"evil.dat\x00..\\x"),
        ("name_wildcard_slot7", 7, b"*.dat"),
        ("name_lead_then_slash_slot7", 7, b"a\x81/..\x81/evil.dat"),
        ("name_lead_then_backslash_dotdot_slot7", 7, b"\x81\\..\\evil.dat"),
        ("name_lone_lead_at_end_slot7", 7, b"evil.dat\x81"),
        ("name_lead_then_dot_slot7", 7, b"x\x81."),
    ]
    for name, slot, stored in names:
        what = "slot %d named %s" % (slot, shown(stored))
        if name in ("name_backslash_slot7", "name_con_slot7"):
            w(name, "failed %d" % UNSAFE_NAME, what, windowed.copy().set_name(slot, stored))
        else:
            s(name, "silent-refused", what, silent.copy().set_name(slot, stored))
    w("name_unsafe_library_slot1", "startup %d" % UNSAFE_NAME, "slot 1 named `..\\impborl.dat`",
      windowed.copy().set_name(1, b"..\\impborl.dat"))
    w("name_unsafe_setup_slot2", "startup %d" % UNSAFE_NAME,
      "slot 2 named `..\\system32\\flashax.exe`",
      windowed.copy().set_name(2, b"..\\system32\\flashax.exe"))
    w("name_unsafe_splash_slot3", "startup %d" % UNSAFE_NAME, "slot 3 named `C:\\x.swf`",
      windowed.copy().set_name(3, b"C:\\x.swf"))
    s("name_255_bytes_slot7", "silent", "slot 7 named with 255 bytes 'A', no NUL after them",
      silent.copy().set_name(7, b"A" * 255))
    w("name_255_bytes_kind3_slot1", "startup",
      "slot 1 named with 255 bytes: its '.dll' form is longer than any file name",
      windowed.copy().set_name(1, b"B" * 255))
    s("name_length_byte_only_slot7", "silent-installed",
      "slot 7's length byte says 4 while 255 name bytes follow (`data` is used)",
      silent.copy().set_name(7, b"data.dat.leftover" + b"Z" * 200, length=4))
    s("name_cp932_255_split_pair_slot7", "silent-refused",
      "slot 7 named with 255 bytes ending in the lead byte of a split pair",
      silent.copy().set_name(7, "表".encode("cp932") * 127 + b"\x95"))
    header_names = [
        ("header_name_dotdot", b"..\\..\\Hostile", "the package name climbs out of the Windows folder"),
        ("header_name_drive", b"C:\\Hostile", "the package name is a rooted path"),
        ("header_name_64_no_nul", b"H" * 64, "the package name fills all 64 bytes, no NUL"),
        ("header_name_lone_lead", b"Hostile\x81", "the package name ends in a lone lead byte"),
    ]
    for name, stored, what in header_names:
        expect = "installed" if name == "header_name_64_no_nul" else "startup %d" % UNSAFE_NAME
        w(name, expect, what, windowed.copy().set_package_name(stored))

    # Kinds.
    w("kind_0_slot7", "failed %d" % UNSAFE_NAME, "slot 7 has kind 0, which names no folder",
      windowed.copy().set(7, "kind", 0))
    for kind in (7, 255, -1):
        s("kind_%d_slot7" % kind if kind >= 0 else "kind_minus1_slot7", "silent-refused",
          "slot 7 has kind %d, which names no folder" % kind, silent.copy().set(7, "kind", kind))
    w("kind_7_slot1", "startup %d" % UNSAFE_NAME, "slot 1 (the library) has kind 7",
      windowed.copy().set(1, "kind", 7))
    w("kind_data_slot1", "startup %d" % UNSAFE_NAME,
      "slot 1 has kind 5: DataFolder does not exist yet when it is read",
      windowed.copy().set(1, "kind", 5))
    s("kind_windows_slot7", "silent-installed",
      "slot 7 has kind 2: the data file goes to the Windows folder itself",
      silent.copy().set(7, "kind", 2))
    s("kind_library_slot6", "silent: module absent, uninstall entry written",
      "slot 6 has kind 3: the module is written as Hostile.dll, activation finds no Hostile.scr "
      "(activation failures roll nothing back)",
      silent.copy().set(6, "kind", 3))

    # UnpackedSize lies both ways (imploded entries only read it).
    for slot in (6, 9):
        assert windowed.get(slot, "imploded"), "slot %d must be imploded in the base" % slot
    real = windowed.get(6, "unpacked")
    w("unpacked_smaller_slot6", "failed %d" % SIZE_MISMATCH, "slot 6 says it explodes to 10 bytes",
      windowed.copy().set(6, "unpacked", 10))
    s("unpacked_larger_slot6", "silent-refused",
      "slot 6 says it explodes to one byte more", silent.copy().set(6, "unpacked", real + 1))
    s("unpacked_2gb_slot9", "silent-refused", "slot 9 says it explodes to 2^31 - 1 bytes",
      silent.copy().set(9, "unpacked", 2 ** 31 - 1))
    s("unpacked_negative_slot9", "silent-refused", "slot 9 says it explodes to -1 bytes",
      silent.copy().set(9, "unpacked", -1))
    s("imploded_flag_on_stored_slot7", "silent-refused", "stored slot 7 is marked imploded",
      silent.copy().set(7, "imploded", 1))

    # Truncations at every region boundary.
    p = windowed.offset
    cuts = [("truncate_at_package_offset", p, "startup %d" % NO_PACKAGE),
            ("truncate_inside_header", p + 40, "startup %d" % NO_PACKAGE),
            ("truncate_inside_entries", p + HEADER_SIZE + ENTRY_SIZE * 5, "startup %d" % NO_PACKAGE),
            ("truncate_table_less_one", p + TABLE_SIZE - 1, "startup %d" % NO_PACKAGE),
            ("truncate_after_table", p + TABLE_SIZE, "startup %d" % DAMAGED)]
    # A file that ends before its last payload is damaged, whatever slot the cut falls in.
    for slot in (1, 2, 3):
        start, end = windowed.get(slot, "start"), windowed.get(slot, "end")
        cuts.append(("truncate_at_slot%d" % slot, start, "startup %d" % DAMAGED))
        cuts.append(("truncate_inside_slot%d" % slot, (start + end + 1) // 2,
                     "startup %d" % DAMAGED))
    cuts.append(("truncate_inside_slot6", (windowed.get(6, "start") + windowed.get(6, "end")) // 2,
                 "startup %d" % DAMAGED))
    for name, at, expect in cuts:
        w(name, expect, "the file ends at byte %d (PackageOffset %+d)" % (at, at - p),
          windowed.copy().truncated(at))
    # The install's own slots, silently: each region's start, and the last byte.
    for slot in range(6, 11):
        at = silent.get(slot, "start")
        s("truncate_at_slot%d" % slot, "startup %d" % DAMAGED,
          "the file ends where slot %d begins" % slot, silent.copy().truncated(at))
    s("truncate_last_byte", "startup %d" % DAMAGED, "the file lacks its last payload byte",
      silent.copy().truncated(len(silent.data) - 1))

    # The integrity record itself, when the sound package has one.
    if windowed.sealed:
        stale = windowed.copy()
        at = stale.get(7, "start")
        stale.data[at] ^= 0xFF
        stale.unsealed().data += windowed.sealed_bytes()[-RECORD_SIZE:]
        w("integrity_stale_record", "startup %d" % DAMAGED,
          "one byte of slot 7 changed, the record left as it was", stale)
        cut = windowed.copy().unsealed()
        cut.data += windowed.sealed_bytes()[-RECORD_SIZE:-6]
        w("integrity_record_cut", "startup %d" % DAMAGED, "the record cut after 10 of its 16 bytes",
          cut)
        appended = windowed.copy().unsealed()
        appended.data += windowed.sealed_bytes()[-RECORD_SIZE:] + b"appended later" * 10
        w("integrity_bytes_after_record", "installed",
          "bytes appended after the record (a signature a distributor adds, say)", appended)

    # Settings files (slot 8) with every field out of range. Stored settings, so their bytes can
    # be edited after building and the items keep their offsets.
    sound = Settings(corpus.settings("plain.ssd", implode=True).read_bytes())
    assert struct.unpack_from("<i", sound.data, sound.header_offset(2) + 16)[0], "item 2 imploded"
    settings_cases = [
        ("settings_count_negative", lambda t: t.count(-1), "silent-refused", "ItemCount -1"),
        ("settings_count_110", lambda t: t.count(110), "silent-refused", "ItemCount 110"),
        ("settings_count_max", lambda t: t.count(2 ** 31 - 1), "silent-refused",
         "ItemCount 2^31 - 1"),
        ("settings_count_past_file", lambda t: t.count(3), "silent-refused",
         "ItemCount 3 while two item records are there"),
        ("settings_count_zero", lambda t: t.count(0), "silent-installed", "ItemCount 0"),
        ("settings_first_source_3_no_splash", lambda t: t.first_source(3), "silent-refused",
         "FirstItemSource 3 in a package without installer.swf"),
        ("settings_first_source_odd", lambda t: t.first_source(-7), "silent-installed",
         "FirstItemSource -7"),
        ("settings_item_copy_kind", lambda t: t.item_kind(2, 3), "silent-installed",
         "item 2 is a copy of item 1"),
        ("settings_item_copy_unsafe_name",
         lambda t: t.item_kind(2, 3).item_name(2, b"..\\..\\evil.swf"), "silent-refused",
         "item 2 copies item 1 to `..\\..\\evil.swf`"),
        ("settings_item_name_folder_part", lambda t: t.item_name(2, b"..\\..\\deep.swf"),
         "silent-installed", "item 2 named `..\\..\\deep.swf` (only its file name is used)"),
        ("settings_item_name_drive", lambda t: t.item_name(1, b"C:reef.swf"), "silent-installed",
         "item 1 named `C:reef.swf` (only its file name is used)"),
        ("settings_item_name_device", lambda t: t.item_name(1, b"CON.swf"), "silent-refused",
         "item 1 named `CON.swf`"),
        ("settings_item_name_256_no_nul", lambda t: t.item_name(1, b"R" * 256), "silent-refused",
         "item 1 named with 256 bytes and no NUL"),
        ("settings_item_name_lone_lead", lambda t: t.item_name(1, b"reef\x81"), "silent-refused",
         "item 1's name ends in a lone lead byte"),
        ("settings_item_name_empty", lambda t: t.item_name(1, b""), "silent-installed",
         "item 1 has no name (skipped)"),
        ("settings_header_offset_negative", lambda t: t.item_field(1, "offset", -44),
         "silent-refused", "item 1's header at -44"),
        ("settings_header_offset_past_end", lambda t: t.item_field(1, "offset", len(t.data) - 10),
         "silent-refused", "item 1's header 10 bytes before the end"),
        ("settings_header_offset_record", lambda t: t.item_field(2, "offset", 0),
         "silent-installed", "item 2's header is the settings record (a FileSize of 0: no file)"),
        ("settings_file_size_negative", lambda t: t.item_field(1, "file", -5), "silent-refused",
         "stored item 1's FileSize -5"),
        ("settings_file_size_past_end", lambda t: t.item_field(1, "file", 100000),
         "silent-refused", "stored item 1's FileSize beyond the file"),
        ("settings_file_size_max", lambda t: t.item_field(1, "file", 2 ** 31 - 1),
         "silent-refused", "stored item 1's FileSize 2^31 - 1"),
        ("settings_file_size_zero", lambda t: t.item_field(1, "file", 0), "silent-installed",
         "stored item 1's FileSize 0 (no file)"),
        ("settings_stored_size_zero", lambda t: t.item_field(2, "stored", 0), "silent-refused",
         "imploded item 2's StoredSize 0"),
        ("settings_stored_size_negative", lambda t: t.item_field(2, "stored", -1),
         "silent-refused", "imploded item 2's StoredSize -1"),
        ("settings_stored_size_past_end", lambda t: t.item_field(2, "stored", 10 ** 6),
         "silent-refused", "imploded item 2's StoredSize beyond the file"),
        ("settings_imploded_size_smaller", lambda t: t.item_field(2, "file", 100), "silent-refused",
         "imploded item 2 says it explodes to 100 bytes"),
        ("settings_imploded_size_larger", lambda t: t.item_field(2, "file", 2 ** 31 - 1),
         "silent-refused", "imploded item 2 says it explodes to 2^31 - 1 bytes"),
        ("settings_imploded_size_negative", lambda t: t.item_field(2, "file", -1),
         "silent-refused", "imploded item 2 says it explodes to -1 bytes"),
        ("settings_truncated_record", lambda t: Settings(t.data[:1000]), "silent-refused",
         "the settings file ends inside its record"),
        ("settings_truncated_items", lambda t: Settings(t.data[:SETTINGS_SIZE + 100]),
         "silent-refused", "the settings file ends inside the item table"),
        ("settings_truncated_payload", lambda t: Settings(t.data[:t.header_offset(2) + 50]),
         "silent-refused", "the settings file ends inside item 2's payload"),
    ]
    for name, change, expect, what in settings_cases:
        changed = change(sound.copy())
        ssd = corpus.write(name + ".ssd", bytes(changed.data))
        package = silent.copy()
        package.replace_payload(8, ssd.read_bytes())
        s(name, expect, what, package)
    windowed_settings = Settings(sound.data).copy().count(-1)
    package = windowed.copy()
    package.replace_payload(8, bytes(windowed_settings.data))
    w("settings_count_negative_windowed", "failed %d" % BAD_SETTINGS,
      "ItemCount -1, with the window", package)
    package = windowed.copy()
    package.replace_payload(8, bytes(sound.copy().first_source(3).data))
    w("settings_first_source_3_windowed", "installed",
      "FirstItemSource 3: item 1 is a copy of the splash movie", package)

    # Splash pictures and movies that lie about their size.
    pictures = [
        ("splash_bmp_sound", "bmp", bmp(), "installed", "a sound 8 x 8 BMP splash"),
        ("splash_bmp_huge", "bmp", bmp(100000, 100000), "installed",
         "a BMP claiming 100000 x 100000 pixels"),
        ("splash_bmp_negative_height", "bmp", bmp(8, -2 ** 31), "installed",
         "a BMP with height -2^31"),
        ("splash_bmp_offset_past_end", "bmp", bmp(offset=10 ** 6), "installed",
         "a BMP whose pixels start past its end"),
        ("splash_bmp_size_field_lies", "bmp", bmp(file_size=2 ** 31), "installed",
         "a BMP whose size field says 2 GB"),
        ("splash_bmp_zero_bits", "bmp", bmp(bits=0), "installed", "a BMP with 0 bits a pixel"),
        ("splash_bmp_truncated", "bmp", bmp(truncate=30), "installed", "a BMP cut inside its header"),
        ("splash_jpeg_sound", "jpeg", jpeg(), "installed", "a sound 8 x 8 JPEG splash"),
        ("splash_jpeg_huge", "jpeg", jpeg(65535, 65535), "installed",
         "a JPEG claiming 65535 x 65535 pixels"),
        ("splash_jpeg_truncated", "jpeg", jpeg(truncate=120), "installed",
         "a JPEG cut inside its Huffman tables"),
        ("splash_jpeg_bad_scan", "jpeg", jpeg(scan=b"\xff\x00" * 4), "installed",
         "a JPEG whose picture data is not Huffman codes it has"),
        ("splash_swf_length_huge", "swf", movie()[:4] + struct.pack("<I", 2 ** 31) + movie()[8:],
         "installed", "a plain movie whose length field says 2 GB"),
        ("splash_swf_truncated", "swf", movie()[:6], "installed",
         "a plain movie cut inside its header (the panel stays empty)"),
        ("splash_swf_rect_too_long", "swf", movie()[:8] + b"\xf8", "installed",
         "a plain movie whose frame rectangle claims more bytes than it has"),
        ("splash_swf_version_7", "swf", movie(7), "installed", "a plain movie of version 7"),
        ("splash_cws_length_small", "swf", compressed_movie(movie(6, 0, padding_tag(200000)), 20),
         "installed", "a compressed movie of 200 kB whose length field says 20 bytes"),
        ("splash_cws_length_huge", "swf", compressed_movie(movie(), 2 ** 32 - 1), "installed",
         "a compressed movie whose length field says 4 GB"),
        ("splash_cws_corrupt_stream", "swf", movie()[:0] + b"CWS\x06" + struct.pack("<I", 100)
         + b"\x78\x9c\xff\xff\xff\xff", "installed", "a compressed movie with a broken zlib stream"),
        ("splash_cws_cut_stream", "swf", compressed_movie(movie(6, 0, padding_tag(5000)))[:40],
         "installed", "a compressed movie cut inside its zlib stream"),
    ]
    # The splash is read at start-up only: most cases stop at the window with Cancel; the sound
    # pictures and two damaged ones go through a whole installation.
    installs = ("splash_bmp_sound", "splash_jpeg_sound", "splash_bmp_huge", "splash_cws_corrupt_stream")
    for name, kind, data, expect, what in pictures:
        suffix = {"bmp": ".bmp", "jpeg": ".jpg", "swf": ".swf"}[kind]
        splash = corpus.write(name + suffix, data)
        installer = corpus.build(name, kind, splash=splash, settings=corpus.base / "windowed.ssd")
        if name in installs:
            w(name, expect, what, installer)
        else:
            add(name, "cancel", "cancelled at the window", what, installer)

    # Slot 1 is not a library.
    for name, payload, what in (
            ("library_text", b"this is no library" * 10, "slot 1 holds text"),
            ("library_truncated", (corpus.bin / "impborl.dll").read_bytes()[:2048],
             "slot 1 holds the first 2 kB of the library"),
            ("library_without_exports", (corpus.bin / "flash_stub_6.0.47.0.ocx").read_bytes(),
             "slot 1 is a library without the decompression exports")):
        if name == "library_text":
            package = windowed.copy()
            package.replace_payload(1, payload)
            w(name, "failed %d" % NO_DECOMPRESSOR, what, package)
        else:
            package = silent.copy()
            package.replace_payload(1, payload)
            s(name, "silent-refused", what, package)
    w("library_marked_imploded", "startup %d" % NO_DECOMPRESSOR,
      "slot 1 is marked imploded: no library to explode it with",
      windowed.copy().set(1, "imploded", 1))
    w("library_slot_empty", "startup %d" % EMPTY_SLOT, "slot 1 is empty",
      windowed.copy().set_name(1, b""))

    # Header flags.
    add("header_splash_kind_0", "cancel", "cancelled at the window",
        "SplashKind 0 (no splash shown)", windowed.copy().set_header(0, 0))
    w("header_splash_kind_7", "installed", "SplashKind 7", windowed.copy().set_header(0, 7))
    add("header_splash_kind_255", "cancel", "cancelled at the window", "SplashKind 255",
        windowed.copy().set_header(0, 255))
    w("header_licence_without_slot", "startup %d" % EMPTY_SLOT,
      "ShowLicence set with an empty slot 4", windowed.copy().set_header(1, 1))
    w("header_document_without_slot", "startup %d" % EMPTY_SLOT,
      "HasAfterInstallDocument set with an empty slot 5", windowed.copy().set_header(2, 255))
    licence = windowed.copy()
    licence.replace_payload(4, b"\x81\x40" * 10 + b"\xff\xfe\x00 binary licence \x81")
    licence.set_name(4, b"licence.txt").set(4, "kind", 5).set_header(1, 1)
    w("header_licence_binary", "installed", "a licence text of invalid CP932 and NUL bytes",
      licence)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sspack", type=Path, required=True)
    parser.add_argument("--bin", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()
    corpus = Corpus(args.sspack, args.bin, args.out)
    generate(corpus)
    corpus.manifest()
    print("make_corpus: %d cases in %s" % (len(corpus.cases), args.out / "cases"))


if __name__ == "__main__":
    main()
