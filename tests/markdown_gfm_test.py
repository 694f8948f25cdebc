#!/usr/bin/env python3
"""Renders the Markdown summary with cmark-gfm, GitHub's own renderer, and
reads the tables back from the HTML, as a reviewer would see them.

Usage: markdown_gfm_test.py PROGRAM CMARK_GFM: runs PROGRAM on a small tree
whose names try to break the table or inject markup, and checks the cells;
then on a tree too large for a pull request's comment, and checks that the
summary keeps within the limit and still renders as tables.
"""
import html.parser
import os
import re
import subprocess
import sys
import tempfile

from trx_image import write_image

CATALOGUE = ('[{"ProductId":"DEMO-1","FlashSize":"1000000","Bootloader":"30000",'
             '"Config":"10000","Factory":"10000","Storage":"10000"},\n'
             ' {"ProductId":"A|*b*","FlashSize":"1000000","Confg":"1"}]')
MAX = 16384000
HOSTILE = "x|y `c` *b* _i_ <img src=x onerror=alert(1)> [l](http:u) @you #1 www.e.com\n.trx"
SHOWN = HOSTILE.replace("\n", "\ufffd")


class Reader(html.parser.HTMLParser):
    """The tables as rows of cells' text, each cell with the tags inside it,
    and every tag of the document, to see that no name made one."""

    def __init__(self):
        super().__init__()
        self.tables, self.tags, self.cell = [], [], None

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.tables[-1].append([])
        elif tag in ("td", "th"):
            self.cell = ["", []]
        elif self.cell is not None:
            self.cell[1].append(tag)

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.tables[-1][-1].append((self.cell[0], self.cell[1]))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell[0] += data


def render(cmark, path):
    return subprocess.run([cmark, "-e", "table", "-e", "autolink", "-e", "strikethrough",
                           "--unsafe", path], capture_output=True, check=True, text=True).stdout


def hostile_names(program, cmark):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "products.json"), "w") as catalogue:
            catalogue.write(CATALOGUE)
        write_image(os.path.join(work, "tree", "a", HOSTILE), "DEMO-1", MAX + 10)
        write_image(os.path.join(work, "tree", "b", "fw.trx"), "<b>|`x", 100)
        write_image(os.path.join(work, "tree", "c", "ok.trx"), "DEMO-1", MAX // 2)
        subprocess.run([program, "-c", "products.json", "-lint", "-d", "tree",
                        "-markdown", "summary.md"],
                       cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        rendered = render(cmark, os.path.join(work, "summary.md"))
    reader = Reader()
    reader.feed(rendered)
    code, plain = ["code"], []
    head = [(name, plain) for name in ("Image", "Product", "Size", "Maximum", "Free", "Used")]
    expected = [
        [head + [("Findings", plain)],
         [("a/" + SHOWN, code), ("DEMO-1", code), ("16000 KiB", plain), ("16000 KiB", plain),
          ("0 KiB", plain), ("██████████ 100.1%", plain),
          ("image is 10 bytes larger than MaxRomSize (16384010 > 16384000)", plain)],
         [("b/fw.trx", code), ("<b>|`x", code), ("0 KiB", plain), ("", plain), ("", plain),
          ("", plain), ("no PID config for PID: <b>|`x", plain)]],
        [[("Place", plain), ("Finding", plain)],
         [("products.json:2:45", code),
          ('product "A|*b*": unknown key "Confg" is ignored; did you mean "Config"?', plain)]],
        [head,
         [("c/ok.trx", code), ("DEMO-1", code), ("8000 KiB", plain), ("16000 KiB", plain),
          ("8000 KiB", plain), ("█████░░░░░ 50.0%", plain)]],
    ]
    # Only the tool's own markup: headings, tables, code, the folded rows.
    own = {"h3", "h4", "p", "table", "thead", "tbody", "tr", "th", "td", "code", "details",
           "summary"}
    if reader.tables != expected or not set(reader.tags) <= own:
        print("rendered:", rendered, "read back:", *reader.tables, set(reader.tags) - own,
              sep="\n")
        return 1
    return 0


LIMIT = 65536
IMAGES, FAILING = 3000, 20
CLOSING = re.compile(r"\n_(\d+) rows are left out to keep this summary within 65536 characters; "
                     r"the JSON report has them all\._\n\Z")


def large_tree(program, cmark):
    """A sweep whose every row would take some 260,000 characters, and more
    bytes than characters: the failing rows, which come last in the sweep,
    stand first, then as many that fit as the limit leaves room for."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "products.json"), "w") as catalogue:
            catalogue.write(CATALOGUE)
        for number in range(IMAGES):
            size = MAX + 1 if number >= IMAGES - FAILING else MAX // 2
            write_image(os.path.join(work, "tree", "größe-%02d" % (number // 100),
                                     "fw-%04d.trx" % number), "DEMO-1", size)
        for limit in (None, "0"):
            extra = ["-markdown-limit", limit] if limit else []
            subprocess.run([program, "-c", "products.json", "-d", "tree", "-markdown",
                            "summary.md"] + extra, cwd=work, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            with open(os.path.join(work, "summary.md"), encoding="utf-8", newline="") as summary:
                text = summary.read()
            reader = Reader()
            reader.feed(render(cmark, os.path.join(work, "summary.md")))
            rows = [len(table) - 1 for table in reader.tables]
            closing = CLOSING.search(text)
            if limit:
                problems = [] if rows == [FAILING, IMAGES - FAILING] and not closing else [
                    "without a limit, not every row is shown"]
            else:
                problems = [what for what, wrong in [
                    ("longer than the limit", len(text) > LIMIT),
                    ("not close to the limit", len(text) < LIMIT - 300),
                    ("no more bytes than the limit: characters are not what was counted",
                     len(text.encode()) <= LIMIT),
                    ("no closing line", not closing),
                    ("not the failing rows first, then rows that fit",
                     len(rows) != 2 or rows[0] != FAILING or rows[1] < 1),
                    ("rows lost", closing and sum(rows) + int(closing.group(1)) != IMAGES),
                    ("the folded rows are not closed", reader.tags.count("details") != 1
                     or "</details>" not in text),
                ] if wrong]
            if problems:
                print("-markdown-limit", limit, *problems, text[-2000:], sep="\n")
                return 1
    return 0


def main():
    program, cmark = sys.argv[1], sys.argv[2]
    return hostile_names(program, cmark) or large_tree(program, cmark)


if __name__ == "__main__":
    sys.exit(main())
