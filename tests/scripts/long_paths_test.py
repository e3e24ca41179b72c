#!/usr/bin/env python3
"""scripts/run.sh and scripts/restore.sh on deep Chinese paths, as a user
on Linux runs them: a path at the program's limit (255 bytes in GBK for
Velmora.exe, 259 for VelmoraRestore.exe, counted as the Windows path) is
changed although its UTF-8 form is far past the 259 bytes where
`winepath -w` cuts; one byte more is refused with a clear line and not
touched; files named like the path cut short at every limit (UTF-8 259,
GBK 255 and 259) are never touched.

  long_paths_test.py --source SOURCE_DIR
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

BIG_ENDIAN_HEADER = b"MM\0*\0\0\0\x08"
LITTLE_ENDIAN_HEADER = b"II*\0\x08\0\0\0"


def camera_jpeg():
    """A small JPEG as a camera writes it: an Exif APP1 segment holding a
    big-endian IFD0 (Make, Orientation), a quantisation table, a scan."""
    make = b"Canon\0"
    ifd = struct.pack(">H", 2)
    ifd += struct.pack(">HHII", 0x010F, 2, len(make), 8 + 2 + 2 * 12 + 4)
    ifd += struct.pack(">HHIHH", 0x0112, 3, 1, 1, 0)
    tiff = BIG_ENDIAN_HEADER + ifd + struct.pack(">I", 0) + make
    app1 = b"Exif\0\0" + tiff
    dqt = b"\0" + bytes(range(1, 65))
    sos = bytes([1, 1, 0, 0, 63, 0])
    return (b"\xff\xd8" + b"\xff\xe1" + struct.pack(">H", 2 + len(app1)) + app1 +
            b"\xff\xdb" + struct.pack(">H", 2 + len(dqt)) + dqt +
            b"\xff\xda" + struct.pack(">H", 2 + len(sos)) + sos + bytes(range(7, 250)) * 2 + b"\xff\xd9")


ORIGINAL = camera_jpeg()
HEADER_AT = ORIGINAL.index(BIG_ENDIAN_HEADER)
PATCHED = ORIGINAL[:HEADER_AT] + LITTLE_ENDIAN_HEADER + ORIGINAL[HEADER_AT + 8:]

# script, the longest Windows path its program takes (bytes in GBK), the
# file before and after the run.
CASES = [
    ("run.sh", 255, ORIGINAL, PATCHED),
    ("restore.sh", 259, PATCHED, ORIGINAL),
]
# Where a Windows path might be cut: winepath -w cuts at 259 bytes of UTF-8,
# of the Windows path or of the Linux one behind Z:; each program's buffer
# at 255 or 259 bytes of GBK.
CUTS = [("utf-8", 259), ("utf-8", 2 + 259), ("gbk", 255), ("gbk", 259)]


def windows(path):
    return "Z:" + path.replace("/", "\\")


def cut(path, encoding, size):
    """The Linux path whose Windows path is `path`'s cut to `size` bytes in
    `encoding`, ending at a whole character."""
    kept = windows(path).encode(encoding)[:size].decode(encoding, "ignore")
    return kept[2:].replace("\\", "/")


def path_of_gbk_length(folder, stem, size):
    """A file in `folder` whose Windows path is `size` bytes in GBK."""
    room = size - len(windows(os.path.join(folder, stem + ".jpg")).encode("gbk"))
    assert room >= 0, "the folder is too deep for this size"
    return os.path.join(folder, stem + "照" * (room // 2) + "x" * (room % 2) + ".jpg")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check(source, script, most, before, after, base):
    folder = os.path.join(base, script, "深圳湾公园春节旅行照片" * 2, "二〇二六年十二月十三日下午" * 2,
                          "第一天海边日落和夜景" * 2)
    os.makedirs(folder)
    fits = path_of_gbk_length(folder, "IMG_0001_", most)
    too_long = path_of_gbk_length(folder, "IMG_0002_", most + 1)
    assert len(windows(fits).encode("utf-8")) > 259, "the path that fits must be past winepath's cut"
    look_alikes = sorted({cut(p, e, n) for p in (fits, too_long) for e, n in CUTS} - {fits, too_long})
    for path in [fits, too_long] + look_alikes:
        write(path, before)

    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}  # headless
    run = subprocess.run(["bash", os.path.join(source, "scripts", script), fits, too_long],
                         capture_output=True, env=environment)
    output = run.stdout.decode("utf-8", "replace")
    problems = []
    if read(fits) != after:
        problems.append(f"{script}: the path that fits ({len(windows(fits).encode('gbk'))} bytes) was not changed")
    if read(too_long) != before:
        problems.append(f"{script}: the path one byte too long was touched")
    lines = output.splitlines()
    refusal = [i for i, line in enumerate(lines) if line.startswith("refused") and line.endswith(too_long)]
    if not refusal or f"at most {most}" not in lines[refusal[0] + 1]:
        problems.append(f"{script}: no clear line refusing the path one byte too long")
    if run.returncode != 1:
        problems.append(f"{script}: exit code {run.returncode}, not 1 for a refused path")
    for path in look_alikes:
        if read(path) != before:
            problems.append(f"{script}: {os.path.basename(path)}, a look-alike at a cut, was touched")
    if problems:
        problems.append(f"its output:\n{output}{run.stderr.decode('utf-8', 'replace')}")
    else:
        print(f"{script}: {len(look_alikes)} look-alikes untouched; output:\n{output}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    base = tempfile.mkdtemp(prefix="velmora-paths-")
    try:
        problems = [p for case in CASES for p in check(args.source, *case, base)]
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
