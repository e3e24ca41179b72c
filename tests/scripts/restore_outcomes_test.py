#!/usr/bin/env python3
"""scripts/restore.sh as a Linux user runs it, headless, on four photos:
one Velmora changed (put back), one it never changed (needed nothing), one
holding Velmora's bytes over no directory (not proven, left as it is), and
one whose EXIF block Velmora changed and whose later block holds such
bytes (partly put back), one `cp` cannot read for the script's copy (could
not be read), and on a path where no file is. Each path gets
the line that says what happened to it, the files hold what they should,
and the exit code is 1, explained as such; the file the run left alone is
not run on again. A run on the first two alone ends with 0, explained as
such.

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
    # Root reads every file, so a `cp` early on PATH refuses this one, as
    # for a user without the right to read it.
    "unreadable.jpg": (ORIGINAL, ORIGINAL, "could not be read:"),
    "missing.jpg": (None, None, "not a file, left alone:"),
}
CP_REFUSING_UNREADABLE = """#!/bin/sh
for arg; do
  case "$arg" in */unreadable.jpg) echo "cp: cannot open '$arg' for reading: Permission denied" >&2; exit 1 ;; esac
done
exec {cp} "$@"
"""
NOT_WHOLE = ("exit code 1: a file is not whole: a change could not be confirmed (无法确认, 部分还原),"
             " or it could not be opened, read or written")
ALL_WHOLE = "exit code 0: every file was put back or had nothing to put back"
# The files of each run, its exit code and the last line, which explains it.
RUNS = [
    (list(FILES), 1, NOT_WHOLE),
    (["changed.jpg", "original.jpg"], 0, ALL_WHOLE),
]


def check_run(source, base, tools, names, code, explanation):
    paths = [os.path.join(base, name) for name in names]
    for path in paths:
        before = FILES[os.path.basename(path)][0]
        if before is not None:
            with open(path, "wb") as f:
                f.write(before)
    headless = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    headless["PATH"] = tools + os.pathsep + headless["PATH"]
    result = subprocess.run(["bash", os.path.join(source, "scripts", "restore.sh"), *paths],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=headless, timeout=300)
    output = result.stdout.decode("utf-8", "replace")
    lines = output.splitlines()
    problems = []
    for path in paths:
        name = os.path.basename(path)
        _, after, label = FILES[name]
        if after is not None:
            with open(path, "rb") as f:
                if f.read() != after:
                    problems.append(f"{name}: not as it should be after the run")
        elif os.path.exists(path):
            problems.append(f"{name}: the run made a file where there was none")
        said = [line for line in lines if line.endswith(path)]
        if len(said) != 1 or not said[0].startswith(label + " "):
            problems.append(f"{name}: no single line starting {label!r}")
    if code == 1 and "the copy kept before Velmora ran is the way back" not in output:
        problems.append("no word of the way back for the files not whole")
    if result.returncode != code:
        problems.append(f"exit code {result.returncode}, not {code}")
    if not lines or lines[-1] != explanation:
        problems.append(f"the last line does not explain exit code {code} as {explanation!r}")
    if problems:
        problems.append("its output:\n" + output)
    else:
        print(output)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    base = tempfile.mkdtemp(prefix="velmora-outcomes-")
    try:
        tools = os.path.join(base, "tools")
        os.mkdir(tools)
        cp = os.path.join(tools, "cp")
        with open(cp, "w") as f:
            f.write(CP_REFUSING_UNREADABLE.format(cp=shutil.which("cp")))
        os.chmod(cp, 0o755)
        problems = [p for run in RUNS for p in check_run(args.source, base, tools, *run)]
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
