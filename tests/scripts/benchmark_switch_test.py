#!/usr/bin/env python3
"""scripts/benchmark.sh's RESTORE_ONLY switch: with RESTORE_ONLY=1 it runs
the restore rule's benchmark and ends there, installing nothing and
building nothing for Wine; without it, it goes on to the rest, which
installs its tools and builds for Wine.

The script runs from a copy of itself, with stand-ins for the commands
that would install or build (cmake, dpkg-query, apt-get, sudo) and for
setup.sh: a real run builds for minutes and, in full, writes gigabytes.
The stand-ins write down how they were called; cmake's makes each program
it is asked to build as one that says it ran, and fails the Wine build, so
that the full run stops there.

  benchmark_switch_test.py --source SOURCE_DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

STAND_IN = """#!/usr/bin/env bash
echo "$(basename "$0") $*" >>"$STAND_IN_LOG"
"""
CMAKE = STAND_IN + """
if [ "$1" = --build ]; then
  folder=$2
  shift 2
  while [ $# -gt 0 ] && [ "$1" != --target ]; do shift; done
  [ $# -gt 0 ] && shift
  mkdir -p "$folder/bin"
  for target in "$@"; do
    printf '#!/bin/sh\\necho "%s ran"\\n' "$target" >"$folder/bin/$target"
    chmod +x "$folder/bin/$target"
  done
fi
for argument in "$@"; do
  [ "$argument" != windows ] || exit 1
done
exit 0
"""
COMMANDS = {"cmake": CMAKE, "dpkg-query": STAND_IN + "exit 1\n", "apt-get": STAND_IN, "sudo": STAND_IN}

# RESTORE_ONLY (None: unset), whether the run goes past the restore rule to
# the Wine build, and whether it installs tools.
CASES = [
    ("1", False, False),
    ("0", True, True),
    (None, True, True),
]


def check(source, base, restore_only, goes_on, installs):
    label = "RESTORE_ONLY unset" if restore_only is None else f"RESTORE_ONLY={restore_only}"
    root = os.path.join(base, label)
    stand_ins = os.path.join(root, "stand-ins")
    os.makedirs(os.path.join(root, "scripts"))
    os.makedirs(stand_ins)
    shutil.copy(os.path.join(source, "scripts", "benchmark.sh"), os.path.join(root, "scripts"))
    with open(os.path.join(root, "scripts", "setup.sh"), "w") as f:
        f.write("exit 0\n")
    for name, text in COMMANDS.items():
        with open(os.path.join(stand_ins, name), "w") as f:
            f.write(text)
        os.chmod(os.path.join(stand_ins, name), 0o755)
    log = os.path.join(root, "calls.log")
    environment = dict(os.environ, PATH=stand_ins + os.pathsep + os.environ["PATH"], STAND_IN_LOG=log)
    environment.pop("RESTORE_ONLY", None)
    if restore_only is not None:
        environment["RESTORE_ONLY"] = restore_only
    result = subprocess.run(["bash", os.path.join(root, "scripts", "benchmark.sh")], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=environment, timeout=60)
    output = result.stdout.decode("utf-8", "replace")
    with open(log) as f:
        calls = f.read().splitlines()

    problems = []
    if "restore_bench ran" not in output:
        problems.append("the restore rule's benchmark did not run")
    went_on = any(call.startswith("cmake") and "windows" in call.split() for call in calls)
    if went_on != goes_on:
        problems.append("it went on to the Wine build" if went_on else "it ended before the Wine build")
    if (result.returncode == 0) == goes_on:
        problems.append(f"exit code {result.returncode}")
    installed = [call for call in calls if call.startswith(("apt-get", "sudo"))]
    if bool(installed) != installs:
        problems.append(f"it installed {installed}" if installed else "it installed none of its tools")
    if problems:
        problems = [f"{label}: {p}" for p in problems]
        problems.append("the calls:\n" + "\n".join(calls) + "\nits output:\n" + output)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    base = tempfile.mkdtemp(prefix="velmora-benchmark-")
    try:
        problems = [p for case in CASES for p in check(args.source, base, *case)]
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
