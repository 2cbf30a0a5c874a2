# Reads a report page with html.parser and prints what a reader sees, for the program's tests:
#   row <cell> | <cell> | ...     each table row of the report (cell texts, blanks trimmed)
#   img <src>                     each image
#   click <onclick>               each link with an onClick
import sys
from html.parser import HTMLParser


class Report(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.row, self.cell, self.imgs, self.clicks = [], None, None, [], []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tr":
            self.row = []
        elif tag == "td" and self.row is not None:
            self.cell = ""
        elif tag == "img":
            self.imgs.append(a.get("src"))
        elif tag == "a" and "onclick" in a:
            self.clicks.append(a["onclick"])

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.row.append(self.cell.replace("\xa0", " ").strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            if self.row:
                self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


r = Report()
r.feed(open(sys.argv[1], encoding="utf-8").read())
for row in r.rows:
    print("row " + " | ".join(row))
for i in r.imgs:
    print("img " + i)
for c in r.clicks:
    print("click " + c)
