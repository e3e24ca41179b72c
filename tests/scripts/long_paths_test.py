#!/usr/bin/env python3
"""scripts/run.sh and scripts/restore.sh on deep Chinese paths, as a user
on Linux runs them: a path at the program's limit (255 bytes in GBK for
Velmora.exe, 259 for VelmoraRestore.exe, counted as the Windows path) is
changed although its UTF-8 form is far past the 259 bytes where
`winepath -w` cuts; one byte more is refused with a clear line and not
touched; files named like the path cut short at every limit (UTF-8 259,
GBK 255 and 259) are never touched. Each path gets its line: a file the run
changed, one already as the run leaves it, a folder (not a file). A Linux name holding a backslash
(`a\\b.jpg` beside a folder `a` holding `b.jpg`) is refused too, and
neither file is touched. With only refused paths the program is not
started at all, even with a display, where it would open its dialog. In a
Wine prefix whose Z: drive is some other folder, the run stops before the
program with a message, and touches no file, not even the one that path
names under that other folder.

  long_paths_test.py --source SOURCE_DIR

The runs with a display use DISPLAY from the environment (scripts/test.sh
sets one). Given no path at all, the program is started, to open its
dialog. The deep folder's name holds a space, as "My Photos" does.
"""
import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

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

# script, its program, the longest Windows path the program takes (bytes
# in GBK), the file before and after the run, the label of a file the run
# changed and of one it left as it was.
CASES = [
    ("run.sh", "Velmora", 255, ORIGINAL, PATCHED, "changed:", "left as it was:"),
    ("restore.sh", "VelmoraRestore", 259, PATCHED, ORIGINAL, "put back:", "needed nothing:"),
]
# A run that never starts its program is over in seconds (setup, a build
# with nothing to do, one winepath); a program that shows a window waits.
RUN_SECONDS = 120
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


