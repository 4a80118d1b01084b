#!/usr/bin/python3
"""Writes the sample print template program/Files/plan_template.docx.

The form: a heading, the teacher's name, subject, school, district and dates
at the bookmarks FIO, DISC, SCHOOL, AREA, DT_NOW and DT_NEXT, the plan table
(a heading row and a first data row whose first cell holds the bookmark
TABL), the plan's total hours at HOURS and the signature lines.
Only the standard library is used; the archive is byte-for-byte reproducible.

    /usr/bin/python3 tools/make_plan_template.py [output]

Two options make the hostile templates among the fuzzers' seeds, small files
that once were slow or huge to fill: --fio-run-children N puts the bookmark
FIO inside a run after N tabs, --last-row-cells N ends the plan table with a
row of N empty cells.

    tools/make_plan_template.py --fio-run-children 100000 fuzz/seeds/docx/long_run.docx
    tools/make_plan_template.py --last-row-cells 300000 fuzz/seeds/docx/wide_row.docx
"""

import argparse
import os
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, os.pardir, "program", "Files", "plan_template.docx")

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

# A4 landscape with 2 cm margins: the six columns need the width.
PAGE_W, PAGE_H, MARGIN = 16838, 11906, 1134
COLUMNS = [  # heading, width in twentieths of a point
    ("Тема", 4400),
    ("Форма обучения", 2700),
    ("Часы", 900),
    ("Форма результата", 2700),
    ("Год", 900),
    ("Комментарии", 2970),
]
assert sum(w for _, w in COLUMNS) == PAGE_W - 2 * MARGIN


def run(text, bold=False):
    props = "<w:rPr><w:b/></w:rPr>" if bold else ""
    return f'<w:r>{props}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def paragraph(content="", style=None, align=None, after=None):
    props = ""
    if style:
        props += f'<w:pStyle w:val="{style}"/>'
    if after is not None:
        props += f'<w:spacing w:after="{after}"/>'
    if align:
        props += f'<w:jc w:val="{align}"/>'
    return f"<w:p>{'<w:pPr>' + props + '</w:pPr>' if props else ''}{content}</w:p>"


def bookmark(ident, name):
    # An empty bookmark right after the label: the program writes the text there.
    return f'<w:bookmarkStart w:id="{ident}" w:name="{name}"/><w:bookmarkEnd w:id="{ident}"/>'


def field_line(label, ident, name, run_children=0):
    if run_children:
        # The bookmark inside the run, after very many children.
        content = f"<w:r>{'<w:tab/>' * run_children}{bookmark(ident, name)}</w:r>"
        return paragraph(run(label, bold=True) + content, after="120")
    return paragraph(run(label, bold=True) + run(" ") + bookmark(ident, name), after="120")


def cell(width, content, shade=False):
    props = f'<w:tcW w:w="{width}" w:type="dxa"/>'
    if shade:
        props += '<w:shd w:val="clear" w:color="auto" w:fill="D9E2F3"/>'
    props += '<w:vAlign w:val="center"/>' if shade else ""
    return f"<w:tc><w:tcPr>{props}</w:tcPr>{content}</w:tc>"


def cell_paragraph(content="", align=None, bold=False):
    props = '<w:pPr><w:pStyle w:val="TableText"/>'
    if align:
        props += f'<w:jc w:val="{align}"/>'
    if bold:
        props += "<w:rPr><w:b/></w:rPr>"
    props += "</w:pPr>"
    return f"<w:p>{props}{content}</w:p>"


