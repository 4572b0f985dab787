#!/usr/bin/env python3
"""tests/load-run.py on two fake build trees of one fake source repository,
whose test programs are one fake GoogleTest program: what a change selects
(a product change every system test, a test source's change its cases, a
fixture's change its folder's tests), each program listed once, each case
run alone its rounds in a row up to its first failure in each tree, with
its test's time-out, and by default two at a time beside a busy loop on
each of two cores. Each wait is bounded by the fake tests' own time-outs."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LOAD_RUN = os.path.join(os.path.dirname(HERE), "load-run.py")
# The fake tests' time-out, in seconds (a time-out case's own is shorter).
TIMEOUT = 60
HANG_TIMEOUT = 3

# name: (folder, label, shards (None: a CTest test per case), cases)
PROGRAMS = {
    "engine_tests": ("daemon/tests", "unit", 2, ["E.A", "E.B"]),
    "store_tests": ("paramlink/tests", "unit", 2, ["S.A", "S.B"]),
    "sim_tests": ("tests/recovery", "sim", 2, ["R.One", "R.Two", "R.Hang", "M.Left", "M.Right",
                                               "Rows/P.Three/0", "Rows/P.Three/1"]),
    "e2e_tests": ("tests/e2e", "e2e", None, ["A.One", "A.Two"]),
}

SOURCES = {
    "daemon/engine.cpp": "int engine = 1;\n",
    "daemon/tests/engine_test.cpp": "TEST(E, A) {\n}\n\nTEST(E, B) {\n}\n",
    "paramlink/tests/store_test.cpp": "TEST(S, A) {\n}\n\nTEST(S, B) {\n}\n",
    "tests/recovery/r_test.cpp": "TEST(R, One) {\n}\n\nTEST(R, Two) {\n}\n\nTEST_P(P, Three) {\n  int a;\n}\n",
    "tests/e2e/a_test.cpp": '#include "fixture.h"\nTEST(A, One) {\n}\n\nTEST(A, Two) {\n  int a;\n}\n',
    "tests/e2e/fixture.h": "struct Fixture {};\n",
    "README.md": "# fake\n",
}

# The fake program: lists its cases, or runs the one --gtest_filter names
# as behaviour.json in its folder says, each launch a line in launches/.
FAKE = textwrap.dedent('''\
    #!/usr/bin/env python3
    import json, os, sys, time
    work = os.path.dirname(os.path.abspath(__file__))
    program, tree = sys.argv[1], os.environ["TREE"]
    launches = os.path.join(work, "launches")
    cases = json.loads(os.environ["CASES"])
    if "--gtest_list_tests" in sys.argv:
        with open(os.path.join(launches, "list"), "a") as f:
            f.write("%s %s\\n" % (tree, program))
        for case in cases:
            suite, name = case.split(".")
            print("%s.\\n  %s" % (suite, name))
        sys.exit(0)
    filters = [a.split("=", 1)[1] for a in sys.argv if a.startswith("--gtest_filter=")]
    if len(filters) != 1 or filters[0] not in cases or "GTEST_TOTAL_SHARDS" in os.environ:
        print("not one case alone: %s" % sys.argv)
        sys.exit(3)
    case = filters[0]
    runs = os.path.join(launches, "%s.%s.%s" % (tree, program, case.replace("/", "_")))
    with open(runs, "a") as f:
        f.write("run\\n")
    with open(runs) as f:
        count = len(f.readlines())
    with open(os.path.join(work, "behaviour.json")) as f:
        kind, _, arg = json.load(f).get(case, "pass").partition(":")
    if kind == "fail-at" and count == int(arg):
        sys.exit(1)
    if kind == "hang":
        time.sleep(3600)
    if kind == "meet":
        with open(os.path.join(launches, "%s.%s.started" % (tree, case)), "w"):
            pass
        other = os.path.join(launches, "%s.%s.started" % (tree, arg))
        while not os.path.exists(other):
            time.sleep(0.05)
        # The busy loops of the load-run whose ctest runs this program
        # (each loop's parent a timeout that load-run started).
        def parent(pid):
            with open("/proc/%s/stat" % pid) as f:
                return int(f.read().rsplit(")", 1)[1].split()[1])
        load_run = parent(os.getppid())
        busy = []
        for p in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % p) as f:
                    command = f.read()
                started_by = parent(parent(p))
            except OSError:
                continue
            if command == "sh\\0-c\\0while :; do :; done\\0" and started_by == load_run:
                busy.append(sorted(os.sched_getaffinity(int(p))))
        with open(os.path.join(launches, "%s.%s.load" % (tree, case)), "w") as f:
            json.dump({"cores": sorted(os.sched_getaffinity(0)), "busy": busy}, f)
''')


def cmake_list(values):
    return "[==[%s]==]" % ";".join(values)


class LoadRunTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tovik-loadrun-")
        self.addCleanup(shutil.rmtree, self.work)
        self.source = os.path.join(self.work, "src")
        for name, text in SOURCES.items():
            self.write(name, text)
        self.git("init", "-q", "-b", "main")
        self.git("add", ".")
        self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "fake")
        self.git("checkout", "-q", "-b", "change")
        self.program = os.path.join(self.work, "fake_program.py")
        with open(self.program, "w") as f:
            f.write(FAKE)
        os.chmod(self.program, 0o755)
        os.mkdir(os.path.join(self.work, "launches"))
        self.behave({})
        self.builds = [self.fake_build(tree) for tree in ("b1", "b2")]

    def git(self, *args):
        subprocess.run(["git", "-C", self.source] + list(args), check=True)

    def write(self, name, text):
        path = os.path.join(self.source, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def behave(self, cases):
        with open(os.path.join(self.work, "behaviour.json"), "w") as f:
            json.dump(cases, f)

    def fake_build(self, tree):
        build = os.path.join(self.work, tree)
        os.mkdir(build)
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_HOME_DIRECTORY:INTERNAL=%s\n" % self.source)
        lines = []
        for program, (folder, label, shards, cases) in sorted(PROGRAMS.items()):
            folder = os.path.join(build, folder)
            os.makedirs(folder, exist_ok=True)
            env = ["TREE=%s" % tree, "CASES=%s" % json.dumps(cases)]
            tests = []
            if shards:
                for index in range(shards):
                    tests.append(("%s.Shard%dof%d" % (program, index + 1, shards), [],
                                  env + ["GTEST_TOTAL_SHARDS=%d" % shards, "GTEST_SHARD_INDEX=%d" % index]))
            else:
                tests += [("%s.%s" % (program, case), ["--gtest_filter=" + case], env) for case in cases]
            for name, args, test_env in tests:
                timeout = HANG_TIMEOUT if program == "sim_tests" and self.hang else TIMEOUT
                lines.append("add_test(%s %s %s %s)" % (name, self.program, program, " ".join(args)))
                lines.append("set_tests_properties(%s PROPERTIES ENVIRONMENT %s LABELS %s TIMEOUT %d "
                             "WORKING_DIRECTORY %s)" % (name, cmake_list(test_env), label, timeout, folder))
        with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return build

    hang = False

    def load_run(self, *args, builds=None):
        """load-run's status and output; bounded by the fake tests' time-out
        (a load-run that did not hold a case to it takes longer)."""
        child = subprocess.Popen([sys.executable, LOAD_RUN] + (builds or self.builds) + list(args),
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
        try:
            out = child.communicate(timeout=4 * TIMEOUT)[0]
        except subprocess.TimeoutExpired:
            # Stopped, it stops its tests.
            child.terminate()
            self.fail("load-run did not end: %s" % child.communicate()[0])
        return child.returncode, out

    def selected(self, *args):
        status, out = self.load_run("--list", *args, builds=self.builds[:1])
        self.assertEqual(status, 0, out)
        return sorted(line.split(" ", 1)[1] for line in out.splitlines() if line.startswith("case "))

    def runs(self, tree, program, case):
        path = os.path.join(self.work, "launches", "%s.%s.%s" % (tree, program, case.replace("/", "_")))
        if not os.path.exists(path):
            return 0
        with open(path) as f:
            return len(f.readlines())

    def commit_change(self, name, old, new):
        with open(os.path.join(self.source, name)) as f:
            text = f.read()
        self.assertIn(old, text)
        self.write(name, text.replace(old, new))
        self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qam", "change")

    def test_a_change_selects_what_it_can_move(self):
        sim = ["sim_tests." + case for case in PROGRAMS["sim_tests"][3]]
        e2e = ["e2e_tests.A.One", "e2e_tests.A.Two"]
        engine = ["engine_tests.E.A", "engine_tests.E.B"]
        rows = [
            # the product: every system test, and the unit tests beside it
            ("daemon/engine.cpp", "= 1", "= 2", sim + e2e + engine),
            # a case's body: that case, also of a sharded program, also
            # parameterized
            ("tests/e2e/a_test.cpp", "  int a;", "  int b;", ["e2e_tests.A.Two"]),
            ("tests/recovery/r_test.cpp", "  int a;", "  int b;",
             ["sim_tests.Rows/P.Three/0", "sim_tests.Rows/P.Three/1"]),
            # outside its cases: each case of the source
            ("tests/e2e/a_test.cpp", '#include "fixture.h"', "#include <fixture.h>", e2e),
            # a test folder's fixture: the tests of its folder
            ("tests/e2e/fixture.h", "{}", "{ int a; }", e2e),
            # a document: nothing
            ("README.md", "fake", "fake tree", []),
        ]
        for name, old, new, expected in rows:
            with self.subTest(name=name, change=new):
                self.git("checkout", "-q", "-B", "change", "main")
                self.commit_change(name, old, new)
                self.assertEqual(self.selected("--changed"), ["b1/" + name for name in sorted(expected)])

    def test_each_program_is_listed_once(self):
        self.commit_change("daemon/engine.cpp", "= 1", "= 2")
        self.selected("--changed")
        with open(os.path.join(self.work, "launches", "list")) as f:
            listed = sorted(f.read().splitlines())
        self.assertEqual(listed, ["b1 engine_tests", "b1 sim_tests"])

    def test_each_case_runs_alone_its_rounds_in_a_row_up_to_its_first_failure(self):
        self.behave({"R.Two": "fail-at:3"})
        status, out = self.load_run(r"sim_tests\.R\.(One|Two)$", r"e2e_tests\.A\.One", "--rounds", "5",
                                    "--busy", "0", "--cpus", self.cores())
        self.assertEqual(status, 1, out)
        self.assertIn("b1/sim_tests.R.Two", out)
        for tree in ("b1", "b2"):
            self.assertEqual(self.runs(tree, "sim_tests", "R.One"), 5)
            self.assertEqual(self.runs(tree, "sim_tests", "R.Two"), 3)
            self.assertEqual(self.runs(tree, "e2e_tests", "A.One"), 5)
            self.assertEqual(self.runs(tree, "sim_tests", "R.Hang"), 0)

    def test_a_case_of_a_sharded_program_has_its_tests_time_out(self):
        self.hang = True
        builds = [self.fake_build("b3")]
        self.behave({"R.Hang": "hang"})
        status, out = self.load_run(r"sim_tests\.R\.Hang", "--rounds", "3", "--busy", "0",
                                    "--cpus", self.cores(), builds=builds)
        self.assertEqual(status, 1, out)
        self.assertRegex(out, r"b3/sim_tests\.R\.Hang \(Timeout\)")
        self.assertEqual(self.runs("b3", "sim_tests", "R.Hang"), 1)

    def test_by_default_two_at_a_time_beside_a_busy_loop_on_each_of_two_cores(self):
        if len(os.sched_getaffinity(0)) < 2:
            self.skipTest("fewer than two cores")
        self.behave({"M.Left": "meet:M.Right", "M.Right": "meet:M.Left"})
        status, out = self.load_run(r"sim_tests\.M\.", "--rounds", "1", builds=self.builds[:1])
        self.assertEqual(status, 0, out)
        cores = sorted(os.sched_getaffinity(0))[-2:]
        for case in ("M.Left", "M.Right"):
            with open(os.path.join(self.work, "launches", "b1.%s.load" % case)) as f:
                load = json.load(f)
            self.assertEqual(load, {"cores": cores, "busy": [cores, cores]})

    def cores(self):
        return str(sorted(os.sched_getaffinity(0))[-1])


if __name__ == "__main__":
    unittest.main()
