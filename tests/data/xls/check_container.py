# Checks a compound file the way a strict reader would and prints the SHA-1 of
# each named stream, read with xlrd's independent compound-document reader:
# file size, the header, FAT sectors marked FATSECT and DIFAT sectors DIFSECT,
# and the directory as a red-black tree sorted in compound-file order.
import hashlib
import json
import struct
import sys

from xlrd.compdoc import CompDoc

mem = open(sys.argv[1], "rb").read()
assert len(mem) % 512 == 0 and len(mem) >= 1024, "size %d" % len(mem)
sectors = len(mem) // 512 - 1
(minor, major, order, shift, mini_shift) = struct.unpack_from("<HHHHH", mem, 24)
assert (major, order, shift, mini_shift) == (3, 0xFFFE, 9, 6)
(dir_count, fat_count, dir_start, _, cutoff, minifat_start, minifat_count, difat_start,
 difat_count) = struct.unpack_from("<9I", mem, 40)
assert dir_count == 0 and cutoff == 4096


def sector(n):
    return mem[512 * (n + 1):512 * (n + 2)]


fat_sectors = list(struct.unpack_from("<109I", mem, 76))
difat_sectors = []
d = difat_start
while d != 0xFFFFFFFE:
    difat_sectors.append(d)
    entries = struct.unpack_from("<128I", sector(d))
    fat_sectors += entries[:127]
    d = entries[127]
assert len(difat_sectors) == difat_count
assert all(s == 0xFFFFFFFF for s in fat_sectors[fat_count:]), "DIFAT slots past the FAT"
fat_sectors = fat_sectors[:fat_count]
fat = []
for s in fat_sectors:
    fat += struct.unpack_from("<128I", sector(s))
assert len(fat) >= sectors
assert all(fat[s] == 0xFFFFFFFD for s in fat_sectors), "FAT sectors not marked"
assert all(fat[s] == 0xFFFFFFFC for s in difat_sectors), "DIFAT sectors not marked"
assert all(v == 0xFFFFFFFF for v in fat[sectors:]), "FAT entries past the end"

doc = CompDoc(mem, logfile=sys.stderr)
names = {}
nodes = doc.dirlist


def key(name):
    return (len(name), name.upper())


def walk(did):
    # Returns (black height, names in order) of the subtree at did.
    if did < 0:
        return 1, []
    node = nodes[did]
    lh, left = walk(node.left_DID)
    rh, right = walk(node.right_DID)
    assert lh == rh, "black heights differ under %r" % node.name
    if node.colour == 0:
        for child in (node.left_DID, node.right_DID):
            assert child < 0 or nodes[child].colour == 1, "red node with a red child"
    return lh + (node.colour == 1), left + [node.name] + right


root = nodes[0]
assert root.etype == 5 and root.colour == 1
if root.root_DID >= 0:
    assert nodes[root.root_DID].colour == 1, "tree root must be black"
_, ordered = walk(root.root_DID)
assert [key(n) for n in ordered] == sorted(key(n) for n in ordered), "directory not in order"
for name in ordered:
    names[name] = hashlib.sha1(doc.get_named_stream(name)).hexdigest()
json.dump(names, sys.stdout)
