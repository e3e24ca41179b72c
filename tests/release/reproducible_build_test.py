#!/usr/bin/env python3
"""The programs (Velmora.exe, VelmoraRestore.exe) and the download package
are the same bytes when the same commit is built again: from a fresh clone,
in another folder, later.

  reproducible_build_test.py --source SOURCE_DIR --build BUILD_DIR

BUILD_DIR is the windows build already made from SOURCE_DIR (its dist/
folder). The test clones SOURCE_DIR's HEAD into a temporary folder, runs
scripts/release.sh there twice (a stale file left in dist/ between the
runs) and compares every file of the two dist/ folders, which must hold
exactly the zip, both programs and SHA256SUMS. Both builds must also carry
the source date: SOURCE_DATE_EPOCH if set, else the last commit's time, as
every program's PE time stamp and as every zip entry's time. Then it makes
a new commit in the clone and runs a plain `cmake --build` in the build
folder configured before it: programs and zip must carry the new commit's
time. Exits 77 (skipped) when tracked files differ from HEAD: such a build
is not the commit's.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

SKIPPED = 77
PROGRAMS = ["Velmora.exe", "VelmoraRestore.exe"]


def git(source, *args):
    return subprocess.run(["git", "-C", source, *args], check=True, capture_output=True,
                          text=True).stdout.strip()


def pe_time_stamp(path):
    with open(path, "rb") as f:
        image = f.read()
    (pe_offset,) = struct.unpack_from("<I", image, 0x3C)
    assert image[pe_offset:pe_offset + 4] == b"PE\0\0", f"{path} is not a PE image"
    (stamp,) = struct.unpack_from("<I", image, pe_offset + 8)
    return stamp


def check_source_date(dist, epoch):
    """Problems with the times in one dist/ folder, as text."""
    problems = []
    programs = sorted(name for name in os.listdir(dist) if name.endswith(".exe"))
    if programs != PROGRAMS:
        problems.append(f"{dist}: programs {programs}, not {PROGRAMS}")
    for program in programs:
        stamp = pe_time_stamp(os.path.join(dist, program))
        if stamp != epoch:
            problems.append(f"{dist}/{program}: PE time stamp {stamp}, not the source date {epoch}")
    # A zip's DOS time counts seconds in steps of two.
    want = time.gmtime(epoch - epoch % 2)[:6]
    zips = [name for name in os.listdir(dist) if name.endswith(".zip")]
    if len(zips) != 1:
        return problems + [f"{dist}: {len(zips)} zip files, not one"]
    with zipfile.ZipFile(os.path.join(dist, zips[0]), metadata_encoding="gbk") as archive:
        for info in archive.infolist():
            if info.date_time != want:
                problems.append(f"{zips[0]}: {info.filename} dated {info.date_time}, not {want}")
    return problems


def first_difference(a, b):
    with open(a, "rb") as f:
        x = f.read()
    with open(b, "rb") as f:
        y = f.read()
    if x == y:
        return None
    at = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
    return f"{len(x)} and {len(y)} bytes, first difference at offset {at:#x}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()

    if git(args.source, "status", "--porcelain", "--untracked-files=no"):
        print("skipped: tracked files differ from HEAD, so this build is not a commit's")
        return SKIPPED
    commit = git(args.source, "rev-parse", "HEAD")
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or git(args.source, "log", "-1", "--format=%ct"))
    first = os.path.join(args.build, "dist")

    problems = check_source_date(first, epoch)
    if problems:
        print("the first build is not of this commit's source date (build it again):")
        print("\n".join(problems))
        return 1

    folder = tempfile.mkdtemp(prefix="velmora-rebuild-")
    try:
        clone = os.path.join(folder, "clone")
        subprocess.run(["git", "clone", "--quiet", "--no-checkout", args.source, clone], check=True)
        subprocess.run(["git", "-C", clone, "checkout", "--quiet", "--detach", commit], check=True)
        quiet = {"stdout": subprocess.DEVNULL, "check": True, "cwd": clone}
        release = ["bash", os.path.join(clone, "scripts", "release.sh")]
        subprocess.run(release, **quiet)
        with open(os.path.join(clone, "dist", "stale-from-an-older-release.zip"), "w"):
            pass
        subprocess.run(release, **quiet)
        second = os.path.join(clone, "dist")

        problems = check_source_date(second, epoch)
        names = sorted(os.listdir(first))
        expected = sorted([f for f in names if f.endswith(".zip")] + PROGRAMS + ["SHA256SUMS"])
        if names != expected:
            problems.append(f"the first build's dist/ holds {names}, not {expected}")
        if names != sorted(os.listdir(second)):
            problems.append(f"different files: {names} and {sorted(os.listdir(second))}")
        for name in names:
            difference = first_difference(os.path.join(first, name), os.path.join(second, name))
            if difference:
                problems.append(f"{name} differs: {difference}")
        if problems:
            print(f"a second build of {commit} in {clone} is not the same:")
            print("\n".join(problems))
            return 1

        # A build folder configured before a new commit: a plain build must
        # take the new commit's time, without a configure asked for.
        environment = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        quiet["env"] = environment
        if "SOURCE_DATE_EPOCH" in os.environ:
            subprocess.run(["cmake", "--preset", "windows"], **quiet)
        later = epoch + 86400
        subprocess.run(["git", "-c", "user.name=Velmora tests", "-c", "user.email=tests@velmora.invalid",
                        "commit", "--quiet", "--allow-empty", "-m", "A later commit"],
                       **dict(quiet, env=dict(environment, GIT_AUTHOR_DATE=f"@{later} +0000",
                                              GIT_COMMITTER_DATE=f"@{later} +0000")))
        subprocess.run(["cmake", "--build", "--preset", "windows", "--target", "download_package", "-j2"], **quiet)
        problems = check_source_date(os.path.join(clone, "build", "windows", "dist"), later)
        if problems:
            print("a build folder configured before the last commit stamps another time:")
            print("\n".join(problems))
            return 1
        print(f"{commit}: {', '.join(names)} are the same bytes from a clone in another folder,"
              " and a new commit's time reaches a build configured before it")
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
