#!/usr/bin/env python3
"""Runs tests again and again on few cores beside busy processes pinned
there, as a test added or changed must pass before it lands: each case
ROUNDS times in a row, stopping at its first failure, with its test's
time-out, JOBS at a time in random order, every process of theirs on the
chosen cores. By default the load of ./test.sh on a two-core machine: two
tests at a time on two cores, beside a busy loop on each.

tests/load-run.py BUILD_DIR... REGEX...   the tests whose names match
tests/load-run.py BUILD_DIR... --changed [BASE]
                                          what a change since BASE
                                          (default: where it left main)
                                          can move
  BUILD_DIR...  build folders (each holds a CTestTestfile.cmake): the
                sanitized and the optimized trees are run together, each
                case in each
  --rounds N    runs of each case (20)
  --cpus LIST   the cores, as taskset takes them (default: the last two
                this process may use)
  --busy N      busy loops pinned on them (default: one per core)
  --jobs N      tests side by side (2)
  --label RE, --exclude-label RE
                only the tests with (without) a label that matches; with
                no REGEX and no --changed, every test with such a label
  --list        says what would run, and runs nothing

A test is a case: one a CTest test of its own (the system tests), or one
of a program CTest runs in shards, run alone in that program. A REGEX
matches a CTest test's name, a sharded program's case as
<program>.<Suite>.<Case>, and a shard's name (its cases). --changed takes
every case of a test source the change adds or alters outside its cases
(a fixture, a helper) and the cases whose bodies it alters; every test of
a test folder where it alters another file (a fixture's header, a script);
and where it alters the product (anything but the test folders, the
fuzz targets, the documents, the packaging, the benchmarks and the
scripts; tests/support, the toolkit every system test waits with,
included) every system test (labels sim, e2e) and every test of the test
folders beside what it alters. A case of a sharded program has its
shard's time-out.

The cases are written as a CTest file of their own (BUILD_DIR/load-run/,
the first BUILD_DIR's), run by ctest --repeat until-fail:ROUNDS
--schedule-random with the sanitizers' options of ./test.sh; whatever a
test starts inherits the cores. The output goes to the first
BUILD_DIR's load-run.log; the status is 0 when every run passed.
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import time

# A case of GoogleTest: TEST(Suite, Case), TEST_F, TEST_P (whose cases run
# under an instantiation's prefix: matched by suite and case).
CASE = re.compile(r"^\s*TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
# What a change alters without altering the product: a test folder's files,
# the fuzz targets', the documents, the packaging, the benchmarks, the
# scripts.
NOT_PRODUCT = re.compile(r"(^|/)(tests|fuzz)/|^(bench|debian|scripts|\.ci)/|\.(md|pod)$|^[^/]*\.sh$|^LICENSE$")
# The toolkit the system tests wait with counts as the product.
TOOLKIT = "tests/support/"
SYSTEM_LABELS = {"sim", "e2e"}
# ./test.sh's bound for a test without a time-out of its own.
DEFAULT_TIMEOUT = 300
# The sanitizers' options as ./test.sh gives them, unless given.
SANITIZERS = {
    "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
    "LSAN_OPTIONS": "suppressions=" + os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                                   "scripts", "lsan.supp"),
}
# The busy loops end by themselves after this long, should this script be
# killed before it ends them.
BUSY_CAP_SECONDS = 6 * 3600


def git(source, *args):
    return subprocess.run(["git", "-C", source] + list(args), check=True, stdout=subprocess.PIPE,
                          universal_newlines=True).stdout


def source_of(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    raise SystemExit("load-run: %s has no source folder in its CMakeCache.txt" % build)


def ctest_tests(build):
    """The build's CTest tests, each with its command, properties and the
    folder (relative to the build) that defines it."""
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                           stdout=subprocess.PIPE, universal_newlines=True).stdout
    tests = []
    for test in json.loads(shown)["tests"]:
        if not test.get("command"):
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = props.get("ENVIRONMENT", [])
        shards = [e.split("=", 1)[1] for e in env if e.startswith(("GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX="))]
        tests.append({
            "name": test["name"],
            "command": test["command"],
            "props": props,
            "labels": props.get("LABELS", []),
            "folder": os.path.relpath(props.get("WORKING_DIRECTORY", build), build),
            # (total, index) of a shard
            "shard": tuple(int(s) for s in shards) if len(shards) == 2 else None,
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


def changed_lines(source, base, name):
    """The lines of the file as it is now that the change since base
    made or altered; None for a file new since then."""
    diff = git(source, "diff", "-U0", base, "--", name)
    if not diff or "\nnew file mode" in diff:
        return None
    lines = set()
    for m in re.finditer(r"^@@ -\S+ \+(\d+)(?:,(\d+))? @@", diff, re.M):
        start, count = int(m.group(1)), int(m.group(2) if m.group(2) is not None else 1)
        # A hunk that only takes lines away touches the line after them.
        lines.update(range(start, start + count) if count else [start])
    return lines


def test_source_cases(source, base, name, new):
    """The cases of a test source whose bodies the change touches; every
    case where it touches something outside them (a helper, the fixture)
    or where the file is new."""
    with open(os.path.join(source, name), encoding="utf-8") as f:
        spans = case_spans(f.read())
    lines = None if new else changed_lines(source, base, name)
    if lines is None or any(not any(first <= line <= last for _, first, last in spans) for line in lines):
        return [case for case, _, _ in spans]
    return [case for case, first, last in spans if any(first <= line <= last for line in lines)]


def change(source, base):
    """What the change since base alters: the cases named in test sources,
    the folders of the other files of test folders it alters, and whether
    it alters the product, with the test folders beside what it alters
    there."""
    if base is None:
        base = git(source, "merge-base", "HEAD", "main").strip()
    changed = set(git(source, "diff", "--name-only", base).split())
    new = set(git(source, "ls-files", "--others", "--exclude-standard").split())
    cases, folders, product, beside = [], set(), False, set()
    for name in sorted(changed | new):
        if not os.path.exists(os.path.join(source, name)):
            continue
        if name.endswith("_test.cpp"):
            cases += test_source_cases(source, base, name, name in new)
        elif name.startswith(TOOLKIT) or not NOT_PRODUCT.search(name):
            product = True
            folder = os.path.dirname(name)
            while folder:
                beside.add(folder + "/tests")
                folder = os.path.dirname(folder)
        else:
            folders.add(os.path.dirname(name))
    return cases, folders, product, beside


def within(folder, roots):
    return any(folder == root or folder.startswith(root + "/") for root in roots)


def defining(folders, tests):
    """For each folder, the nearest one at or above it that defines tests
    (the replay tests' folder for one of its scripts); none above the top
    tests/ folder, whose files are tools."""
    defined = {test["folder"] for test in tests}
    found = set()
    for folder in folders:
        while folder not in ("", "tests") and folder not in defined:
            folder = os.path.dirname(folder)
        if folder in defined:
            found.add(folder)
    return found


def matches_case(listed, case):
    """A listed case is the case, also under a parameterized prefix or
    with a parameter's suffix."""
    suite, name = case.split(".", 1)
    listed_suite, listed_name = listed.split(".", 1)
    return (listed_suite == suite or listed_suite.endswith("/" + suite)) and \
        (listed_name == name or listed_name.startswith(name + "/"))


def shard_free(test):
    """The environment of a shard, without the sharding."""
    return [e for e in test["props"].get("ENVIRONMENT", []) if not (e.startswith("GTEST_") and "SHARD" in e)]


class Programs:
    """The cases of each sharded program, each program listed once."""

    def __init__(self):
        self.listed = {}

    def cases(self, test):
        program = tuple(test["command"])
        if program not in self.listed:
            env = dict(os.environ)
            env.update(e.split("=", 1) for e in shard_free(test))
            try:
                listed = subprocess.run(test["command"] + ["--gtest_list_tests"], check=True,
                                        cwd=test["props"].get("WORKING_DIRECTORY"), env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, universal_newlines=True).stdout
            except (OSError, subprocess.CalledProcessError) as e:
                print("load-run: %s lists no case (%s)" % (program_name(test), e))
                listed = ""
            cases, suite = [], None
            for line in listed.splitlines():
                if not line.startswith(" ") and line.strip():
                    suite = line.split()[0].rstrip(".")
                elif suite and line.strip():
                    cases.append("%s.%s" % (suite, line.split()[0]))
            # A disabled case runs in no shard.
            cases = [c for c in cases if not re.search(r"(^|[./])DISABLED_", c)]
            self.listed[program] = cases
        return self.listed[program]

    def shard_cases(self, test):
        """The cases of the shard: GoogleTest gives the i-th case of the
        list to shard i modulo their number."""
        total, index = test["shard"]
        return [c for i, c in enumerate(self.cases(test)) if i % total == index]


def program_name(test):
    return os.path.basename(test["name"].rsplit(".Shard", 1)[0])


def select(tests, regexes, changed):
    """The runs: (name, command, properties) for each case, by the names'
    REGEXes and by what the change alters (or None)."""
    programs = Programs()
    runs = {}

    def take_test(test):
        if test["shard"]:
            for case in programs.shard_cases(test):
                take_case(test, case)
        else:
            runs[test["name"]] = (test["command"], test["props"])

    def take_case(test, case):
        props = dict(test["props"])
        props["ENVIRONMENT"] = shard_free(test)
        runs["%s.%s" % (program_name(test), case)] = (test["command"] + ["--gtest_filter=" + case], props)

    for test in tests:
        if any(re.search(r, test["name"]) for r in regexes):
            take_test(test)
        elif test["shard"] and regexes:
            for case in programs.shard_cases(test):
                if any(re.search(r, "%s.%s" % (program_name(test), case)) for r in regexes):
                    take_case(test, case)
    if changed is not None:
        cases, folders, product, beside = changed
        folders = defining(folders, tests)
        for test in tests:
            if test["folder"] in folders or within(test["folder"], beside) or \
                    (product and SYSTEM_LABELS & set(test["labels"])):
                take_test(test)
            elif test["shard"] and cases:
                for listed in programs.shard_cases(test):
                    if any(matches_case(listed, case) for case in cases):
                        take_case(test, listed)
            elif test["name"].count(".") >= 2 and any(matches_case(test["name"].split(".", 1)[1], case)
                                                      for case in cases):
                take_test(test)
    return runs


def cmake_word(value):
    return "[==[%s]==]" % value


def write_tests(folder, runs):
    """The runs as a CTest file of their own: each with its test's
    command, environment, folder and time-out."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "CTestTestfile.cmake"), "w", encoding="utf-8") as f:
        for name, (command, props) in sorted(runs.items()):
            f.write("add_test(%s %s)\n" % (cmake_word(name), " ".join(cmake_word(w) for w in command)))
            props = dict(props)
            props.setdefault("TIMEOUT", DEFAULT_TIMEOUT)
            props.pop("COST", None)
            values = " ".join("%s %s" % (key, cmake_word(";".join(map(str, value)) if isinstance(value, list)
                                                         else value))
                              for key, value in sorted(props.items()) if value != [])
            f.write("set_tests_properties(%s PROPERTIES %s)\n" % (cmake_word(name), values))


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


def expand(cpus):
    """The cores of a taskset list ("6-7", "0,2,4-5")."""
    cores = set()
    for part in cpus.split(","):
        first, _, last = part.partition("-")
        cores.update(range(int(first), int(last or first) + 1))
    return sorted(cores)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("words", nargs="+", metavar="BUILD_DIR... REGEX...")
    parser.add_argument("--changed", nargs="?", const=True, default=None, metavar="BASE")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--cpus", default=None)
    parser.add_argument("--busy", type=int, default=None)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--label", default=None)
    parser.add_argument("--exclude-label", default=None)
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    # The leading words that are build folders; the others are REGEXes.
    args.builds = []
    while args.words and os.path.exists(os.path.join(args.words[0], "CTestTestfile.cmake")):
        args.builds.append(os.path.abspath(args.words.pop(0)))
    if not args.builds:
        parser.error("%s is no build folder (no CTestTestfile.cmake)" % args.words[0])
    args.regexes = args.words or ([] if args.label is None or args.changed is not None else ["."])
    return args


def main():
    args = arguments()
    cpus = args.cpus or ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[-2:])
    busy = len(expand(cpus)) if args.busy is None else args.busy
    if not args.regexes and args.changed is None:
        print("load-run: nothing to run (no test named, none changed)")
        return 2
    runs = {}
    changes = {}
    for build in args.builds:
        changed = None
        if args.changed is not None:
            source = source_of(build)
            if source not in changes:
                changes[source] = change(source, None if args.changed is True else args.changed)
            changed = changes[source]
        tests = [t for t in ctest_tests(build)
                 if (args.label is None or any(re.search(args.label, l) for l in t["labels"]))
                 and (args.exclude_label is None or not any(re.search(args.exclude_label, l) for l in t["labels"]))]
        tree = os.path.basename(build)
        for name, test in select(tests, args.regexes, changed).items():
            runs["%s/%s" % (tree, name)] = test
    for name in sorted(runs):
        print("case %s" % name)
    print("load-run: %d cases" % len(runs))
    if args.list or not runs:
        return 0 if runs or args.list or args.changed is not None else 1

    folder = os.path.join(args.builds[0], "load-run")
    write_tests(folder, runs)
    log_path = os.path.join(args.builds[0], "load-run.log")
    print("load-run: each case %d times in a row, %d at a time, on cores %s beside %d busy loops; output in %s"
          % (args.rounds, args.jobs, cpus, busy, log_path))
    sys.stdout.flush()
    for key, value in SANITIZERS.items():
        os.environ.setdefault(key, value)
    busy_loops = start_busy(cpus, busy)
    started = time.time()
    try:
        with open(log_path, "w") as log:
            status = run(["taskset", "-c", cpus, "ctest", "--test-dir", folder,
                          "--repeat", "until-fail:%d" % args.rounds, "--schedule-random",
                          "-j", str(args.jobs), "--output-on-failure"],
                         stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    finally:
        # timeout passes the end on to its loop.
        for loop in busy_loops:
            loop.terminate()
            loop.wait()
    took = int(time.time() - started)
    if status != 0:
        with open(log_path) as log:
            tail = log.read().split("The following tests FAILED:", 1)
        sys.stdout.write("The following tests FAILED:" + tail[1] if len(tail) == 2 else "")
        print("load-run: failed in %d s; the whole output is in %s" % (took, log_path))
        return 1
    print("load-run: every run passed in %d s" % took)
    return 0


def stopped(signum, frame):
    raise KeyboardInterrupt


if __name__ == "__main__":
    # A stop ends the tests and the busy loops with the script.
    signal.signal(signal.SIGTERM, stopped)
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
