#!/usr/bin/env python3
"""Runs tests again and again on few cores beside busy processes pinned
there, as a test added or changed must pass before it lands: each test
ROUNDS times in a row (stopping at its first failure), the tests in random
order, every process of theirs on the chosen cores.

tests/load-run.py BUILD_DIR REGEX...       the CTest tests whose names match
tests/load-run.py BUILD_DIR --changed [BASE]
                                          the cases a change touches since
                                          BASE (default: where it left
                                          main): those whose bodies it
                                          alters, or every case of a test
                                          source it alters elsewhere (a
                                          helper, a fixture) or adds
  --rounds N    runs of each test (20)
  --cpus LIST   the cores, as taskset takes them (default: the last two)
  --busy N      busy loops pinned on them (default: one per core)
  --jobs N      tests side by side (1)
  --label RE, --exclude-label RE
                only the tests with (without) a label that matches; with
                no REGEX and no --changed, every test with such a label
  --list        says what would run, and runs nothing

A case that is a CTest test of its own (the system tests) runs through
ctest --repeat until-fail:N --schedule-random; a case of a program that
CTest runs in shards runs in that program, --gtest_repeat=N
--gtest_shuffle, with the shard's command and environment. Whatever a
test starts inherits the cores. The output goes to BUILD_DIR/load-run.log;
the status is 0 when every run passed.
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# A case of GoogleTest: TEST(Suite, Case), TEST_F, TEST_P (whose cases run
# under an instantiation's prefix: matched by suite and case).
CASE = re.compile(r"^\s*TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
# The busy loops end by themselves after this long, should this script be
# killed before it ends them.
BUSY_CAP_SECONDS = 6 * 3600


def online_cpus():
    return sorted(os.sched_getaffinity(0))


def ctest_tests(build):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                           stdout=subprocess.PIPE, universal_newlines=True).stdout
    tests = []
    for test in json.loads(shown)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = props.get("ENVIRONMENT", [])
        tests.append({
            "name": test["name"],
            "command": test.get("command", []),
            "env": env,
            "cwd": props.get("WORKING_DIRECTORY", build),
            "sharded": any(e.startswith("GTEST_TOTAL_SHARDS=") for e in env),
            "labels": props.get("LABELS", []),
        })
    return tests


def case_spans(text):
    """Each case of a test source with the lines of its body (1-based,
    first and last), its braces matched from the TEST line on."""
    spans = []
    for m in CASE.finditer(text):
        first = text.count("\n", 0, m.start()) + 1
        depth, end = 0, len(text)
        opened = text.find("{", m.end())
        for i in range(opened, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    end = i
                    break
        spans.append(("%s.%s" % m.groups(), first, text.count("\n", 0, end) + 1))
    return spans


def changed_lines(base, name):
    """The lines of the file as it is now that the change since base
    made or altered; None for a file new since then."""
    diff = subprocess.run(["git", "-C", ROOT, "diff", "-U0", base, "--", name], check=True,
                          stdout=subprocess.PIPE, universal_newlines=True).stdout
    if not diff or "\nnew file mode" in diff:
        return None
    lines = set()
    for m in re.finditer(r"^@@ -\S+ \+(\d+)(?:,(\d+))? @@", diff, re.M):
        start, count = int(m.group(1)), int(m.group(2) if m.group(2) is not None else 1)
        # A hunk that only takes lines away touches the line after them.
        lines.update(range(start, start + count) if count else [start])
    return lines


def changed_cases(base):
    """The cases whose bodies the change since base touches; every case of a
    test source where it touches something outside them (a helper, the
    fixture) or that is new."""
    if base is None:
        base = subprocess.run(["git", "-C", ROOT, "merge-base", "HEAD", "main"], check=True,
                              stdout=subprocess.PIPE, universal_newlines=True).stdout.strip()
    names = subprocess.run(["git", "-C", ROOT, "diff", "--name-only", base, "--", "*_test.cpp"], check=True,
                           stdout=subprocess.PIPE, universal_newlines=True).stdout.split()
    untracked = subprocess.run(["git", "-C", ROOT, "ls-files", "--others", "--exclude-standard", "--", "*_test.cpp"],
                               check=True, stdout=subprocess.PIPE, universal_newlines=True).stdout.split()
    cases = []
    for name in sorted(set(names + untracked)):
        path = os.path.join(ROOT, name)
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            spans = case_spans(f.read())
        lines = None if name in untracked else changed_lines(base, name)
        inside = set()
        for case, first, last in spans:
            if lines is None or any(first <= line <= last for line in lines):
                inside.add(case)
        outside = lines is not None and any(not any(first <= line <= last for _, first, last in spans)
                                            for line in lines)
        cases += [case for case, _, _ in spans if outside or case in inside]
    return cases


def shard_free(test):
    """The environment of a shard's program, without the sharding."""
    env = dict(os.environ)
    for entry in test["env"]:
        key, _, value = entry.partition("=")
        if not key.startswith("GTEST_") or "SHARD" not in key:
            env[key] = value
    return env


def program_cases(test):
    listed = subprocess.run(test["command"] + ["--gtest_list_tests"], cwd=test["cwd"], env=shard_free(test),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True).stdout
    cases, suite = set(), None
    for line in listed.splitlines():
        if not line.startswith(" ") and line.strip():
            suite = line.split()[0].rstrip(".")
        elif suite and line.strip():
            cases.add("%s.%s" % (suite, line.split()[0]))
    return cases


