# Walks the records of an .xls Workbook stream and checks what xlrd and
# LibreOffice do not look at but Excel relies on: record sizes, the sheet
# position in BOUNDSHEET, INDEX -> DBCELL -> ROW -> cell offsets, DIMENSIONS,
# and the EXTSST positions of the shared strings. Exits non-zero on a fault.
import bisect
import struct
import sys

from xlrd.compdoc import CompDoc

CELLS = {0x00FD, 0x0203, 0x027E, 0x0205}
ROW, DBCELL, INDEX, CONTINUE = 0x0208, 0x00D7, 0x020B, 0x003C

doc = CompDoc(open(sys.argv[1], "rb").read(), logfile=sys.stderr)
wb = doc.get_named_stream("Workbook")
records = []
pos = 0
while pos < len(wb):
    rid, size = struct.unpack_from("<HH", wb, pos)
    assert size <= 8224, "record %04x at %d has %d bytes" % (rid, pos, size)
    records.append((pos, rid, wb[pos + 4:pos + 4 + size]))
    pos += 4 + size
assert pos == len(wb), "stream ends inside a record"
at = {p: (i, rid, body) for i, (p, rid, body) in enumerate(records)}
ids = [rid for _, rid, _ in records]
assert ids[0] == 0x0809 and ids.count(0x0809) == 2 and ids.count(0x000A) == 2 and ids[-1] == 0x000A

# The sheet substream starts where BOUNDSHEET says.
boundsheet = next(body for _, rid, body in records if rid == 0x0085)
sheet_pos = struct.unpack_from("<I", boundsheet)[0]
assert at[sheet_pos][1] == 0x0809 and struct.unpack_from("<H", at[sheet_pos][2], 2)[0] == 0x10
sheet_first = at[sheet_pos][0]

# Every cell record of the sheet.
cells = []
for p, rid, body in records[sheet_first:]:
    if rid in CELLS:
        row, col = struct.unpack_from("<HH", body)
        cells.append((p, row, col))
order = [(row, col) for _, row, col in cells]
assert order == sorted(order) and len(set(order)) == len(order), "cells out of order"
by_row = {}
for p, row, col in cells:
    by_row.setdefault(row, []).append((row, col))
cell_positions = [p for p, _, _ in cells]

dims = next(body for _, rid, body in records[sheet_first:] if rid == 0x0200)
rw_mic, rw_mac, col_mic, col_mac = struct.unpack_from("<IIHH", dims)
if cells:
    assert (rw_mic, rw_mac) == (min(r for _, r, _ in cells), max(r for _, r, _ in cells) + 1), "DIMENSIONS rows"
    assert (col_mic, col_mac) == (min(c for _, _, c in cells), max(c for _, _, c in cells) + 1), "DIMENSIONS columns"
else:
    assert (rw_mic, rw_mac, col_mic, col_mac) == (0, 0, 0, 0)

# INDEX -> DBCELL -> ROW -> cells.
index_pos, _, index = next(r for r in records[sheet_first:] if r[1] == INDEX)
_, i_mic, i_mac, defcolwidth = struct.unpack_from("<IIII", index)
assert at[defcolwidth][1] == 0x0055, "INDEX does not point at DEFCOLWIDTH"
dbcells = [struct.unpack_from("<I", index, 16 + 4 * k)[0] for k in range((len(index) - 16) // 4)]
assert dbcells == [p for p, rid, _ in records if rid == DBCELL], "INDEX lists other DBCELLs"
found = []
for db in dbcells:
    i_db, _, body = at[db]
    first_row = db - struct.unpack_from("<I", body)[0]
    i = at[first_row][0]
    rows = []
    while records[i][1] == ROW:
        rows.append(records[i])
        i += 1
    offsets = [struct.unpack_from("<H", body, 4 + 2 * k)[0] for k in range((len(body) - 4) // 2)]
    assert len(offsets) == len(rows), "DBCELL has %d offsets for %d rows" % (len(offsets), len(rows))
    assert len({struct.unpack_from("<H", b)[0] // 32 for _, _, b in rows}) == 1, "rows of several blocks"
    cursor = first_row + 20
    for (_, _, row_body), offset in zip(rows, offsets):
        cursor += offset
        rw, first_col, end_col = struct.unpack_from("<HHH", row_body)
        assert at[cursor][1] in CELLS, "DBCELL offset misses a cell"
        row_cells = by_row[rw]
        assert struct.unpack_from("<HH", at[cursor][2]) == row_cells[0], "DBCELL offset misses the row's first cell"
        assert (first_col, end_col) == (row_cells[0][1], row_cells[-1][1] + 1), "ROW column span"
        found.append(rw)
    # The block's cells lie between its ROW records and its DBCELL.
    inside = cells[bisect.bisect_right(cell_positions, first_row):bisect.bisect_left(cell_positions, db)]
    assert sum(len(by_row[struct.unpack_from("<H", b)[0]]) for _, _, b in rows) == len(inside), \
        "cells of the block outside it"
    assert {r for _, r, _ in inside} == {struct.unpack_from("<H", b)[0] for _, _, b in rows}
assert found == sorted({r for _, r, _ in cells}), "rows without a ROW record"
assert (i_mic, i_mac) == ((found[0], found[-1] + 1) if found else (0, 0)), "INDEX rows"

# The shared strings, parsed across CONTINUE records, and EXTSST.
i_sst = next(i for i, (_, rid, _) in enumerate(records) if rid == 0x00FC)
chain = [records[i_sst]]
k = i_sst + 1
while records[k][1] == CONTINUE:
    chain.append(records[k])
    k += 1
total, unique = struct.unpack_from("<II", chain[0][2])
rec, off = 0, 8
starts = []
for n in range(unique):
    if off == len(chain[rec][2]):
        rec, off = rec + 1, 0
    body = chain[rec][2]
    assert off + 3 <= len(body), "string header split across records"
    starts.append((chain[rec][0] + 4 + off, off + 4))
    cch, flags = struct.unpack_from("<HB", body, off)
    assert flags & 0x0C == 0
    off += 3
    unit = 2 if flags & 1 else 1
    while cch:
        if off == len(chain[rec][2]):
            rec, off = rec + 1, 0
            unit = 2 if chain[rec][2][0] & 1 else 1
            off = 1
        take = min(cch, (len(chain[rec][2]) - off) // unit)
        assert take > 0, "string characters split inside a character"
        cch -= take
        off += take * unit
assert rec == len(chain) - 1 and off == len(chain[rec][2]), "SST has bytes left over"
assert total == sum(1 for _, rid, _ in records if rid == 0x00FD), "SST use count"
_, rid, ext = records[k]
assert rid == 0x00FF, "EXTSST must follow the SST"
dsst = struct.unpack_from("<H", ext)[0]
buckets = (len(ext) - 2) // 8
assert dsst >= 8 and buckets == (unique + dsst - 1) // dsst and buckets <= 128
for b in range(buckets):
    ib, cb = struct.unpack_from("<IH", ext, 2 + 8 * b)
    assert (ib, cb) == starts[b * dsst], "EXTSST bucket %d" % b
print("ok %d" % (len(chain) - 1))