def started(session, program):
    """Whether a process of the session runs PROGRAM.exe (Wine keeps the
    path it was started by as the process's first argument)."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.getsid(int(pid)) != session:
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                first = f.read().split(b"\0")[0].decode("utf-8", "replace")
        except OSError:  # gone meanwhile
            continue
        if re.split(r"[\\/]", first)[-1].lower() == f"{program}.exe".lower():
            return True
    return False


def run(source, script, paths, environment, forbidden=None):
    """Runs the script on the paths as a user does. With `forbidden`, a
    program name, the run is ended as soon as that program starts.
    Returns the exit code, the output and whether the forbidden program
    started."""
    process = subprocess.Popen(["bash", os.path.join(source, "scripts", script), *paths],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment,
                               start_new_session=True)
    deadline = time.monotonic() + RUN_SECONDS
    seen = False
    while True:
        try:
            output = process.communicate(timeout=0.2)[0]
            break
        except subprocess.TimeoutExpired:
            seen = seen or forbidden is not None and started(process.pid, forbidden)
            if seen or time.monotonic() > deadline:
                os.killpg(process.pid, signal.SIGKILL)
    return process.returncode, output.decode("utf-8", "replace"), seen


def refused(output, path, reason):
    """Whether the output refuses the path with a line giving the reason."""
    lines = output.splitlines()
    return any(line.startswith("refused") and line.endswith(path) and reason in following
               for line, following in zip(lines, lines[1:]))


def said(output, path, label):
    """Whether the output gives the path its line with the label."""
    return any(line.startswith(label + " ") and line.endswith(path) for line in output.splitlines())


def prefix_with_z_elsewhere(source, base):
    """A Wine prefix made from the build's, whose Z: drive is a folder of
    its own instead of the Linux root; its C: drive is the build prefix's.
    Returns the prefix and that folder."""
    build_prefix = os.path.join(source, "build", "windows", "wineprefix")
    prefix, elsewhere = os.path.join(base, "prefix"), os.path.join(base, "elsewhere")
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.makedirs(elsewhere)
    # With the update stamp copied, Wine sees the prefix as current and
    # does not update it (which would write into the shared C: drive).
    for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
        shutil.copy(os.path.join(build_prefix, name), prefix)
    os.symlink(os.path.join(build_prefix, "drive_c"), os.path.join(prefix, "dosdevices", "c:"))
    os.symlink(elsewhere, os.path.join(prefix, "dosdevices", "z:"))
    return prefix, elsewhere


def check(source, script, program, most, before, after, changed, unchanged, base):
    # A space in a folder's name, as in "My Photos", goes to the program as
    # it is.
    folder = os.path.join(base, script, "深圳湾公园春节旅行照片" * 2, "二〇二六年十二月十三日下午" * 2,
                          "第一天海边日落 和夜景" * 2)
    os.makedirs(folder)
    fits = path_of_gbk_length(folder, "IMG_0001_", most)
    too_long = path_of_gbk_length(folder, "IMG_0002_", most + 1)
    assert len(windows(fits).encode("utf-8")) > 259, "the path that fits must be past winepath's cut"
    look_alikes = sorted({cut(p, e, n) for p in (fits, too_long) for e, n in CUTS} - {fits, too_long})
    # On Z:, a\b.jpg would name the file b.jpg in the folder a.
    backslashed = os.path.join(base, script, "a\\b.jpg")
    in_folder = os.path.join(base, script, "a", "b.jpg")
    os.makedirs(os.path.dirname(in_folder))
    for path in [fits, too_long, backslashed, in_folder] + look_alikes:
        write(path, before)
    # A file already as the run leaves it, and a folder among the paths.
    done = os.path.join(base, script, "done.jpg")
    write(done, after)
    album = os.path.join(base, script, "album")
    os.makedirs(album)
    headless = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    problems = []

    status, output, _ = run(source, script, [fits, too_long, backslashed, done, album], headless)
    if read(fits) != after:
        problems.append(f"{script}: the path that fits ({len(windows(fits).encode('gbk'))} bytes) was not changed")
    if not said(output, fits, changed) or not said(output, done, unchanged):
        problems.append(f"{script}: no {changed!r} line for the path that fits, or no {unchanged!r} line for done.jpg")
    if not said(output, album, "not a file, left alone:"):
        problems.append(f"{script}: no 'not a file, left alone:' line for a folder")
    if read(too_long) != before:
        problems.append(f"{script}: the path one byte too long was touched")
    if not refused(output, too_long, f"at most {most}"):
        problems.append(f"{script}: no clear line refusing the path one byte too long")
    if not refused(output, backslashed, "cannot hold"):
        problems.append(f"{script}: no clear line refusing a\\b.jpg")
    if read(backslashed) != before or read(in_folder) != before:
        problems.append(f"{script}: a\\b.jpg or a/b.jpg was touched")
    if status != 1:
        problems.append(f"{script}: exit code {status}, not 1 for a refused path")
    for path in look_alikes:
        if read(path) != before:
            problems.append(f"{script}: {os.path.basename(path)}, a look-alike at a cut, was touched")
    runs = [output]

    # Only refused paths: started without any, the program would open its
    # dialog, and with a display that waits for a person. Given no path at
    # all, it does open it (and is ended as soon as it starts).
    if "DISPLAY" not in os.environ:
        problems.append(f"{script}: no DISPLAY to run it with only refused paths")
    else:
        status, output, seen = run(source, script, [], dict(os.environ), program)
        if not seen:
            problems.append(f"{script}: with no files, {program}.exe was not started to open its dialog")
        runs.append(output)
        status, output, seen = run(source, script, [too_long, backslashed], dict(os.environ), program)
        if seen:
            problems.append(f"{script}: {program}.exe was started although every path was refused")
        if status != 1 or not refused(output, too_long, "at most") or not refused(output, backslashed, "cannot hold"):
            problems.append(f"{script}: exit code {status} with only refused paths, or a refusal missing")
        if "not whole" in output:
            problems.append(f"{script}: with only refused paths, it says a file is not whole")
        runs.append(output)

    # Z: elsewhere: the path that fits would name a file under that folder.
    prefix, elsewhere = prefix_with_z_elsewhere(source, os.path.join(base, script))
    under_elsewhere = elsewhere + fits
    os.makedirs(os.path.dirname(under_elsewhere))
    write(under_elsewhere, before)
    try:
        status, output, seen = run(source, script, [fits], dict(headless, WINEPREFIX=prefix), program)
    finally:
        subprocess.run([os.path.join(source, "build", "windows", "wine-run"), "wineserver", "-k"],
                       env=dict(os.environ, WINEPREFIX=prefix), stderr=subprocess.DEVNULL)
    if seen or read(fits) != after or read(under_elsewhere) != before:
        problems.append(f"{script}: with Z: elsewhere, {program}.exe ran or a file was touched")
    if status == 0 or f"Z: drive is not the Linux root in {prefix}" not in output:
        problems.append(f"{script}: exit code {status} with Z: elsewhere, or no message naming its prefix")
    # Nothing ran, so nothing can be said of any file.
    if "not whole" in output or "put back" in output:
        problems.append(f"{script}: with Z: elsewhere, it speaks of files that were never handled")
    runs.append(output)

    if problems:
        problems.append("its output:\n" + "\n".join(runs))
    else:
        print(f"{script}: {len(look_alikes)} look-alikes untouched; output:\n" + "\n".join(runs))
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
