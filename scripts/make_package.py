#!/usr/bin/env python3
"""Makes Velmora's download package in one folder, the same bytes on every run:

  <zip>         the programs, then the texts, at the zip's top level
  <program>...  a copy of each program, so that SHA256SUMS can be checked there
  SHA256SUMS    sha256sum's format, over the zip and the programs

  make_package.py --out DIR --zip NAME.zip --epoch SECONDS
                  --program FILE... --text NAME=SOURCE...

The folder is emptied first. Texts are kept as UTF-8 and shipped as Notepad
on a Chinese Windows reads them: GBK (code page 936) with CRLF line ends.

What makes the zip reproducible: entries in the order given, every entry's
time from --epoch (the zip's DOS time has no zone, so UTC, in steps of two
seconds), fixed attributes (a regular 0644 file with the archive bit), no
extra fields (Python writes none: no build time, no uid), and no
compression, whose bytes would depend on the zlib at hand.

A non-ASCII name (使用说明.txt) is stored as UTF-8 with the UTF-8 flag,
which 7-Zip, Info-ZIP unzip and Python's zipfile read. Windows 7's own zip
folder ignores the flag and shows that one name garbled (not its contents). The name in GBK without the flag, plus an
Info-ZIP Unicode Path field (0x7075), would suit Windows 7, but Python's
zipfile (3.11) ignores that field and lists the name garbled as code page 437.
"""
import argparse
import hashlib
import os
import shutil
import time
import zipfile

REGULAR_FILE_0644 = 0o100644 << 16
DOS_ARCHIVE = 0x20
UNIX = 3  # "made by" system: the high 16 bits of the attributes are a mode


def notepad_text(path):
    """A UTF-8 text as GBK with CRLF line ends; fails on a character GBK lacks."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("gbk")


def zip_entry(name, epoch):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(epoch)[:6])
    info.create_system = UNIX
    info.external_attr = REGULAR_FILE_0644 | DOS_ARCHIVE
    return info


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
    with zipfile.ZipFile(zip_path, "w") as archive:
        for name, data in entries:
            archive.writestr(zip_entry(name, args.epoch), data)
    for program in args.program:
        shutil.copyfile(program, os.path.join(args.out, os.path.basename(program)))

    with open(os.path.join(args.out, "SHA256SUMS"), "w", encoding="utf-8", newline="\n") as sums:
        for path in [zip_path] + args.program:
            with open(path, "rb") as f:
                sums.write(f"{hashlib.sha256(f.read()).hexdigest()}  {os.path.basename(path)}\n")


if __name__ == "__main__":
    main()
