#!/usr/bin/env python3
"""Compiles every source of the tests on its own, as a tree without the
unity build has it (its compile_commands.json), front end only
(-fsyntax-only): a file that uses what only a neighbour in a unity chunk
brings in fails here. Run by ./test.sh's fuzz stage on its tree (each file
on its own, configured with the tests; tests/stages/tree.sh builds what
the sources include that is generated, Qt's moc output).

tests/stages/alone.py TREE [JOBS]

The sources are those under a folder named tests, and the tests'
toolkit; each fault is the compiler's own message. Status 0 when every
one compiles.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def is_test_source(path, tree):
    path = os.path.abspath(path)
    if path.startswith(os.path.abspath(tree) + os.sep):
        return False
    return os.sep + "tests" + os.sep in path


def front_end_only(command):
    """The compile command with its object output taken away and the front
    end alone asked for."""
    words = shlex.split(command)
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
            continue
        if word == "-o":
            skip = True
            continue
        if word in ("-c", "-MD") or word.startswith("-MF") or word.startswith("-MT"):
            continue
        if word in ("-MF", "-MT"):
            skip = True
            continue
        kept.append(word)
    # A compiler launcher (ccache) is left out: nothing is cached here.
    if os.path.basename(kept[0]) == "ccache":
        kept = kept[1:]
    return kept + ["-fsyntax-only"]


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().split("\n\n")[1])
        return 2
    tree = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else os.cpu_count() or 2
    with open(os.path.join(tree, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if is_test_source(e["file"], tree)]
    # A file built into every test program (the case's bound) compiles on
    # its own once.
    unique = {}
    for e in entries:
        unique.setdefault(os.path.abspath(os.path.join(e["directory"], e["file"])), e)
    entries = list(unique.values())
    if not entries:
        print("alone: no test source in %s (configured without the tests?)" % tree)
        return 1

    def compile_alone(entry):
        argv = front_end_only(entry["command"]) if "command" in entry else entry["arguments"] + ["-fsyntax-only"]
        done = subprocess.run(argv, cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True)
        return entry["file"], done.returncode, done.stdout

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, status, said in pool.map(compile_alone, entries):
            if status != 0:
                failed.append(path)
                sys.stdout.write(said)
    for path in failed:
        print("alone: %s does not compile on its own" % os.path.relpath(path))
    print("alone: %d of %d test sources compile on their own" % (len(entries) - len(failed), len(entries)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
