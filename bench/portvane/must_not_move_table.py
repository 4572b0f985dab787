#!/usr/bin/env python3
"""The table of must_not_move.sh, which runs the steps and calls this.

    must_not_move_table.py OUT SMOKE SIDE...

OUT holds the steps' files, <step>.<side index>.<round>.* (drag and slots:
the benchmarks' JSON and output; buttons: the test's output and exit
status; idle: four_scalers.sh's output) and "load", the load averages read
during the run. SMOKE is 1 in a smoke run (nothing judged). SIDE: the
builds, the measured one first. Prints one row per figure and a column per
side, the ratios of the first side's figures to the second's, then each
side's most frequent lines of the 60/s drags and the benchmarks' errors.
Exits non-zero when a case did not run or gave an error.
"""
import json, os, re, statistics, sys

out, smoke, sides = sys.argv[1], sys.argv[2] == "1", sys.argv[3:]

def files(step, side, suffix):
    """The step's files of a side, by round: <step>.<side>.<round><suffix>."""
    names = [f for f in os.listdir(out) if f.startswith("%s.%d." % (step, side)) and f.endswith(suffix)]
    names.sort(key=lambda f: int(f[len("%s.%d." % (step, side)):-len(suffix)]))
    return [os.path.join(out, f) for f in names]

def round_of(path, suffix):
    return int(os.path.basename(path)[:-len(suffix)].rsplit(".", 1)[1])

def runs(step, side):
    """Per round: (round, {benchmark name prefix: record})."""
    rounds = []
    for path in files(step, side, ".json"):
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        rounds.append((round_of(path, ".json"),
                       {b["name"].split("/iterations")[0]: b for b in data.get("benchmarks", [])}))
    return rounds

def by_round(step, side, case, counter):
    """{round: value} of a counter."""
    got = {}
    for number, r in runs(step, side):
        b = r.get(case)
        if b and not b.get("error_occurred") and counter in b:
            got[number] = b[counter]
    return got

def values(step, side, case, counter):
    return list(by_round(step, side, case, counter).values())

def errors(step, side):
    return sorted({"%s: %s" % (n, b.get("error_message", "")) for _, r in runs(step, side) for n, b in r.items()
                   if b.get("error_occurred")})

def show(vals, fmt):
    if not vals:
        return "-"
    m = statistics.median(vals)
    if len(vals) == 1:
        return fmt % m
    return "%s (%s-%s)" % (fmt % m, fmt % min(vals), fmt % max(vals))

rows = []  # (figure, bound, [cell per side])
failed = False
# Figures a run should have given and did not.
missing = 0

def row(figure, bound, per_side, judge=None, fmt="%.0f"):
    global missing
    cells = []
    for side in range(len(sides)):
        vals = per_side(side)
        missing += 0 if vals or smoke else 1
        bad = bool(vals) and judge is not None and not smoke and not all(judge(v) for v in vals)
        cells.append(show(vals, fmt) + (" !" if bad else ""))
    rows.append((figure, bound, cells))

DRAGS = [("Drag/0", "CfgInX dragged 30/s for 3 s"), ("Drag/1", "CfgInX, 600 sets at 60/s"),
         ("Drag/3", "GenHDelay dragged 30/s for 3 s"), ("Drag/5", "CfgInMode toggled 11 times at 20/s")]
for case, name in DRAGS:
    row("lag, " + name + " (ms)", "<= 300", lambda s, c=case: values("drag", s, c, "lag_ms"), lambda v: v <= 300)
for case, name in DRAGS:
    row("block writes after the last set, " + name, "<= 2",
        lambda s, c=case: values("drag", s, c, "writes_after"), lambda v: v <= 2)
for case, name in DRAGS:
    row("converter ends with the last value, " + name, "1",
        lambda s, c=case: values("drag", s, c, "converter_ok"), lambda v: v == 1)
# "As before" between two builds: the ratio of the first side's figure to
# the second's in each round, judged on their median once there are enough
# rounds to judge.
RATIO_BOUND = 1.10
RATIO_ROUNDS = 3
unjudged = False

def ratio_row(figure, first, second):
    """first, second: {round: value}."""
    global unjudged
    ratios = [first[r] / second[r] for r in sorted(set(first) & set(second)) if second[r] > 0]
    if len(sides) != 2 or not ratios:
        return
    cell = show(ratios, "%.2f")
    if len(ratios) < RATIO_ROUNDS:
        cell += " ?"
        unjudged = True
    elif statistics.median(ratios) > RATIO_BOUND and not smoke:
        cell += " !"
    rows.append(("  first / second, " + figure, "<= %.2f" % RATIO_BOUND, [cell, ""]))

for case, name in DRAGS:
    row("Portvane's CPU per acknowledged set, " + name + " (us)", "as before",
        lambda s, c=case: values("drag", s, c, "cpu_us_per_set"))
    ratio_row("CPU per set, " + name, by_round("drag", 0, case, "cpu_us_per_set"),
              by_round("drag", 1, case, "cpu_us_per_set"))
MODELS = [("Drag/1", "Hestra"), ("Drag/7", "Mardex"), ("Drag/8", "Pendro"), ("Drag/9", "Quastel")]
for case, model in MODELS:
    row("journal lines a minute, %s CfgInX at 60 sets/s" % model, "",
        lambda s, c=case: values("drag", s, c, "log_lines_per_min"))
for case, model in MODELS:
    row("  lines for its 600 sets and the reread, %s" % model, "",
        lambda s, c=case: values("drag", s, c, "log_lines"))

