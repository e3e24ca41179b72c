#!/usr/bin/env python3
"""The download package as a user gets it: exactly the programs and texts
the README lists, the guide as Notepad on a Chinese Windows reads it, and
its name readable both by Windows 7's zip folder (GBK, no UTF-8 flag) and
by 7-Zip and unzip (the Info-ZIP Unicode Path field).

  package_test.py --source SOURCE_DIR --build BUILD_DIR
"""
import argparse
import glob
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

GUIDE = "使用说明.txt"
UTF8_FLAG = 0x800
UNICODE_PATH = 0x7075


def read(path):
    with open(path, "rb") as f:
        return f.read()


def extra_fields(extra):
    fields = {}
    while len(extra) >= 4:
        tag, size = struct.unpack_from("<HH", extra)
        fields[tag] = extra[4:4 + size]
        extra = extra[4 + size:]
    return fields


def crlf_text(data):
    """Problems with data as a CRLF text: a lone LF or CR."""
    lines = data.split(b"\r\n")
    lone = sum(line.count(b"\n") + line.count(b"\r") for line in lines)
    return [f"{lone} line ends not CRLF"] if lone else []


def check(source, build):
    problems = []
    dist = os.path.join(build, "dist")
    zips = glob.glob(os.path.join(dist, "Velmora-*-win32.zip"))
    if len(zips) != 1:
        return [f"{dist}: {len(zips)} zips"]
    zip_name = os.path.basename(zips[0])
    expected_files = sorted([zip_name, "Velmora.exe", "VelmoraRestore.exe", "SHA256SUMS"])
    if sorted(os.listdir(dist)) != expected_files:
        problems.append(f"dist/ holds {sorted(os.listdir(dist))}, not {expected_files}")

    with zipfile.ZipFile(zips[0], metadata_encoding="gbk") as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        expected = ["Velmora.exe", "VelmoraRestore.exe", GUIDE, "LICENSE.txt"]
        if names != expected:
            return problems + [f"zip entries {names}, not {expected}"]
        content = {info.filename: archive.read(info) for info in infos}
        for info in infos:
            if info.flag_bits & UTF8_FLAG:
                problems.append(f"{info.filename}: UTF-8 flag set, which Windows 7's zip folder ignores")
        guide = infos[2]
        # The central directory's raw name and extra field.
        stored = guide.orig_filename.encode("gbk")
        unicode_path = extra_fields(guide.extra).get(UNICODE_PATH)
        want = struct.pack("<BI", 1, zlib.crc32(stored)) + GUIDE.encode("utf-8")
        if unicode_path != want:
            problems.append(f"{GUIDE}: Unicode Path field {unicode_path!r}, not {want!r}")

    for program in ("Velmora.exe", "VelmoraRestore.exe"):
        built = read(os.path.join(build, "bin", program))
        if content[program] != built or read(os.path.join(dist, program)) != built:
            problems.append(f"{program} in the zip or dist/ is not the built program")
    licence = read(os.path.join(source, "LICENSE")).replace(b"\r\n", b"\n")
    if content["LICENSE.txt"].replace(b"\r\n", b"\n") != licence:
        problems.append("LICENSE.txt is not LICENSE")
    problems += [f"LICENSE.txt: {p}" for p in crlf_text(content["LICENSE.txt"])]

    problems += [f"{GUIDE}: {p}" for p in crlf_text(content[GUIDE])]
    try:
        guide_text = content[GUIDE].decode("gbk")
    except UnicodeDecodeError as error:
        problems.append(f"{GUIDE} is not GBK: {error}")
    else:
        with open(os.path.join(source, "docs", GUIDE), encoding="utf-8") as f:
            if guide_text.replace("\r\n", "\n") != f.read():
                problems.append(f"{GUIDE} is not docs/{GUIDE}")

    sums = {}
    for line in read(os.path.join(dist, "SHA256SUMS")).decode("ascii").splitlines():
        digest, name = line.split("  ", 1)
        sums[name] = digest
    for name in (zip_name, "Velmora.exe", "VelmoraRestore.exe"):
        if sums.get(name) != hashlib.sha256(read(os.path.join(dist, name))).hexdigest():
            problems.append(f"SHA256SUMS has no right sum for {name}")
    if len(sums) != 3:
        problems.append(f"SHA256SUMS lists {sorted(sums)}")

    # Info-ZIP's unzip takes the name from the Unicode Path field, and only
    # when the field's CRC-32 matches the stored name.
    if shutil.which("unzip"):
        listing = subprocess.run(["unzip", "-l", zips[0]], capture_output=True, check=True,
                                 env=dict(os.environ, LC_ALL="C.UTF-8")).stdout.decode("utf-8", "replace")
        if GUIDE not in listing:
            problems.append(f"unzip -l does not show {GUIDE}:\n{listing}")
    else:
        print("no unzip here: the name was read with Python's zipfile only")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    problems = check(args.source, args.build)
    print("\n".join(problems) or "the package holds what the README lists")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
