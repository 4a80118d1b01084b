# Reads the one sheet of an .xls file with xlrd and prints its cells as JSON:
# numbers as the hex of their little-endian IEEE bytes, so that the
# comparison is exact; the bold cells, and the number formats other than
# General. Anything xlrd logs goes to standard error.
import json
import struct
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=sys.stderr)
sheet = book.sheet_by_index(0)
rows = []
bold = []
formats = []
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            row.append(["n", struct.pack("<d", cell.value).hex()])
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            row.append(["s", cell.value])
        elif cell.ctype == xlrd.XL_CELL_EMPTY:
            row.append(["e"])
        elif cell.ctype == xlrd.XL_CELL_ERROR:
            row.append(["x", xlrd.error_text_from_code[cell.value]])
        else:
            row.append(["?", cell.ctype])
        if cell.ctype != xlrd.XL_CELL_EMPTY:
            font = book.font_list[book.xf_list[cell.xf_index].font_index]
            if font.bold:
                bold.append([r, c])
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            if fmt != "General":
                formats.append([r, c, fmt])
    rows.append(row)
json.dump({"sheets": book.nsheets, "name": sheet.name, "biff": book.biff_version,
           "codepage": book.codepage, "rows": rows, "bold": bold, "formats": formats}, sys.stdout)
