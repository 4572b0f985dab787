#!/usr/bin/env python3
"""Checks the tree's documents, each fault named with its file and line:

- every relative link of a Markdown file (inline, or a reference
  definition) leads to a file or folder of the tree, and an anchor to a
  heading of the Markdown file it names;
- every link of a man page's POD (L<...>) to a section or to one of our
  pages leads to it, and a mention of one of our pages, B<name>(N), names
  it in its own section;
- every name of the API that the panel developer's pages quote in
  backticks is declared in the headers or the example they document.

- every entry of the DIAGNOSTICS of Portvane(8) and tovik-configstore(8)
  (an =item of line forms, C<...> each, and their level) says whether the
  line is routine or trouble.

And, given what they check:

- the texts of the lines a program's code writes (the forms of the
  daemon's loss and slot lines and the reasons they give, printed by the
  program portvane_line_texts; the store's, by configstore_line_texts)
  stand in its page's DIAGNOSTICS, and every such line the page quotes,
  in an example or in an entry's list of reasons, gives a reason the code
  has; the stop's deadlines SIGNALS gives and the refusal check's time
  the page gives are the code's;
- every line of a log of the program (as the journal takes it, "<N>" its
  level in front) is one of its page's DIAGNOSTICS' forms, at a level its
  entry names.

PAGE is the page's path in the tree (Portvane(8)'s when not given):

check_docs.py SOURCE_DIR [SKIPPED_DIR...]
check_docs.py --line-texts PROGRAM SOURCE_DIR [PAGE]
check_docs.py --lines-met LOG SOURCE_DIR [PAGE]
check_docs.py --self-test   (each kind of fault, in a tree made for it, is found)
"""
import os
import re
import subprocess
import sys
import tempfile

# Folders never walked: the repository, builds, the runs' logs.
SKIPPED_NAMES = {".git", ".run"}
SKIPPED_PREFIXES = ("build",)

# The panel developer's pages and where the names they quote are declared.
API_PAGES = ["paramlink/README.md", "examples/panelclient/README.md"]
API_SOURCES = ["paramlink/include", "descriptors/include", "config/include",
               "examples/panelclient/panelclient.cpp"]

faults = []


def fault(path, line, text):
    faults.append("%s:%d: %s" % (path, line, text))


def documents(root, skipped):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIPPED_NAMES
                         and not (folder == root and d.startswith(SKIPPED_PREFIXES))
                         and os.path.realpath(os.path.join(folder, d)) not in skipped)
        for name in sorted(files):
            if name.endswith(".md") or (name.endswith(".pod") and folder.endswith(os.path.join("dist", "man"))):
                yield os.path.join(folder, name)


def prose_lines(text):
    """(line number, line) of a Markdown text outside code blocks, with
    code spans blanked out."""
    fenced = False
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        blank = not line.strip()
        if line.startswith("    ") and (previous_blank or in_indented) and not line.lstrip().startswith(("-", "*", "|")):
            in_indented = True
            previous_blank = blank
            continue
        if not blank:
            in_indented = False
        previous_blank = blank
        yield number, re.sub(r"`[^`]*`", lambda m: " " * len(m.group(0)), line)


def slug(heading):
    """A heading's anchor as Markdown renderers make it."""
    text = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", r"\1", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        found = set()
        with open(path, encoding="utf-8") as f:
            for _, line in prose_lines(f.read()):
                m = re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", line)
                if m:
                    base = slug(m.group(1))
                    anchor, n = base, 0
                    while anchor in found:
                        n += 1
                        anchor = "%s-%d" % (base, n)
                    found.add(anchor)
        cache[path] = found
    return cache[path]


