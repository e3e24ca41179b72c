#!/usr/bin/env python3
"""Makes Velmora's download package in one folder, the same bytes on every run:

  <zip>         the programs, then the texts, at the zip's top level
  <program>...  a copy of each program, so that SHA256SUMS can be checked there
  SHA256SUMS    sha256sum's format, over the zip and the programs

  make_package.py --out DIR --zip NAME.zip --epoch SECONDS
                  --program FILE... --text NAME=SOURCE...

The folder is emptied first. Texts are kept as UTF-8 and shipped as Notepad
on a Chinese Windows reads them: GBK (code page 936) with CRLF line ends.

The zip is written here, byte by byte, so that it is reproducible and
every field is known: entries in the order given, every entry's time from
--epoch (the zip's DOS time has no zone, so UTC, in steps of two seconds),
fixed attributes (a regular 0644 file with the archive bit), no
compression (whose bytes would depend on the zlib at hand), and no extra
field but one: a name that is not ASCII (使用说明.txt) is stored in GBK
without the UTF-8 flag, which Windows 7's own zip folder reads on a
Chinese Windows (it ignores the flag), followed by the Info-ZIP Unicode
Path field (0x7075) with the UTF-8 name, which 7-Zip and unzip prefer.
"""
import argparse
import hashlib
import os
import shutil
import struct
import time
import zlib

REGULAR_FILE_0644 = 0o100644 << 16
DOS_ARCHIVE = 0x20
MADE_BY_UNIX = 3 << 8 | 20  # the high 16 bits of the attributes are a mode; zip 2.0
NEEDS_ZIP_2_0 = 20
STORED = 0
UNICODE_PATH = 0x7075


def notepad_text(path):
    """A UTF-8 text as GBK with CRLF line ends; fails on a character GBK lacks."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("gbk")


def stored_name(name):
    """The name's bytes as stored, and the extra field that goes with them."""
    try:
        return name.encode("ascii"), b""
    except UnicodeEncodeError:
        stored = name.encode("gbk")
        utf8 = name.encode("utf-8")
        field = struct.pack("<BI", 1, zlib.crc32(stored)) + utf8
        return stored, struct.pack("<HH", UNICODE_PATH, len(field)) + field


def write_zip(path, entries, epoch):
    """A zip of (name, bytes) entries, stored, all dated `epoch`."""
    year, month, day, hour, minute, second = time.gmtime(epoch)[:6]
    dos_date = (year - 1980) << 9 | month << 5 | day
    dos_time = hour << 11 | minute << 5 | second // 2
    local, central = bytearray(), bytearray()
    for name, data in entries:
        stored, extra = stored_name(name)
        # version needed, flags, method, time, date, CRC-32, sizes, name and extra lengths
        common = struct.pack("<HHHHHIIIHH", NEEDS_ZIP_2_0, 0, STORED, dos_time, dos_date,
                             zlib.crc32(data), len(data), len(data), len(stored), len(extra))
        offset = len(local)
        local += struct.pack("<I", 0x04034B50) + common + stored + extra + data
        # comment length, disk, internal and external attributes, offset
        central += (struct.pack("<IH", 0x02014B50, MADE_BY_UNIX) + common +
                    struct.pack("<HHHII", 0, 0, 0, REGULAR_FILE_0644 | DOS_ARCHIVE, offset) + stored + extra)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(local), 0)
    with open(path, "wb") as f:
        f.write(local + central + end)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--zip", required=True, help="the zip's file name")
    parser.add_argument("--epoch", required=True, type=int, help="every entry's time, seconds since 1970")
    parser.add_argument("--program", action="append", default=[], help="a program, zipped and copied")
    parser.add_argument("--text", action="append", default=[], metavar="NAME=SOURCE",
                        help="a UTF-8 text, zipped as NAME in GBK with CRLF")
    args = parser.parse_args()

    entries = []
    for program in args.program:
        with open(program, "rb") as f:
            entries.append((os.path.basename(program), f.read()))
    for text in args.text:
        name, source = text.split("=", 1)
        entries.append((name, notepad_text(source)))

    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    zip_path = os.path.join(args.out, args.zip)
    write_zip(zip_path, entries, args.epoch)
    for program in args.program:
        shutil.copyfile(program, os.path.join(args.out, os.path.basename(program)))

    with open(os.path.join(args.out, "SHA256SUMS"), "w", encoding="utf-8", newline="\n") as sums:
        for path in [zip_path] + args.program:
            with open(path, "rb") as f:
                sums.write(f"{hashlib.sha256(f.read()).hexdigest()}  {os.path.basename(path)}\n")


if __name__ == "__main__":
    main()
