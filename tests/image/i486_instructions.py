#!/usr/bin/env python3
"""Fails when an executable holds an instruction newer than the i486 outside
its .sse2 section, the one place for code that runs only behind a run-time
check of processor and system; with --no-guarded-section, anywhere at all.

usage: i486_instructions.py [--no-guarded-section] OBJDUMP EXE
"""
import argparse
import re
import subprocess
import sys

GUARDED_SECTION = ".sse2"

# Added after the i486: Pentium (cpuid, cmpxchg8b, rdtsc, rdmsr/wrmsr),
# Pentium Pro (cmov, fcmov, fcomi, ud2, the long nopl/nopw), and everything
# since (fences, prefetches, fxsave, the bit counts, movbe, crc32, ...).
NEWER_MNEMONIC = re.compile(
    r"^(cpuid|cmpxchg8b|cmpxchg16b|rdtscp?|rdpmc|rdmsr|wrmsr|cmov\w+|fcmov\w+|"
    r"fu?comip?|ud[012]|nop[lwq]|sys(enter|exit|call|ret)|[lms]fence|prefetch\w*|"
    r"clflush\w*|movnti|fxsave|fxrstor|xsave\w*|xrstor\w*|ldmxcsr|stmxcsr|emms|"
    r"popcnt|lzcnt|tzcnt|movbe|crc32\w*|rdrand|rdseed|endbr32|endbr64|bnd\w*)$")
# MMX, SSE and AVX instructions name their registers.
SIMD_REGISTER = re.compile(r"%(x|y|z)?mm\d+|%k[0-7]")


def main(objdump, exe, guarded_section):
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", exe], check=True,
                             capture_output=True, text=True).stdout
    section = None
    instructions = {}
    faults = []
    for line in listing.splitlines():
        heading = re.match(r"Disassembly of section (\S+):", line)
        if heading:
            section = heading.group(1)
            continue
        parts = line.split("\t")
        if section is None or len(parts) < 2 or not re.match(r"\s*[0-9a-f]+:$", parts[0]):
            continue
        text = parts[1].strip()
        # objdump writes prefixes first ("rep stos", "lock cmpxchg", "data16 ...").
        # Bytes it cannot decode ("(bad)") are data, such as the linker's
        # constructor list markers at the end of .text, not instructions.
        words = [w for w in text.split() if w not in ("rep", "repz", "repnz", "repe", "repne", "lock", "data16", "addr16", "cs", "ds", "ss", "es", "fs", "gs")]
        mnemonic = words[0] if words else ""
        instructions[section] = instructions.get(section, 0) + 1
        if section == guarded_section:
            continue
        if NEWER_MNEMONIC.match(mnemonic) or SIMD_REGISTER.search(text):
            faults.append(f"{section} {parts[0].strip()} {text}")

    if not instructions.get(".text"):
        sys.exit(f"{exe}: no code found in .text")
    for fault in faults:
        print("newer than the i486" + (" outside the guarded code:" if guarded_section else ":"), fault)
    print(", ".join(f"{count} instructions in {name}" for name, count in sorted(instructions.items())))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--no-guarded-section", action="store_true",
                        help=f"allow nothing newer in {GUARDED_SECTION} either")
    parser.add_argument("objdump")
    parser.add_argument("exe")
    args = parser.parse_args()
    main(args.objdump, args.exe, None if args.no_guarded_section else GUARDED_SECTION)
