#!/usr/bin/env python3
"""The programs (Velmora.exe, VelmoraRestore.exe) and the download package
are the same bytes when the same commit is built again: from a fresh clone,
in another folder, later.

  reproducible_build_test.py --source SOURCE_DIR --build BUILD_DIR

BUILD_DIR is the windows build already made from SOURCE_DIR (its dist/
folder). The test clones SOURCE_DIR's HEAD into a temporary folder, with
the work tree's uncommitted changes and new files carried over, so that
the clone holds what BUILD_DIR was built from (on a clean tree: the
commit), runs scripts/release.sh there twice (a stale file left in dist/
between the runs) and compares every file of the two dist/ folders, which
must hold exactly the zip, both programs and SHA256SUMS. Both builds must
also carry the source date: SOURCE_DATE_EPOCH if set, else the committer's
time of the last commit, as every program's PE time stamp and as every zip
entry's time. Then it makes a new commit in the clone, authored a week
before it was committed, leaves an older release's zip in the package
folder, and runs a plain `cmake --build` in the build folder configured
before the commit: the package folder must hold only the new package, and
programs and zip must carry the new commit's committer time.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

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


def check_dist(dist, epoch):
    """Problems with one dist/ folder, as text: the files it holds, which
    must be exactly one package, and the source date in them."""
    names = sorted(os.listdir(dist))
    zips = [name for name in names if re.fullmatch(r"Velmora-[0-9.]+-win32\.zip", name)]
    if len(zips) != 1 or names != sorted(zips + PROGRAMS + ["SHA256SUMS"]):
        return [f"{dist} holds {names}, not one zip, {', '.join(PROGRAMS)} and SHA256SUMS"]
    problems = []
    for program in PROGRAMS:
        stamp = pe_time_stamp(os.path.join(dist, program))
        if stamp != epoch:
            problems.append(f"{dist}/{program}: PE time stamp {stamp}, not the source date {epoch}")
    # A zip's DOS time counts seconds in steps of two.
    want = time.gmtime(epoch - epoch % 2)[:6]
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


def clone_work_tree(source, commit, clone):
    """A clone of the commit in `clone`, with the work tree's uncommitted
    changes to tracked files applied and its new files (not ignored)
    copied."""
    subprocess.run(["git", "clone", "--quiet", "--no-checkout", source, clone], check=True)
    subprocess.run(["git", "-C", clone, "checkout", "--quiet", "--detach", commit], check=True)
    changes = subprocess.run(["git", "-C", source, "diff", "--binary", "HEAD"], check=True,
                             capture_output=True).stdout
    if changes:
        subprocess.run(["git", "-C", clone, "apply", "--binary"], input=changes, check=True)
    new_files = git(source, "ls-files", "-z", "--others", "--exclude-standard").split("\0")
    for name in filter(None, new_files):
        os.makedirs(os.path.dirname(os.path.join(clone, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(clone, name), follow_symlinks=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()

    commit = git(args.source, "rev-parse", "HEAD")
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or git(args.source, "log", "-1", "--format=%ct"))
    first = os.path.join(args.build, "dist")

    problems = check_dist(first, epoch)
    if problems:
        print("the first build is not a package of this commit's source date (build it again):")
        print("\n".join(problems))
        return 1

    folder = tempfile.mkdtemp(prefix="velmora-rebuild-")
    try:
        clone = os.path.join(folder, "clone")
        clone_work_tree(args.source, commit, clone)
        quiet = {"stdout": subprocess.DEVNULL, "check": True, "cwd": clone}
        release = ["bash", os.path.join(clone, "scripts", "release.sh")]
        subprocess.run(release, **quiet)
        with open(os.path.join(clone, "dist", "stale-from-an-older-release.zip"), "w"):
            pass
        subprocess.run(release, **quiet)
        second = os.path.join(clone, "dist")

        problems = check_dist(second, epoch)
        names = sorted(os.listdir(first))
        if names != sorted(os.listdir(second)):
            problems.append(f"different files: {names} and {sorted(os.listdir(second))}")
        for name in names:
            difference = first_difference(os.path.join(first, name), os.path.join(second, name))
            if difference:
                problems.append(f"{name} differs: {difference}")
        if problems:
            print(f"a second build of {commit} in {clone} is not the same (is {args.build} up to date?):")
            print("\n".join(problems))
            return 1

        # A build folder configured before a new commit: a plain build must
        # take the new commit's time, without a configure asked for, and its
        # package folder must hold that package alone.
        environment = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        quiet["env"] = environment
        if "SOURCE_DATE_EPOCH" in os.environ:
            subprocess.run(["cmake", "--preset", "windows"], **quiet)
        later = epoch + 86400
        # Amended or rebased, a commit keeps its author's time: the
        # committer's is when it became what it is.
        authored = later - 7 * 86400
        subprocess.run(["git", "-c", "user.name=Velmora tests", "-c", "user.email=tests@velmora.invalid",
                        "commit", "--quiet", "--allow-empty", "-m", "A later commit"],
                       **dict(quiet, env=dict(environment, GIT_AUTHOR_DATE=f"@{authored} +0000",
                                              GIT_COMMITTER_DATE=f"@{later} +0000")))
        package_folder = os.path.join(clone, "build", "windows", "dist")
        with open(os.path.join(package_folder, "Velmora-1.0.0.0-win32.zip"), "w"):
            pass
        subprocess.run(["cmake", "--build", "--preset", "windows", "--target", "download_package", "-j2"], **quiet)
        problems = check_dist(package_folder, later)
        if problems:
            print("a build folder configured before the last commit makes another package:")
            print("\n".join(problems))
            return 1
        print(f"{commit}: {', '.join(names)} are the same bytes from a clone in another folder,"
              " and a new commit's committer time reaches a build configured before it")
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
