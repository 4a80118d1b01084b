# Print templates for the results tests, and reading back what the print
# produced, through python-docx (an independent reader and writer of .docx).
#
#   make OUT LAYOUT   writes a template; LAYOUT is JSON:
#       {"bookmarks": ["FIO", ...],          bookmarks placed in paragraphs
#        "rows": 2,                          rows of the plan table (6 columns)
#        "tabl": [2, 1] or null,             the cell (1-based) that holds TABL
#        "texts": [[row, column, text], ...] texts already in the table}
#   read DOCX       prints JSON: {"bookmarks": {name: text}, "tables": [[[cell, ...], ...]]}
import json
import sys

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn

LABELS = {"FIO": "Педагог: ", "DISC": "Предмет: ", "DT_NOW": "Дата заполнения: ",
          "DT_NEXT": "Дата следующей аттестации: "}
HEADINGS = ["Тема", "Форма обучения", "Часы", "Форма результата", "Год", "Комментарии"]


def add_bookmark(paragraph, name, number, text=""):
    start = OxmlElement("w:bookmarkStart")
    start.set(qn("w:id"), str(number))
    start.set(qn("w:name"), name)
    paragraph._p.append(start)
    if text:
        paragraph.add_run(text)
    end = OxmlElement("w:bookmarkEnd")
    end.set(qn("w:id"), str(number))
    paragraph._p.append(end)


def make(out, layout):
    d = docx.Document()
    d.add_heading("Индивидуальный план повышения квалификации", 1)
    number = 0
    for name in layout.get("bookmarks", []):
        p = d.add_paragraph(LABELS.get(name, name + ": "))
        add_bookmark(p, name, number, "________")
        number += 1
    table = d.add_table(rows=layout["rows"], cols=6)
    table.style = "Table Grid"
    for column, text in enumerate(HEADINGS):
        table.cell(0, column).text = text
    for row, column, text in layout.get("texts", []):
        table.cell(row - 1, column - 1).text = text
    tabl = layout.get("tabl")
    if tabl:
        add_bookmark(table.cell(tabl[0] - 1, tabl[1] - 1).paragraphs[0], "TABL", number)
    d.add_paragraph("Методист: ____________")
    d.save(out)


def text_of(element):
    if element.tag == qn("w:t"):
        return element.text or ""
    if element.tag == qn("w:tab"):
        return "\t"
    if element.tag in (qn("w:br"), qn("w:cr")):
        return "\n"
    return ""


def read(path):
    d = docx.Document(path)
    body = d.element.body
    open_marks, texts, names = {}, {}, {}
    for el in body.iter():
        if el.tag == qn("w:bookmarkStart"):
            names[el.get(qn("w:id"))] = el.get(qn("w:name"))
            open_marks[el.get(qn("w:id"))] = []
        elif el.tag == qn("w:bookmarkEnd"):
            ident = el.get(qn("w:id"))
            if ident in open_marks:
                texts[names[ident]] = "".join(open_marks.pop(ident))
        else:
            t = text_of(el)
            if t:
                for parts in open_marks.values():
                    parts.append(t)
    tables = [[[cell.text for cell in row.cells] for row in table.rows] for table in d.tables]
    print(json.dumps({"bookmarks": texts, "tables": tables}, ensure_ascii=False))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], json.loads(sys.argv[3]))
    elif sys.argv[1] == "read":
        read(sys.argv[2])
