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

check_docs.py SOURCE_DIR [SKIPPED_DIR...]
check_docs.py --self-test   (each kind of fault, in a tree made for it, is found)
"""
import os
import re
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
        for line in wrong:
            print(line)
        print("self-test: %d cases, %d wrong" % (len(SELF_TEST_CASES), len(wrong)))
        return 1 if wrong else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = os.path.realpath(sys.argv[1])
    found, count = check_tree(root, {os.path.realpath(p) for p in sys.argv[2:]})
    for line in found:
        print(line)
    print("%d documents, %d faults" % (count, len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
