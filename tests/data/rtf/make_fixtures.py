#!/usr/bin/python3
"""Regenerates the RTF fixtures of this folder (needs python3-docx and
LibreOffice's soffice). The fixtures are checked in: the tests never run this.

  libreoffice_unicode.rtf  a Russian .docx saved as RTF by LibreOffice: all
                           Cyrillic as \\uN with "?" fallbacks, surrogate pairs,
                           style sheet, a table.
  libreoffice_uc2.rtf      a windows-1251 text file opened and saved as RTF by
                           LibreOffice, which wrote two-byte fallbacks (\\uc2).
  wordpad_cp1251.rtf       the form in which WordPad and the Windows rich-text
                           box save Russian text: \\ansicpg1251, \\fcharset204
                           fonts and \\'hh escapes, \\uN only outside the code
                           page, toggles instead of groups, a picture.
                           LibreOffice 7 itself never writes \\'hh for Cyrillic,
                           so this one is written here and then read back with
                           LibreOffice to make sure it says what the tests expect.
"""
import os
import subprocess
import sys
import tempfile

import docx
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.shared import Pt, RGBColor

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "Инструкция по работе с программой"
LINE1 = "Заполните фамилию, имя и отчество педагога. Зелёный и красный цвет."
LINE2 = "Вторая строка абзаца."
LINE3 = "После табуляции."
RIGHT = "Справа: «кавычки» — тире, № 5, ёлка Ёж, €"
OUTSIDE = "Вне cp1251: Ω ☺ \U0001F600 конец"
LATIN = "Braces { } and backslash \\ latin."
LAST = "Последний абзац."


def soffice(args, workdir):
    profile = "file://" + os.path.join(workdir, "profile")
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile] + args,
                   check=True, cwd=workdir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_docx(path):
    d = docx.Document()
    p = d.add_paragraph()
    p.alignment = WD_ALIGN_PARAGRAPH.CENTER
    r = p.add_run(TITLE)
    r.bold = True
    r.font.size = Pt(16)
    r.font.color.rgb = RGBColor(0xC0, 0, 0)
    r.font.name = "Liberation Sans"

    def run(text, **kw):
        r = p.add_run(text)
        r.font.size = Pt(12)
        r.font.name = "Liberation Serif"
        for k, v in kw.items():
            if k == "color":
                r.font.color.rgb = RGBColor.from_string(v)
            else:
                setattr(r, k, v)
        return r

    p = d.add_paragraph()
    p.alignment = WD_ALIGN_PARAGRAPH.JUSTIFY
    run("Заполните ")
    run("фамилию", bold=True)
    run(", ")
    run("имя", italic=True)
    run(" и ")
    run("отчество", underline=True)
    run(" педагога. ")
    run("Зелёный", color="008000")
    run(" и ")
    run("красный", color="FF0000")
    run(" цвет.")
    run("").add_break()
    run(LINE2)
    run("").add_tab()
    run(LINE3)
    p = d.add_paragraph()
    p.alignment = WD_ALIGN_PARAGRAPH.RIGHT
    run(RIGHT)
    p = d.add_paragraph()
    run(OUTSIDE)
    p = d.add_paragraph()
    run(LATIN)
    t = d.add_table(rows=2, cols=2)
    for i, cell in enumerate(c for row in t.rows for c in row.cells):
        cell.text = "Ячейка %d" % (i + 1)
    p = d.add_paragraph()
    run(LAST)
    d.save(path)


def escape_1251(text):
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ord(ch) < 0x80:
            out.append(ch)
        else:
            try:
                out.append("\\'%02x" % ch.encode("cp1251")[0])
            except UnicodeEncodeError:
                for unit in range(0, len(ch.encode("utf-16-le")), 2):
                    n = int.from_bytes(ch.encode("utf-16-le")[unit:unit + 2], "little", signed=True)
                    out.append("\\u%d?" % n)
    return "".join(out)


def wordpad_rtf():
    e = escape_1251
    return (
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
        "{\\fonttbl{\\f0\\fswiss\\fcharset204{\\*\\fname Arial;}Arial CYR;}"
        "{\\f1\\froman\\fprq2\\fcharset204{\\*\\fname Times New Roman;}Times New Roman CYR;}}\r\n"
        "{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green128\\blue0;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\qc\\cf1\\b\\f0\\fs32 " + e(TITLE) + "\\cf0\\b0\\par\r\n"
        "\\pard\\qj\\f1\\fs24 " + e("Заполните ") + "\\b " + e("фамилию") + "\\b0 , \\i " + e("имя") + "\\i0  "
        + e("и") + " \\ul " + e("отчество") + "\\ulnone  " + e("педагога. ") + "\\cf2 " + e("Зелёный") + "\\cf0  "
        + e("и") + " \\cf3 " + e("красный") + "\\cf0  " + e("цвет.") + "\\line " + e(LINE2) + "\\tab " + e(LINE3) + "\\par\r\n"
        "\\pard\\qr " + e(RIGHT) + "\\par\r\n"
        "\\pard " + e(OUTSIDE) + "\\par\r\n"
        + e(LATIN) + "{\\pict\\wmetafile8\\picw265\\pich265\\picwgoal150\\pichgoal150 \r\n"
        "010009000003f6000000000010000000000005000000090200000000050000000102ffffff00\r\n"
        "7b7d5c7b0000}\\par\r\n"
        "\\f1 " + e(LAST) + "\\par\r\n}\r\n\x00"
    ).encode("ascii")


def main():
    with tempfile.TemporaryDirectory() as work:
        make_docx(os.path.join(work, "ru.docx"))
        soffice(["--convert-to", "rtf", "ru.docx"], work)
        os.replace(os.path.join(work, "ru.rtf"), os.path.join(HERE, "libreoffice_unicode.rtf"))

        with open(os.path.join(work, "uc2.txt"), "wb") as f:
            f.write("Первая строка текста, ёлка.\nВторая «строка» — №1 €\n".encode("cp1251"))
        soffice(["--infilter=Text (encoded):MS_1251,LF,Liberation Serif,ru-RU", "--convert-to", "rtf", "uc2.txt"], work)
        os.replace(os.path.join(work, "uc2.rtf"), os.path.join(HERE, "libreoffice_uc2.rtf"))

        wordpad = os.path.join(HERE, "wordpad_cp1251.rtf")
        with open(wordpad, "wb") as f:
            f.write(wordpad_rtf())
        # LibreOffice's own reading of it must give the expected text.
        soffice(["--convert-to", "txt:Text (encoded):UTF8", "--outdir", work, wordpad], work)
        with open(os.path.join(work, "wordpad_cp1251.txt"), encoding="utf-8-sig") as f:
            text = f.read()
        for expected in (TITLE, LINE1, LINE2, LINE3, RIGHT, OUTSIDE, LATIN, LAST):
            if expected not in text:
                sys.exit("LibreOffice reads wordpad_cp1251.rtf differently: %r missing in %r" % (expected, text))


if __name__ == "__main__":
    main()
