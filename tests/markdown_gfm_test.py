#!/usr/bin/env python3
"""Renders the Markdown summary with cmark-gfm, GitHub's own renderer, and
reads the tables back from the HTML, as a reviewer would see them.

Usage: markdown_gfm_test.py PROGRAM CMARK_GFM: runs PROGRAM on a small tree
whose names try to break the table or inject markup, and checks the cells.
"""
import html.parser
import os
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


def main():
    program, cmark = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "products.json"), "w") as catalogue:
            catalogue.write(CATALOGUE)
        write_image(os.path.join(work, "tree", "a", HOSTILE), "DEMO-1", MAX + 10)
        write_image(os.path.join(work, "tree", "b", "fw.trx"), "<b>|`x", 100)
        write_image(os.path.join(work, "tree", "c", "ok.trx"), "DEMO-1", MAX // 2)
        subprocess.run([program, "-c", "products.json", "-lint", "-d", "tree",
                        "-markdown", "summary.md"],
                       cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        rendered = subprocess.run([cmark, "-e", "table", "-e", "autolink", "-e", "strikethrough",
                                   "--unsafe", os.path.join(work, "summary.md")],
                                  capture_output=True, check=True, text=True).stdout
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


if __name__ == "__main__":
    sys.exit(main())
