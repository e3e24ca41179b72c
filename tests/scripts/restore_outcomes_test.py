#!/usr/bin/env python3
"""scripts/restore.sh as a Linux user runs it, headless, on four photos:
one Velmora changed (put back), one it never changed (needed nothing), one
holding Velmora's bytes over no directory (not proven, left as it is), and
one whose EXIF block Velmora changed and whose later block holds such
bytes (partly put back). Each file gets the line that says what happened to
it, the files hold what they should, and the exit code is 1; the file the
run left alone is not run on again.

  restore_outcomes_test.py --source SOURCE_DIR
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

BIG_ENDIAN_HEADER = b"MM\0*\0\0\0\x08"
VELMORAS_BYTES = b"II*\0\x08\0\0\0"


def segment(marker, payload):
    return b"\xff" + bytes([marker]) + struct.pack(">H", 2 + len(payload)) + payload


def camera_tiff():
    """A big-endian block as a camera writes it: IFD0 with Make and
    Orientation."""
    make = b"Canon\0"
    ifd = struct.pack(">H", 2)
    ifd += struct.pack(">HHII", 0x010F, 2, len(make), 8 + 2 + 2 * 12 + 4)
    ifd += struct.pack(">HHIHH", 0x0112, 3, 1, 1, 0)
    return BIG_ENDIAN_HEADER + ifd + struct.pack(">I", 0) + make


def photo(*segments):
    dqt = b"\0" + bytes(range(1, 65))
    sos = bytes([1, 1, 0, 0, 63, 0])
    return (b"\xff\xd8" + b"".join(segments) + segment(0xDB, dqt) + segment(0xDA, sos) +
            bytes(range(7, 250)) * 2 + b"\xff\xd9")


def changed(data):
    """What Velmora does: its 8 bytes over the first big-endian header."""
    at = data.index(BIG_ENDIAN_HEADER)
    return data[:at] + VELMORAS_BYTES + data[at + 8:]


EXIF = segment(0xE1, b"Exif\0\0" + camera_tiff())
# Velmora's bytes with no directory behind them in either byte order.
LOOSE = segment(0xE2, b"MPF\0" + VELMORAS_BYTES + b"\xff" * 40)
ORIGINAL = photo(EXIF)
FILES = {
    # name: (before, after, the line's label)
    "changed.jpg": (changed(ORIGINAL), ORIGINAL, "put back:"),
    "original.jpg": (ORIGINAL, ORIGINAL, "needed nothing:"),
    "loose.jpg": (photo(LOOSE), photo(LOOSE), "not proven, left as it is:"),
    "partly.jpg": (changed(photo(EXIF, LOOSE)), photo(EXIF, LOOSE), "partly put back:"),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    base = tempfile.mkdtemp(prefix="velmora-outcomes-")
    problems = []
    try:
        paths = []
        for name, (before, _, _) in FILES.items():
            paths.append(os.path.join(base, name))
            with open(paths[-1], "wb") as f:
                f.write(before)
        headless = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        result = subprocess.run(["bash", os.path.join(args.source, "scripts", "restore.sh"), *paths],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=headless, timeout=300)
        output = result.stdout.decode("utf-8", "replace")
        lines = output.splitlines()
        for path, (_, after, label) in zip(paths, FILES.values()):
            name = os.path.basename(path)
            with open(path, "rb") as f:
                if f.read() != after:
                    problems.append(f"{name}: not as it should be after the run")
            said = [line for line in lines if line.endswith(path)]
            if len(said) != 1 or not said[0].startswith(label + " "):
                problems.append(f"{name}: no single line starting {label!r}")
        if "the copy kept before Velmora ran is the way back" not in output:
            problems.append("no word of the way back for the files not whole")
        if result.returncode != 1:
            problems.append(f"exit code {result.returncode}, not 1")
        if problems:
            problems.append("its output:\n" + output)
        else:
            print(output)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