LINK = re.compile(r"\[[^\]]*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
DEFINITION = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$")


def check_target(path, number, target):
    if not target or re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("/"):
        return
    file_part, _, anchor = target.partition("#")
    where = path if not file_part else os.path.normpath(os.path.join(os.path.dirname(path), file_part))
    if not os.path.exists(where):
        fault(path, number, "link to %s: no such file" % target)
        return
    if anchor and where.endswith(".md") and anchor not in anchors(where):
        fault(path, number, "link to %s: no such heading" % target)


def check_markdown(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for number, line in prose_lines(text):
        for m in LINK.finditer(line):
            check_target(path, number, m.group(1))
        m = DEFINITION.match(line)
        if m:
            check_target(path, number, m.group(1))


def man_sections(root):
    """Our pages and their sections, from the install's list."""
    with open(os.path.join(root, "cmake", "TovikInstall.cmake"), encoding="utf-8") as f:
        m = re.search(r"set\(TOVIK_MAN_PAGES\s+([^)]*)\)", f.read())
    words = m.group(1).split() if m else []
    return dict(zip(words[0::2], words[1::2]))


def pod_headings(path):
    with open(path, encoding="utf-8") as f:
        return {m.group(1).strip() for m in re.finditer(r"^=head\d\s+(.*)$", f.read(), re.M)}


def check_pod(path, pages):
    man = os.path.dirname(path)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        # Verbatim paragraphs hold examples, not links.
        if line.startswith((" ", "\t")) and line.strip():
            continue
        for m in re.finditer(r"L<(?:[^|>]*\|)?([^>]+)>", line):
            target = m.group(1)
            if re.match(r"^[a-z]+:", target):
                continue
            page, _, section = target.partition("/")
            section = section.strip('"')
            name = re.sub(r"\(\d\)$", "", page)
            if page and name not in pages:
                continue
            where = path if not page else os.path.join(man, name + ".pod")
            if not os.path.exists(where):
                fault(path, number, "link to %s: no such page" % target)
            elif section and section not in pod_headings(where):
                fault(path, number, "link to %s: no such section" % target)
        for m in re.finditer(r"B<([\w.-]+)>\((\d)\)", line):
            name, section = m.groups()
            if name in pages and pages[name] != section:
                fault(path, number, "%s(%s): the page is %s(%s)" % (name, section, name, pages[name]))
            if name.startswith("tovik-") or name in ("Portvane", "knobctl"):
                if name not in pages:
                    fault(path, number, "%s(%s): no such page of ours" % (name, section))


def declared_names(root):
    words = set()
    for source in API_SOURCES:
        where = os.path.join(root, source)
        paths = [where] if os.path.isfile(where) else [
            os.path.join(folder, name) for folder, _, names in os.walk(where) for name in names]
        for p in paths:
            with open(p, encoding="utf-8") as f:
                words.update(re.findall(r"\w+", f.read()))
    return words


def check_api_names(root, page):
    path = os.path.join(root, page)
    declared = declared_names(root)
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
            if fenced or line.startswith("    "):
                continue
            for span in re.findall(r"`([^`]+)`", line):
                m = re.fullmatch(r"([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*)(?:\(\))?", span)
                if not m or span.startswith("eParamID_") or not re.search(r"[A-Z]", span):
                    continue
                for name in m.group(1).split("::"):
                    if name not in declared:
                        fault(path, number, "`%s`: %s is declared nowhere in %s" % (span, name, ", ".join(API_SOURCES)))


# A page's DIAGNOSTICS: each =item holds the forms of one kind of line
# (C<...> each, I<...> standing for what varies, "..." for the rest of a
# text) and, in parentheses, the levels it comes at.
PORTVANE_PAGE = os.path.join("dist", "man", "Portvane.pod")
STORE_PAGE = os.path.join("dist", "man", "tovik-configstore.pod")
DIAGNOSTICS_PAGES = [PORTVANE_PAGE, STORE_PAGE]
LEVELS = {"3": "error", "4": "warning", "6": "info", "7": "debug"}


def code_spans(text):
    """The contents of the C<...> codes of a POD text, nested codes kept."""
    spans = []
    at = 0
    while True:
        at = text.find("C<", at)
        if at < 0:
            return spans
        m = re.match(r"C(<+)\s", text[at:])
        if m and len(m.group(1)) > 1:
            close = " " + ">" * len(m.group(1))
            end = text.find(close, at + len(m.group(0)))
            if end < 0:
                return spans
            spans.append(text[at + len(m.group(0)):end].strip())
            at = end + len(close)
            continue
        depth, i = 1, at + 2
        while i < len(text) and depth:
            if re.match(r"[A-Z]<", text[i:i + 2]):
                depth += 1
                i += 2
                continue
            if text[i] == ">":
                depth -= 1
            i += 1
        spans.append(text[at + 2:i - 1])
        at = i


def pod_parts(form):
    """A form as ("text", t) and ("slot", None) parts: I<...> and "..."
    stand for what varies, other codes for their text."""
    parts = []
    text = re.sub(r"E<gt>", ">", re.sub(r"E<lt>", "<", form))
    for piece in re.split(r"(I<[^<>]*(?:<[^<>]*>[^<>]*)*>|\.\.\.)", text):
        if piece.startswith("I<") or piece == "...":
            parts.append(("slot", None))
        elif piece:
            parts.append(("text", re.sub(r"[BCF]<([^<>]*)>", r"\1", piece)))
    return parts


def code_parts(form):
    """A form of the code (%1, %2, ... filled in) as pod_parts gives one."""
    return [("slot", None) if re.fullmatch(r"%\d", p) else ("text", p)
            for p in re.split(r"(%\d)", form) if p]


def canonical(parts):
    """What two forms written differently share when they are alike."""
    return re.sub(r"\s+", " ", "".join("\0" if kind == "slot" else text for kind, text in parts)).strip()


def form_regex(parts, last_group=False):
    """The lines a form stands for (blanks as one); with last_group, its
    last slot is caught as group 1."""
    pattern = ""
    last = max([i for i, (kind, _) in enumerate(parts) if kind == "slot"], default=-1)
    for i, (kind, text) in enumerate(parts):
        if kind == "slot":
            if last_group and i == last:
                pattern += "(.*)" if i == len(parts) - 1 else "(.+?)"
            else:
                pattern += ".+?"
        else:
            pattern += re.escape(re.sub(r"\s+", " ", text)).replace(r"\ ", " ")
    return re.compile(pattern.strip())


def one_line(text):
    """A line of a log as the forms stand for it: without a pair of
    enclosing quotes, blanks as one."""
    text = re.sub(r"\s+", " ", text).strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        text = text[1:-1].strip()
    return text


def item_forms(head):
    """An =item's forms, each with the levels that follow it ("C<a>
    (debug), C<b>, C<c> (warning)": a at debug, b and c at warning), and
    every level the item names (None for none)."""
    forms, levels, waiting = [], set(), []
    for piece in re.split(r"(\((?:error|warning|info|debug)(?:, (?:error|warning|info|debug))*\))", head):
        if re.fullmatch(r"\([a-z, ]+\)", piece):
            named = {w.strip() for w in piece[1:-1].split(",")}
            levels |= named
            forms += [(f, named) for f in waiting]
            waiting = []
        else:
            waiting += code_spans(piece)
    forms += [(f, set()) for f in waiting]
    return forms, levels or None


def diagnostics(path):
    """DIAGNOSTICS' entries: dicts of line, depth (nested lists count from
    1), forms, levels (None when the =item names none), text (the
    entry's paragraphs), and parent (the entry whose list holds it);
    and every C<...> of the section."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    entries, spans, stack = [], [], []
    depth, inside, current = 0, False, None
    # An =item's paragraph may go on over several lines.
    for number, line in enumerate(lines):
        if line.startswith("=item"):
            following = number + 1
            while following < len(lines) and lines[following].strip():
                lines[number] += " " + lines[following].strip()
                lines[following] = ""
                following += 1
    for number, line in enumerate(lines, 1):
        if line.startswith("=head1"):
            inside = line.split(None, 1)[1:] == ["DIAGNOSTICS"]
            continue
        if not inside:
            continue
        if not line.startswith((" ", "\t")):
            spans.extend(code_spans(line))
        if line.startswith("=over"):
            depth += 1
            stack.append(current)
        elif line.startswith("=back"):
            depth -= 1
            current = stack.pop() if stack else None
        elif line.startswith("=item"):
            forms, levels = item_forms(line[len("=item"):].strip())
            current = {"line": number, "depth": depth, "forms": forms, "levels": levels,
                       "text": "", "parent": stack[-1] if stack else None}
            entries.append(current)
        elif current is not None:
            current["text"] += line + "\n"
    return entries, spans


def check_diagnostics_entries(root):
    for page in DIAGNOSTICS_PAGES:
        path = os.path.join(root, page)
        if not os.path.exists(path):
            continue
        entries, _ = diagnostics(path)
        for e in entries:
            if e["levels"] is None:
                continue
            if not e["forms"]:
                fault(path, e["line"], "an entry of DIAGNOSTICS without its line's form (C<...>)")
            if not re.search(r"\b(routine|trouble)\b", e["text"], re.I):
                fault(path, e["line"], "an entry of DIAGNOSTICS that says neither Routine nor Trouble")


def read_line_texts(lines):
    """The program's lines ("form", "why", "part" and a text, or "stop", a
    deadline's name and its ms, tab apart) as a list of forms, each with its
    reasons, the parts and the stop's deadlines by name."""
    forms, parts, stops = [], [], {}
    for line in lines:
        kind, _, text = line.rstrip("\n").partition("\t")
        if kind == "form":
            forms.append({"text": text, "whys": []})
        elif kind == "why" and forms:
            forms[-1]["whys"].append(text)
        elif kind == "part":
            parts.append(text)
        elif kind in ("stop", "time"):
            name, _, ms = text.partition("\t")
            stops[name] = int(ms)
    return forms, parts, stops


# Where SIGNALS gives each of the stop's deadlines, its figure in seconds
# the group. A deadline not named here is one the page does not give.
STOP_FIGURES = {
    "kBoundMs": r"in (\d+) s at most from the signal",
    "kConvertersMs": r"for up to (\d+) s after the signal",
    "kCommandsMs": r"waits for an answer past (\d+) s\b",
    "kBoxWaitMs": r"waiting (\d+) s at most for the box's store",
    "kBoxMs": r"not past (\d+) s after the signal",
}


# Where the page gives each of the other times, its figure in seconds the
# group (in ms the group named ms); each place must be there, and say the
# code's time, every time it comes.
TIME_FIGURES = {
    "kRefusalCheckMs": [r"writes them once more (\d+) s after the first refused write",
                        r"its rewrite (\d+) s later"],
    "kBusyBoundMs": [r"answers one command \"busy\" for more than (\d+) s",
                     r"busy for more than (?P<ms>\d+) ms",
                     r"I<ms>: (?P<ms>\d+) for a command of its own"],
    "kLongBusyBoundMs": [r"(?P<ms>\d+) for a firmware update"],
    "kAnswerStartMs": [r"but late \(up to (\d+) s\)",
                       r"does not begin to answer within (\d+) s"],
    "kAnswerBoundMs": [r"does not come whole within (\d+) s of being due",
                       r"not whole (?P<ms>\d+) ms after it was due"],
    "kStateRetryMs": [r"writes the file again every (\d+) s"],
}
# The page that gives a time, where it is not Portvane(8).
TIME_PAGES = {"kStateRetryMs": STORE_PAGE}


def as_one_line(numbered):
    """Numbered lines ((number, line) pairs) as one line of their words,
    and the number of the line each of its characters comes from."""
    text, where = "", []
    for number, line in numbered:
        words = re.sub(r"\s+", " ", line).strip()
        if not words:
            continue
        if text:
            text += " "
            where.append(number)
        text += words
        where += [number] * len(words)
    return text, where


def check_time_figures(path, times):
    with open(path, encoding="utf-8") as f:
        text, where = as_one_line(enumerate(f.read().split("\n"), 1))
    for name, patterns in TIME_FIGURES.items():
        if name not in times:
            continue
        for pattern in patterns:
            found = list(re.finditer(pattern, text))
            if not found:
                fault(path, 1, "the page does not give %s (%d ms) where it says %r" % (name, times[name], pattern))
            for m in found:
                unit = "ms" if "ms" in m.groupdict() else "s"
                if int(m.group(1)) * (1 if unit == "ms" else 1000) != times[name]:
                    fault(path, where[m.start(1)], "the page says %s %s where the code's %s is %d ms"
                          % (m.group(1), unit, name, times[name]))


def pod_section(path, heading):
    """The text of a page's =head1 section, its lines numbered: a list of
    (number, line)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    inside, section = False, []
    for number, line in enumerate(lines, 1):
        if line.startswith("=head1 "):
            inside = line[len("=head1 "):].strip() == heading
        elif inside:
            section.append((number, line))
    return section


def check_stop_figures(path, stops):
    section = pod_section(path, "SIGNALS")
    if not section:
        fault(path, 1, "no SIGNALS section to give the stop's deadlines")
        return
    text, where = as_one_line(section)
    given = set()
    for name, pattern in STOP_FIGURES.items():
        if name not in stops:
            continue
        m = re.search(pattern, text)
        if not m:
            fault(path, section[0][0], "SIGNALS does not give the stop's %s (%d ms)" % (name, stops[name]))
            continue
        given.add(m.start(1))
        if int(m.group(1)) * 1000 != stops[name]:
            fault(path, where[m.start(1)], "SIGNALS says %s s where the code's %s is %d ms"
                  % (m.group(1), name, stops[name]))
    for m in re.finditer(r"\b(\d+) s\b", text):
        if m.start(1) not in given:
            fault(path, where[m.start(1)], "a figure of the stop no deadline of the code holds: %r" % m.group(0))


def check_line_texts(root, forms, parts, stops=None, page=PORTVANE_PAGE):
    path = os.path.join(root, page)
    entries, spans = diagnostics(path)
    entry_forms = {canonical(pod_parts(f)) for e in entries if e["levels"] is not None for f, _ in e["forms"]}
    quoted = {canonical(pod_parts(s)) for s in spans}
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for form in forms:
        if canonical(code_parts(form["text"])) not in entry_forms:
            fault(path, 1, "no entry of DIAGNOSTICS for the line %r" % form["text"])
        whys = {canonical(code_parts(w)) for w in form["whys"]}
        for why in form["whys"]:
            if canonical(code_parts(why)) not in quoted:
                fault(path, 1, "DIAGNOSTICS does not give the reason %r of %r" % (why, form["text"]))
        if not whys:
            continue
        # The reasons the page gives this line: in its examples, and in the
        # list its entry holds.
        pattern = form_regex(code_parts(form["text"]), last_group=True)
        # A reason with slots of its own ("error status 0x%1") stands for
        # what fills them.
        given = [form_regex(code_parts(w)) for w in form["whys"]]
        for number, line in enumerate(lines, 1):
            if line.startswith((" ", "\t")):
                m = pattern.fullmatch(re.sub(r"\s+", " ", line).strip())
                if m and not any(g.fullmatch(re.sub(r"\s+", " ", m.group(1)).strip()) for g in given):
                    fault(path, number, "a reason the code does not give: %r" % m.group(1))
        for e in entries:
            parent = e["parent"]
            if parent and any(canonical(pod_parts(f)) == canonical(code_parts(form["text"]))
                              for f, _ in parent["forms"]):
                for f, _ in e["forms"]:
                    if canonical(pod_parts(f)) not in whys:
                        fault(path, e["line"], "a reason the code does not give: %r" % f)
    for part in parts:
        if canonical(code_parts(part)) not in quoted:
            fault(path, 1, "DIAGNOSTICS does not quote %r" % part)
    if stops:
        check_stop_figures(path, {n: ms for n, ms in stops.items() if n in STOP_FIGURES})
        check_time_figures(path, {n: ms for n, ms in stops.items() if n not in TIME_PAGES})
        for page in sorted(set(TIME_PAGES.values())):
            times = {n: ms for n, ms in stops.items() if TIME_PAGES.get(n) == page}
            if times:
                check_time_figures(os.path.join(root, page), times)


def check_lines_met(root, log_lines, page=PORTVANE_PAGE):
    path = os.path.join(root, page)
    entries, _ = diagnostics(path)
    forms = [(e["line"], form_regex(pod_parts(f)), levels) for e in entries if e["levels"] is not None
             for f, levels in e["forms"]]
    for number, raw in enumerate(log_lines, 1):
        m = re.match(r"<(\d)>(.*)$", raw)
        level, text = (LEVELS.get(m.group(1), m.group(1)), m.group(2)) if m else (None, raw)
        text = one_line(text)
        if not text:
            continue
        found = [(where, levels) for where, pattern, levels in forms if pattern.fullmatch(text)]
        if not found:
            fault(path, 1, "line %d of the log is in no entry of DIAGNOSTICS: %s" % (number, raw))
        elif level and not any(level in levels for _, levels in found):
            fault(path, found[0][0], "line %d of the log comes at %s, not %s: %s"
                  % (number, level, ", ".join(sorted(found[0][1])) or "a level named", raw))


def check_tree(root, skipped=()):
    """The faults of a tree, and how many documents it holds."""
    del faults[:]
    pages = man_sections(root)
    if not pages:
        fault(os.path.join(root, "cmake", "TovikInstall.cmake"), 1, "no TOVIK_MAN_PAGES list")
    count = 0
    for path in documents(root, skipped):
        count += 1
        if path.endswith(".md"):
            check_markdown(path)
        else:
            check_pod(path, pages)
    for page in API_PAGES:
        if os.path.exists(os.path.join(root, page)):
            check_api_names(root, page)
    check_diagnostics_entries(root)
    return list(faults), count


# A tree of one page each: (file, text, the fault it must give, or None
# for a page without faults).
SELF_TEST_CASES = [
    ("a/good.md", "# Top\n## A part\n[up](../README.md) [part](#a-part) [web](https://example.org) "
     "[there](../b/other.md#its-heading)\n\n    [code](nowhere.md)\n\n`[span](nowhere.md)`\n", None),
    ("b/other.md", "# Its heading\n", None),
    ("README.md", "[gone](c/none.md)\n", "link to c/none.md: no such file"),
    ("d/anchor.md", "# Here\n[x](../b/other.md#not-there)\n", "no such heading"),
    ("e/ref.md", "[x][r]\n\n[r]: ../missing/\n", "link to ../missing/: no such file"),
    ("dist/man/tovik-thing.pod", "=head1 NAME\n\nSee B<knobctl>(8) and L</NAME>.\n", "knobctl(8): the page is knobctl(1)"),
    ("dist/man/knobctl.pod", "=head1 NAME\n\nL<tovik-thing(1)/\"SEE ALSO\">\n", "no such section"),
    ("dist/man/Portvane.pod", "=head1 NAME\n\nB<tovik-none>(1)\n", "tovik-none(1): no such page of ours"),
    ("paramlink/README.md", "`Config::GetIntegerValue()` and `NoSuchCall()`\n", "NoSuchCall is declared nowhere"),
    ("paramlink/include/paramlink/config.h", "class Config { int GetIntegerValue(); };\n", None),
    ("cmake/TovikInstall.cmake", "set(TOVIK_MAN_PAGES knobctl 1 Portvane 8 tovik-thing 1)\n", None),
]


# Portvane(8)'s DIAGNOSTICS and what is held to it: (the section, the code's
# line texts, a log, the fault it must give or None).
DIAGNOSTICS_PAGE = """=head1 DIAGNOSTICS

=over

=item C<Rozo I<n> added with config id
I<m>> (warning)

Routine: a converter took a slot.

=item C<Config I<N>: I<K> acknowledged changes given up: I<why>> (warning)

Trouble. I<why> is one of:

=over

=item C<the converter was lost>

=back

Then C<(I<n> more since the last line)>.

    Config N: K acknowledged changes given up: the converter was lost

=item C<Slot I<n> occupied> (debug)

Routine.

=back

=head1 SERVICE
"""
DIAGNOSTICS_CODE = ["form\tRozo %1 added with config id %2", "form\tConfig %1: %2 acknowledged changes given up: %3",
                    "why\tthe converter was lost", "part\t (%1 more since the last line)", "form\tSlot %1 occupied"]
SIGNALS_PAGE = DIAGNOSTICS_PAGE + """
=head1 SIGNALS

B<SIGTERM> stops it in
10 s at most from the signal, waiting 2 s at most for the box's store.

=head1 FILES
"""
STOPS_CODE = ["stop\tkHearMs\t1000", "stop\tkBoxWaitMs\t2000", "stop\tkBoundMs\t10000"]
REFUSAL_PAGE = SIGNALS_PAGE.replace("=head1 FILES", """=head1 REFUSALS

Portvane writes them once more 2 s after the first refused write.

=head1 FILES""").replace("Routine: a converter took a slot.",
                         "Routine: a converter took a slot; its rewrite 2 s later was taken.")
REFUSAL_CODE = ["time\tkRefusalCheckMs\t2000"]
DIAGNOSTICS_CASES = [
    ("the page and the code alike", SIGNALS_PAGE, DIAGNOSTICS_CODE + STOPS_CODE,
     ['<4>"Rozo 0 added with config id 1"', "<7>Slot 2 occupied",
      '<4>"Config 3: 2 acknowledged changes given up: the converter was lost"'], None),
    ("a deadline of the stop the code changed", SIGNALS_PAGE,
     DIAGNOSTICS_CODE + [c.replace("2000", "3000") for c in STOPS_CODE], [],
     "SIGNALS says 2 s where the code's kBoxWaitMs is 3000 ms"),
    ("the bound of the stop the page changed", SIGNALS_PAGE.replace("10 s at most", "12 s at most"),
     DIAGNOSTICS_CODE + STOPS_CODE, [], "SIGNALS says 12 s where the code's kBoundMs is 10000 ms"),
    ("a figure of the stop on the page alone", SIGNALS_PAGE.replace("box's store.", "box's store, then 1 s more."),
     DIAGNOSTICS_CODE + STOPS_CODE, [], "no deadline of the code holds: '1 s'"),
    ("a deadline of the stop the page does not give",
     SIGNALS_PAGE.replace(", waiting 2 s at most for the box's store", ""),
     DIAGNOSTICS_CODE + STOPS_CODE, [], "SIGNALS does not give the stop's kBoxWaitMs"),
    ("the refusal check's time alike", REFUSAL_PAGE, DIAGNOSTICS_CODE + STOPS_CODE + REFUSAL_CODE, [], None),
    ("the refusal check's time the code changed", REFUSAL_PAGE,
     DIAGNOSTICS_CODE + STOPS_CODE + ["time\tkRefusalCheckMs\t1000"], [],
     "the page says 2 s where the code's kRefusalCheckMs is 1000 ms"),
    ("the refusal check's time the page does not give", REFUSAL_PAGE.replace("its rewrite 2 s later", "its rewrite"),
     DIAGNOSTICS_CODE + STOPS_CODE + REFUSAL_CODE, [], "the page does not give kRefusalCheckMs"),
    ("the store's retry on its own page, the code changed", REFUSAL_PAGE,
     DIAGNOSTICS_CODE + STOPS_CODE + REFUSAL_CODE + ["time\tkStateRetryMs\t50000"], [],
     "tovik-configstore.pod:3: the page says 5 s where the code's kStateRetryMs is 50000 ms"),
    ("a bound of an answer the code changed",
     DIAGNOSTICS_PAGE.replace("=head1 SERVICE", "A converter busy for more than 5000 ms is let go.\n\n=head1 SERVICE"),
     DIAGNOSTICS_CODE + ["time\tkBusyBoundMs\t1000"], [],
     "the page says 5000 ms where the code's kBusyBoundMs is 1000 ms"),
    ("a reason with a slot of its own",
     DIAGNOSTICS_PAGE.replace("the converter was lost", "error status 0x01")
     .replace("=item C<error status 0x01>", "=item C<error status 0xI<hh>>"),
     DIAGNOSTICS_CODE[:2] + ["why\terror status 0x%1"] + DIAGNOSTICS_CODE[3:], [], None),
    ("a reason with a slot of its own the code does not give",
     DIAGNOSTICS_PAGE.replace("the converter was lost", "error status 0x01")
     .replace("=item C<error status 0x01>", "=item C<error status 0xI<hh>>"),
     DIAGNOSTICS_CODE[:2] + ["why\terror code %1"] + DIAGNOSTICS_CODE[3:], [],
     "a reason the code does not give: 'error status 0x01'"),
    ("an entry says neither", DIAGNOSTICS_PAGE.replace("Routine.", "A slot."), DIAGNOSTICS_CODE, [],
     "says neither Routine nor Trouble"),
    ("a line of the code not on the page", DIAGNOSTICS_PAGE, DIAGNOSTICS_CODE + ["form\tRozo %1 (configid %2) left"],
     [], "no entry of DIAGNOSTICS for the line 'Rozo %1 (configid %2) left'"),
    ("a changed line of the code", DIAGNOSTICS_PAGE,
     [c.replace("added with", "taken with") for c in DIAGNOSTICS_CODE], [], "no entry of DIAGNOSTICS"),
    ("a reason of the code not on the page", DIAGNOSTICS_PAGE,
     DIAGNOSTICS_CODE[:3] + ["why\tthe converter went"] + DIAGNOSTICS_CODE[3:], [], "does not give the reason"),
    ("a reason of an example the code does not give",
     DIAGNOSTICS_PAGE.replace("    Config N: K acknowledged changes given up: the converter was lost",
                              "    Config N: K acknowledged changes given up: the converter went"),
     DIAGNOSTICS_CODE, [], "a reason the code does not give: 'the converter went'"),
    ("a reason in the entry's list the code does not give",
     DIAGNOSTICS_PAGE.replace("=item C<the converter was lost>\n", "=item C<the converter was lost>\n\n=item C<it went>\n"),
     DIAGNOSTICS_CODE, [], "a reason the code does not give: 'it went'"),
    ("a part of the code not quoted", DIAGNOSTICS_PAGE, DIAGNOSTICS_CODE + ["part\t(%1 lines left out)"], [],
     "DIAGNOSTICS does not quote"),
    ("a line of the log on no entry", DIAGNOSTICS_PAGE, [], ["<4>Server started"], "is in no entry of DIAGNOSTICS"),
    ("a line of the log at another level", DIAGNOSTICS_PAGE, [], ["<4>Slot 1 occupied"],
     "comes at warning, not debug"),
    ("a line whose quote stands alone", DIAGNOSTICS_PAGE, [], ['<4>"Rozo 0 added with config id 1', '<4>"'],
     "in no entry"),
    ("each form at its own level",
     DIAGNOSTICS_PAGE.replace("=item C<Slot I<n> occupied> (debug)",
                              "=item C<Slot I<n> occupied> (debug), C<Server started> (warning)"),
     [], ["<7>Slot 1 occupied", "<7>Server started"], "line 2 of the log comes at debug, not warning"),
]


# The store's page is held alike: (name, the page's path, its text, code, a
# log, the fault or None).
STORE_PAGE_CASES = [
    ("another page alike", DIAGNOSTICS_PAGES[1], DIAGNOSTICS_PAGE, DIAGNOSTICS_CODE,
     ['<4>"Rozo 0 added with config id 1"'], None),
    ("another page without a line of the code", DIAGNOSTICS_PAGES[1], DIAGNOSTICS_PAGE,
     DIAGNOSTICS_CODE + ["form\tconfigstore: stopping on signal %1"], [],
     "tovik-configstore.pod:1: no entry of DIAGNOSTICS for the line 'configstore: stopping on signal %1'"),
    ("another page without a line of the log", DIAGNOSTICS_PAGES[1], DIAGNOSTICS_PAGE, [],
     ["<6>configstore: stopping on signal 15"], "tovik-configstore.pod:1: line 1 of the log is in no entry"),
    ("another page's entry says neither", DIAGNOSTICS_PAGES[1], DIAGNOSTICS_PAGE.replace("Routine.", "A slot."), [],
     [], "tovik-configstore.pod:24: an entry of DIAGNOSTICS that says neither Routine nor Trouble"),
]


def self_test_diagnostics():
    wrong = []
    cases = [(name, PORTVANE_PAGE, page, code, log, expected) for name, page, code, log, expected in DIAGNOSTICS_CASES]
    for name, where, page, code, log, expected in cases + STORE_PAGE_CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "dist", "man"))
            with open(os.path.join(root, STORE_PAGE), "w", encoding="utf-8") as f:
                f.write("=head1 STATE\n\nIt writes the file again every 5 s.\n")
            with open(os.path.join(root, where), "w", encoding="utf-8") as f:
                f.write(page)
            del faults[:]
            check_diagnostics_entries(root)
            check_line_texts(root, *read_line_texts(code), page=where)
            check_lines_met(root, log, where)
            said = list(faults)
        if expected is None and said:
            wrong.append("%s: unexpected %s" % (name, said))
        if expected is not None and not any(expected in f for f in said):
            wrong.append("%s: not found: %s (found %s)" % (name, expected, said))
    return wrong


def self_test():
    with tempfile.TemporaryDirectory() as root:
        for name, text, _ in SELF_TEST_CASES:
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        found, _ = check_tree(root)
        wrong = []
        for name, _, expected in SELF_TEST_CASES:
            said = [f for f in found if f.startswith(os.path.join(root, name) + ":")]
            if expected is None and said:
                wrong.append("%s: unexpected %s" % (name, said))
            if expected is not None and not any(expected in f for f in said):
                wrong.append("%s: not found: %s (found %s)" % (name, expected, said))
        wrong += self_test_diagnostics()
        for line in wrong:
            print(line)
        print("self-test: %d cases, %d wrong" % (len(SELF_TEST_CASES) + len(DIAGNOSTICS_CASES) + len(STORE_PAGE_CASES),
                                                 len(wrong)))
        return 1 if wrong else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) in (4, 5) and sys.argv[1] in ("--line-texts", "--lines-met"):
        root = os.path.realpath(sys.argv[3])
        page = sys.argv[4] if len(sys.argv) == 5 else PORTVANE_PAGE
        if sys.argv[1] == "--line-texts":
            printed = subprocess.run([sys.argv[2]], stdout=subprocess.PIPE, check=True, universal_newlines=True)
            forms, parts, stops = read_line_texts(printed.stdout.splitlines())
            check_line_texts(root, forms, parts, stops, page)
            what = "%d line forms" % len(forms)
        else:
            with open(sys.argv[2], encoding="utf-8", errors="replace") as f:
                log = f.read().splitlines()
            check_lines_met(root, log, page)
            what = "%d lines" % len(log)
        for line in faults:
            print(line)
        print("%s, %d faults" % (what, len(faults)))
        return 1 if faults else 0
    root = os.path.realpath(sys.argv[1])
    found, count = check_tree(root, {os.path.realpath(p) for p in sys.argv[2:]})
    for line in found:
        print(line)
    print("%d documents, %d faults" % (count, len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
