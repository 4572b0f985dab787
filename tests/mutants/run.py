#!/usr/bin/env python3
"""Puts each single-line fault of faults.tsv into the tree, one at a time,
builds what its test needs in BUILD and runs the test, which must fail; the
line is put back whatever happens, and what was built is built again as it
stands. ./test.sh does not run it: run it by hand to check that each fault
is still caught.

    tests/mutants/run.py BUILD                 every fault
    tests/mutants/run.py BUILD 'probe|delivery'  the faults whose names match
    tests/mutants/run.py BUILD --clean ...     each test first without its
                                               fault, where it must pass
    tests/mutants/run.py BUILD --whole ...     the whole program of a fault's
                                               test rather than its cases (a
                                               tree before the test came)
    tests/mutants/run.py BUILD --list          the faults, and nothing run

Says for each fault whether its test caught it; exits 1 when one was not
caught, its line is no longer in its file, or it does not build.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TEST_TIMEOUT_S = 1200


class Fault:
    def __init__(self, fields):
        (self.name, self.file, self.line, self.faulty, self.target, self.how, self.which) = fields


def read_faults(path):
    faults = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            raw = raw.rstrip("\n")
            if not raw.strip() or raw.startswith("#"):
                continue
            fields = raw.split("\t")
            if len(fields) != 7 or fields[5] not in ("gtest", "ctest"):
                sys.exit("%s:%d: not a row of seven fields (how: gtest or ctest)" % (path, number))
            faults.append(Fault(fields))
    return faults


def build(build_dir, target):
    if not target:
        return True
    done = subprocess.run(["cmake", "--build", build_dir, "--target", target],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    if done.returncode != 0:
        print(done.stdout[-3000:])
    return done.returncode == 0


def passes(build_dir, fault, whole):
    """Whether the fault's test passes (its whole program's cases)."""
    if fault.how == "gtest":
        command = [os.path.join(build_dir, "bin", fault.target)]
        if not whole:
            command.append("--gtest_filter=" + fault.which)
    else:
        command = ["ctest", "--test-dir", build_dir, "-R", fault.which, "--output-on-failure"]
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                              timeout=TEST_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        return False
    if fault.how == "ctest" and "No tests were found" in done.stdout:
        sys.exit("%s: no CTest test matches %s" % (fault.name, fault.which))
    return done.returncode == 0


def with_fault(path, line, faulty):
    """The file's text with the line replaced, or None when the line is not
    there exactly once."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    if lines.count(line) != 1:
        return text, None
    lines[lines.index(line)] = faulty
    return text, "\n".join(lines)


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    build_dir, patterns = os.path.abspath(args[0]), args[1:]
    whole = "--whole" in argv
    faults = [f for f in read_faults(os.path.join(HERE, "faults.tsv"))
              if not patterns or any(re.search(p, f.name) for p in patterns)]
    if "--list" in argv:
        for f in faults:
            print("%s: %s (%s %s)" % (f.name, f.file, f.target or f.how, f.which))
        return 0
    wrong = 0
    for f in faults:
        path = os.path.join(ROOT, f.file)
        text, faulted = with_fault(path, f.line, f.faulty)
        if faulted is None:
            print("NOT THERE  %s: its line is not once in %s" % (f.name, f.file))
            wrong += 1
            continue
        if "--clean" in argv and not (build(build_dir, f.target) and passes(build_dir, f, whole)):
            print("FAILS      %s: its test fails without the fault" % f.name)
            wrong += 1
            continue
        try:
            with open(path, "w", encoding="utf-8") as out:
                out.write(faulted)
            if not build(build_dir, f.target):
                print("NO BUILD   %s" % f.name)
                wrong += 1
                continue
            caught = not passes(build_dir, f, whole)
        finally:
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        print("%s %s: %s" % ("caught    " if caught else "SURVIVED  ", f.name, f.which))
        wrong += 0 if caught else 1
    for target in sorted({f.target for f in faults if f.target}):
        build(build_dir, target)
    print("%d faults, %d not caught" % (len(faults), wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
