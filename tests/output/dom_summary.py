"""Summarises a DOM dumped by a browser as JSON, for the HTML report's browser test.

Usage: dom_summary.py DOM_FILE

Writes one JSON object to standard output:
  elements  every element in document order as [tag, {attribute: value}], comments as
            ["#comment", {}]
  title     text of <title>
  stats     texts of the .stat-value elements
  rows      text of the cells of each table row, header row included
  diff      [class, text] for each .line element
  summary   text of the .summary element
  measure   text of the element with the id "measure" (figures a test's own script left)
"""

import json
import sys
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}


class Collector(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.stack = []  # open elements: [tag, attributes, text parts]
        self.title = None
        self.stats = []
        self.rows = []
        self.diff = []
        self.summary = None
        self.measure = None

    def handle_starttag(self, tag, attrs):
        attributes = {name: value or "" for name, value in attrs}
        self.elements.append([tag, attributes])
        if tag == "tr":
            self.rows.append([])
        if tag not in VOID:
            self.stack.append([tag, attributes, []])

    def handle_startendtag(self, tag, attrs):
        self.elements.append([tag, {name: value or "" for name, value in attrs}])

    def handle_endtag(self, tag):
        if not any(open_tag == tag for open_tag, _, _ in self.stack):
            return
        while self.stack:
            open_tag, attributes, parts = self.stack.pop()
            text = "".join(parts)
            if self.stack:
                self.stack[-1][2].append(text)
            self.finish(open_tag, attributes, text)
            if open_tag == tag:
                break

    def handle_data(self, data):
        if self.stack:
            self.stack[-1][2].append(data)

    def handle_comment(self, data):
        self.elements.append(["#comment", {}])

    def finish(self, tag, attributes, text):
        classes = attributes.get("class", "")
        if attributes.get("id") == "measure":
            self.measure = text
        elif tag == "title":
            self.title = text
        elif tag in ("td", "th") and self.rows:
            self.rows[-1].append(text)
        elif tag == "div" and classes.split()[:1] == ["line"]:
            self.diff.append([classes, text])
        elif tag == "div" and classes == "stat-value":
            self.stats.append(text)
        elif tag == "div" and classes == "summary":
            self.summary = text


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        dom = f.read()
    collector = Collector()
    collector.feed(dom)
    collector.close()
    json.dump({
        "elements": collector.elements,
        "title": collector.title,
        "stats": collector.stats,
        "rows": collector.rows,
        "diff": collector.diff,
        "summary": collector.summary,
        "measure": collector.measure,
    }, sys.stdout)


if __name__ == "__main__":
    main()