def plan_table(last_row_cells=0):
    border = 'w:val="single" w:sz="4" w:space="0" w:color="000000"'
    borders = "".join(f"<w:{side} {border}/>" for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
    grid = "".join(f'<w:gridCol w:w="{w}"/>' for _, w in COLUMNS)
    heading = "".join(
        cell(w, cell_paragraph(run(name, bold=True), align="center", bold=True), shade=True) for name, w in COLUMNS
    )
    first = []
    for index, (_, width) in enumerate(COLUMNS):
        align = "center" if index in (2, 4) else None
        content = bookmark(5, "TABL") if index == 0 else ""
        first.append(cell(width, cell_paragraph(content, align=align)))
    return (
        "<w:tbl>"
        f'<w:tblPr><w:tblW w:w="{PAGE_W - 2 * MARGIN}" w:type="dxa"/><w:tblBorders>{borders}</w:tblBorders>'
        '<w:tblLayout w:type="fixed"/>'
        '<w:tblCellMar><w:left w:w="85" w:type="dxa"/><w:right w:w="85" w:type="dxa"/></w:tblCellMar>'
        '<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="0" w:lastColumn="0" '
        'w:noHBand="0" w:noVBand="1"/></w:tblPr>'
        f"<w:tblGrid>{grid}</w:tblGrid>"
        f'<w:tr><w:trPr><w:tblHeader/><w:cantSplit/></w:trPr>{heading}</w:tr>'
        f'<w:tr><w:trPr><w:cantSplit/></w:trPr>{"".join(first)}</w:tr>'
        + (f"<w:tr>{'<w:tc/>' * last_row_cells}</w:tr>" if last_row_cells else "")
        + "</w:tbl>"
    )


def document(fio_run_children=0, last_row_cells=0):
    body = [
        paragraph(run("Индивидуальный план повышения квалификации педагога"), style="Title", align="center"),
        paragraph(),
        field_line("ФИО педагога:", 1, "FIO", fio_run_children),
        field_line("Предмет:", 2, "DISC"),
        field_line("Номер школы:", 6, "SCHOOL"),
        field_line("Район:", 7, "AREA"),
        field_line("Дата заполнения:", 3, "DT_NOW"),
        field_line("Дата следующей аттестации:", 4, "DT_NEXT"),
        paragraph(),
        paragraph(run("План повышения квалификации", bold=True), align="center", after="120"),
        plan_table(last_row_cells),
        paragraph(),
        field_line("Всего часов по плану:", 8, "HOURS"),
        paragraph(),
        paragraph(run("Подпись педагога: ______________________ / ______________________ /"), after="240"),
        paragraph(run("Подпись методиста: _____________________ / ______________________ /"), after="240"),
        paragraph(run("«____» ________________ 20____ г.")),
    ]
    section = (
        f'<w:sectPr><w:pgSz w:w="{PAGE_W}" w:h="{PAGE_H}" w:orient="landscape"/>'
        f'<w:pgMar w:top="{MARGIN}" w:right="{MARGIN}" w:bottom="{MARGIN}" w:left="{MARGIN}" '
        'w:header="709" w:footer="709" w:gutter="0"/><w:cols w:space="708"/></w:sectPr>'
    )
    return f'{DECL}<w:document xmlns:w="{W_NS}" xmlns:r="{R_NS}"><w:body>{"".join(body)}{section}</w:body></w:document>'


STYLES = f"""{DECL}<w:styles xmlns:w="{W_NS}">
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" w:eastAsia="Times New Roman" w:cs="Times New Roman"/><w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="ru-RU" w:eastAsia="ru-RU" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="240"/><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="TableText"><w:name w:val="Table Text"/><w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:before="40" w:after="40"/></w:pPr><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr></w:style>
<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style>
<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:semiHidden/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>
</w:styles>"""

SETTINGS = f"""{DECL}<w:settings xmlns:w="{W_NS}"><w:defaultTabStop w:val="708"/><w:characterSpacingControl w:val="doNotCompress"/><w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat><w:themeFontLang w:val="ru-RU"/></w:settings>"""

CONTENT_TYPES = f"""{DECL}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/><Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>"""

ROOT_RELS = f"""{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/></Relationships>"""

DOCUMENT_RELS = f"""{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/></Relationships>"""

CORE = f"""{DECL}<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>Индивидуальный план повышения квалификации педагога</dc:title><dc:language>ru-RU</dc:language></cp:coreProperties>"""

APP = f"""{DECL}<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>Лиментор</Application></Properties>"""


def main():
    parser = argparse.ArgumentParser(description="Writes the sample print template.")
    parser.add_argument("output", nargs="?", default=DEFAULT_OUTPUT)
    parser.add_argument("--fio-run-children", type=int, default=0)
    parser.add_argument("--last-row-cells", type=int, default=0)
    args = parser.parse_args()
    output = args.output
    parts = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", ROOT_RELS),
        ("docProps/core.xml", CORE),
        ("docProps/app.xml", APP),
        ("word/document.xml", document(args.fio_run_children, args.last_row_cells)),
        ("word/_rels/document.xml.rels", DOCUMENT_RELS),
        ("word/styles.xml", STYLES),
        ("word/settings.xml", SETTINGS),
    ]
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, text.encode("utf-8"))


if __name__ == "__main__":
    main()
