# Reads the layout of the one sheet of an .xls file with xlrd and prints it
# as JSON: column widths in characters, for each cell whether its text wraps,
# and each row's height in twips.
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=sys.stderr)
sheet = book.sheet_by_index(0)
widths = [sheet.colinfo_map[c].width / 256 if c in sheet.colinfo_map else None for c in range(sheet.ncols)]
wrapped = [[bool(book.xf_list[sheet.cell_xf_index(r, c)].alignment.text_wrapped) for c in range(sheet.ncols)]
           for r in range(sheet.nrows)]
heights = [sheet.rowinfo_map[r].height if r in sheet.rowinfo_map else None for r in range(sheet.nrows)]
json.dump({"widths": widths, "wrapped": wrapped, "heights": heights}, sys.stdout)