def matches_case(listed, case):
    """A listed case is the case, also under a parameterized prefix or
    with a parameter's suffix."""
    suite, name = case.split(".", 1)
    listed_suite, listed_name = listed.split(".", 1)
    return (listed_suite == suite or listed_suite.endswith("/" + suite)) and \
        (listed_name == name or listed_name.startswith(name + "/"))


def select(tests, regexes, cases):
    """The CTest tests to run through ctest, and the programs (a shard test
    of each) with the cases to run in them."""
    alone, programs = [], {}
    for test in tests:
        if any(re.search(r, test["name"]) for r in regexes):
            alone.append(test["name"])
    sharded = {}
    for test in tests:
        if test["sharded"]:
            sharded.setdefault(test["command"][-1], test)
    for case in cases:
        # A case's own CTest test is named <program>.<Suite>.<Case>.
        own = [t["name"] for t in tests
               if not t["sharded"] and t["name"].count(".") >= 2 and matches_case(t["name"].split(".", 1)[1], case)]
        if own:
            alone += own
            continue
        for program, test in sorted(sharded.items()):
            listed = test.setdefault("cases", program_cases(test))
            found = sorted(c for c in listed if matches_case(c, case))
            if found:
                programs.setdefault(program, (test, set()))[1].update(found)
                break
        else:
            print("load-run: %s is in no test of the build" % case)
    return sorted(set(alone)), programs


def run(argv, **kwargs):
    """Runs a command in a process group of its own, which goes whole when
    this script is stopped. It stays in this session: the scheduler shares
    the cores among a session's processes one by one, and among sessions
    as wholes, so that tests in a session of their own would have half the
    cores whatever the busy loops beside them."""
    child = subprocess.Popen(argv, preexec_fn=os.setpgrp, **kwargs)
    try:
        return child.wait()
    except BaseException:
        os.killpg(child.pid, signal.SIGTERM)
        child.wait()
        raise


def start_busy(cpus, count):
    return [subprocess.Popen(["taskset", "-c", cpus, "timeout", str(BUSY_CAP_SECONDS), "sh", "-c",
                              "while :; do :; done"]) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("regex", nargs="*")
    parser.add_argument("--changed", nargs="?", const=True, default=None, metavar="BASE")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--cpus", default=None)
    parser.add_argument("--busy", type=int, default=None)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--label", default=None)
    parser.add_argument("--exclude-label", default=None)
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    cpus = args.cpus or ",".join(str(c) for c in online_cpus()[-2:])
    busy = len(expand(cpus)) if args.busy is None else args.busy
    cases = []
    if args.changed is not None:
        cases = changed_cases(None if args.changed is True else args.changed)
    regexes = args.regex or ([] if args.label is None or args.changed is not None else ["."])
    if not regexes and not cases:
        print("load-run: nothing to run (no test named, none changed)")
        return 0 if args.changed is not None else 2
    tests = [t for t in ctest_tests(build)
             if (args.label is None or any(re.search(args.label, l) for l in t["labels"]))
             and (args.exclude_label is None or not any(re.search(args.exclude_label, l) for l in t["labels"]))]
    alone, programs = select(tests, regexes, cases)
    for name in alone:
        print("ctest   %s" % name)
    for program, (_, found) in sorted(programs.items()):
        print("program %s: %s" % (os.path.basename(program), ":".join(sorted(found))))
    if args.list or (not alone and not programs):
        return 0 if alone or programs or args.list else 1

    log_path = os.path.join(build, "load-run.log")
    print("load-run: each test %d times on cores %s beside %d busy loops; output in %s"
          % (args.rounds, cpus, busy, log_path))
    busy_loops = start_busy(cpus, busy)
    failed = []
    started = time.time()
    try:
        with open(log_path, "w") as log:
            if alone:
                regex = "^(%s)$" % "|".join(re.escape(n) for n in alone)
                status = run(["taskset", "-c", cpus, "ctest", "--test-dir", build, "-R", regex,
                              "--repeat", "until-fail:%d" % args.rounds, "--schedule-random",
                              "-j", str(args.jobs), "--output-on-failure"],
                             stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
                if status != 0:
                    failed.append("ctest")
            for program, (test, found) in sorted(programs.items()):
                log.write("\n=== %s\n" % program)
                log.flush()
                status = run(["taskset", "-c", cpus] + test["command"] +
                             ["--gtest_filter=" + ":".join(sorted(found)),
                              "--gtest_repeat=%d" % args.rounds, "--gtest_shuffle"],
                             cwd=test["cwd"], env=shard_free(test), stdout=log,
                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
                if status != 0:
                    failed.append(os.path.basename(program))
    finally:
        # timeout passes the end on to its loop.
        for loop in busy_loops:
            loop.terminate()
            loop.wait()
    took = int(time.time() - started)
    if failed:
        with open(log_path) as log:
            for line in log:
                if re.search(r"\*\*\*Failed|\(Failed\)|Timeout|^\[  FAILED  \]|: Failure$|Randomizing tests' orders",
                             line):
                    sys.stdout.write(line)
        print("load-run: failed (%s) in %d s; the whole output is in %s" % (", ".join(failed), took, log_path))
        return 1
    print("load-run: every run passed in %d s" % took)
    return 0


def expand(cpus):
    """The cores of a taskset list ("6-7", "0,2,4-5")."""
    cores = set()
    for part in cpus.split(","):
        first, _, last = part.partition("-")
        cores.update(range(int(first), int(last or first) + 1))
    return sorted(cores)


def stopped(signum, frame):
    raise KeyboardInterrupt


if __name__ == "__main__":
    # A stop ends the tests and the busy loops with the script.
    signal.signal(signal.SIGTERM, stopped)
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