def buttons(side):
    got = []
    for path in files("buttons", side, ".status"):
        with open(path) as f:
            status = int(f.read().strip() or 1)
        with open(path[:-len(".status")] + ".log", errors="replace") as f:
            log = f.read()
        changed = [int(n) for n in re.findall(r"the region changed (\d+) times of 10", log)]
        # -1: the test failed before it could count.
        got.append(30 if status == 0 else 30 - sum(10 - n for n in changed) if changed else -1)
    return got
row("region-button presses carried out (of 30; -1: the test failed)", "30", buttons, lambda v: v == 30)

def idle_by_round(side):
    got = {}
    for path in files("idle", side, ".log"):
        with open(path, errors="replace") as f:
            m = re.search(r"\(([\d.]+)% by the run time", f.read())
        if m:
            got[round_of(path, ".log")] = float(m.group(1))
    return got
row("Portvane idle with four polling scalers (% of one core)", "< 1, as before",
    lambda s: list(idle_by_round(s).values()), lambda v: v < 1, "%.3f")
ratio_row("idle CPU", idle_by_round(0), idle_by_round(1))

row("passing fault (one status read unanswered): back after (s)", "<= 4",
    lambda s: values("slots", s, "PassingFault/1", "out_s"), lambda v: v <= 4, "%.2f")
for case, name in [("Restart/9", "kill -9"), ("Restart/15", "SIGTERM")]:
    row("after %s and a start: config 1 answers another value after the announcement (ms)" % name, "0",
        lambda s, c=case: values("slots", s, c, "wrong_ms"), lambda v: v == 0)
    row("  its first read at the announcement", "777",
        lambda s, c=case: values("slots", s, c, "first_read"), lambda v: v == 777)
    row("  a client's first set taken before the converter's values", "0",
        lambda s, c=case: values("slots", s, c, "set_early"), lambda v: v == 0)
for case, name in [("PlugToSlot/1", "one converter"), ("PlugToSlot/4", "four converters")]:
    row("plugged in, %s: until config 0 announces the last slot (ms)" % name, "as before",
        lambda s, c=case: values("slots", s, c, "slot_ms"))
row("a Hestra behind a converter answering garbage: from the start until its slot (ms; -1: not in 20 s)",
    "<= 2000", lambda s: values("slots", s, "BrokenBesideGood", "taken_ms"), lambda v: 0 <= v <= 2000)
row("a cut description file: slot announcements while the converter waits for it", "0",
    lambda s: values("slots", s, "DescriptionWait", "blinks"), lambda v: v == 0)
row("  from the file put back until its slot (ms)", "as before",
    lambda s: values("slots", s, "DescriptionWait", "repaired_ms"))
row("converter swapped: the old one's value shown after the announcement (ms)", "0",
    lambda s: values("slots", s, "Swap", "old_ms"), lambda v: v == 0)
for case, name in [("OrderlyStop/0", "idle"), ("OrderlyStop/40", "after 40 sets")]:
    row("SIGTERM with two converters, %s: signal to exit (ms)" % name, "",
        lambda s, c=case: values("slots", s, c, "stop_ms"))
    row("  config 0's device count after it", "0",
        lambda s, c=case: values("slots", s, c, "count_after"), lambda v: v == 0)
    if case == "OrderlyStop/40":
        row("  the last value set kept on the converter", "1",
            lambda s, c=case: values("slots", s, c, "last_kept"), lambda v: v == 1)

heads = ["figure", "bound"] + ["first" if i == 0 else "second" for i in range(len(sides))]
if len(sides) == 1:
    heads[2] = "measured"
width = [max(len(heads[i]), *(len(([r[0], r[1]] + r[2])[i]) for r in rows)) for i in range(len(heads))]
print()
print(" | ".join(h.ljust(w) for h, w in zip(heads, width)))
print("-+-".join("-" * w for w in width))
for r in rows:
    print(" | ".join(c.ljust(w) for c, w in zip([r[0], r[1]] + r[2], width)))
print("(! out of bounds; - not measured; first / second: the rounds' ratios of the first build's figure to the"
      " second's, median (range), judged on the median)")
if unjudged:
    print("? fewer than %d rounds: a ratio is shown, not judged; \"as before\" needs ROUNDS=%d or more"
          % (RATIO_ROUNDS, RATIO_ROUNDS))

with open(os.path.join(out, "load")) as f:
    loads = [float(x) for x in f.read().split()]
if loads:
    print("load average (1 min) during the run: %.1f to %.1f, on %d cores" % (min(loads), max(loads), os.cpu_count()))

for side in range(len(sides)):
    print()
    print("%s: the most frequent lines of the 60/s drags (digits as #)" % sides[side])
    for path in files("drag", side, ".log")[-1:]:
        with open(path, errors="replace") as f:
            text = f.read()
        for case, model in MODELS:
            part = re.search(r"^%s CfgInX 600 sets at 60/s: lines by kind\n((?:  .*\n)*)" % model
                             if model != "Hestra" else r"^CfgInX 600 sets at 60/s: lines by kind\n((?:  .*\n)*)",
                             text, re.M)
            print("  %s:" % model)
            for line in (part.group(1).splitlines() if part else ["  -"]) or ["  (none)"]:
                print("  " + line[:110])
    for step in ("drag", "slots"):
        for e in errors(step, side):
            print("  error, %s: %s" % (step, e.strip()))
            failed = True
sys.exit(1 if failed or missing else 0)
