#!/usr/bin/env python3
"""Writes the byte images of small geographic databases from the documented
file layouts, independently of the C++ code, for the database tests to
compare whole files against.

    python3 tools/dbfixtures/make_fixtures.py tests/fixtures/database

Each folder holds world.nrvgds, world.nrvgdd and world.nrvgi0 .. world.nrvgi4:
  new/    a database just created (all files missing before)
  first/  new, then AddTown "Basel" and AddRiver "Rhine" (three points)
  blob/   new, Description and Revision set, a 5-byte BLOB from memory, then
          a lake without points
The calls that make them are spelled out in tests/database/test_geodb_files.cpp.
"""
import os
import struct
import sys

GIT_TOWN, GIT_LAKE, GIT_RIVER, GIT_BLOB = 1, 3, 4, 7


def short_string(text, capacity, fill):
    raw = text.encode("cp1252")
    assert len(raw) <= capacity
    return bytes([len(raw)]) + raw + fill * (capacity - len(raw))


def header(highest_id, description="", revision=0):
    # HighestID, DBVersion 4, Description (capacity 63), Revision, 184 reserved.
    h = struct.pack("<ii", highest_id, 4) + short_string(description, 63, b"\0")
    h += struct.pack("<i", revision) + bytes(184)
    assert len(h) == 260
    return h


def record(item_id, name, altitude, class_flag, tag, blob_offset, date, state,
           lat_low, lat_high, long_low, long_high, kind, num_points, closed):
    # ItemId 0, Name 4, Altitude 64, ClassFlag 68, Tag 72, BlobOffset 76, Date 80,
    # StateFlag 88, box 92..107, ItemKind 108, NumPoints/Size 112, Closed 116.
    r = struct.pack("<i", item_id) + short_string(name, 59, b" ")
    r += struct.pack("<f", altitude) + bytes([class_flag]) + bytes(3)
    r += struct.pack("<ii", tag, blob_offset)
    r += struct.pack("<d", date) + struct.pack("<i", state)
    r += struct.pack("<ffff", lat_low, lat_high, long_low, long_high)
    r += bytes([kind]) + bytes(3) + struct.pack("<i", num_points)
    r += bytes([1 if closed else 0]) + bytes(3)
    assert len(r) == 120
    return r


def meta(keywords, caption, file_path, descriptor, comment):
    m = short_string(keywords, 255, b"\0") + short_string(caption, 127, b"\0")
    m += short_string(file_path, 127, b"\0") + short_string(descriptor, 255, b"\0")
    m += short_string(comment, 255, b"\0")
    assert len(m) == 1024
    return m


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def insert(index, key, rec_no):
    """Insertion into a sorted index as documented: bisection, the new entry
    placed at the position found (before an equal key the search met)."""
    n = len(index)
    p = 0
    if n:
        lo, hi, found = 0, n - 1, False
        while hi >= lo and not found:
            p = (lo + hi) // 2
            if index[p][0] < key:
                lo = p + 1
            elif index[p][0] != key:
                hi = p - 1
            else:
                found = True
        if index[p][0] < key:
            p += 1
    index.insert(p, (key, rec_no))


class Db:
    def __init__(self):
        self.highest = 0
        self.description = ""
        self.revision = 0
        self.records = []
        self.data = bytearray()  # the block heap after the header
        self.ix = [[] for _ in range(5)]

    def add(self, kind, name, date, state, box, altitude, class_flag, tag,
            points=None, closed=False, blob=None):
        self.highest += 1
        offset = -1
        count = 0
        if points is not None:
            box = (90.0, -90.0, 180.0, -180.0)
            lat_low, lat_high, long_low, long_high = box
            for lat, lon in points:
                lat_low, lat_high = min(lat_low, lat), max(lat_high, lat)
                long_low, long_high = min(long_low, lon), max(long_high, lon)
            box = (lat_low, lat_high, long_low, long_high)
            offset = 260 + len(self.data)
            count = len(points)
            for lat, lon in points:
                self.data += struct.pack("<ff", lat, lon)
        if blob is not None:
            meta_bytes, payload = blob
            offset = 260 + len(self.data)
            count = len(payload)
            self.data += meta_bytes + payload
        box = tuple(f32(v) for v in box)
        rec_no = len(self.records)
        self.records.append(record(self.highest, name, altitude, class_flag, tag, offset,
                                   date, state, *box, kind, count, closed))
        insert(self.ix[0], self.highest, rec_no)
        for k in range(4):
            insert(self.ix[k + 1], box[k], rec_no)

    def write(self, folder):
        os.makedirs(folder, exist_ok=True)
        base = os.path.join(folder, "world")
        files = {
            ".nrvgds": b"".join(self.records),
            ".nrvgdd": header(self.highest, self.description, self.revision) + bytes(self.data),
            ".nrvgi0": b"".join(struct.pack("<ii", key, r) for key, r in self.ix[0]),
        }
        for k in range(1, 5):
            files[".nrvgi%d" % k] = b"".join(struct.pack("<fi", key, r) for key, r in self.ix[k])
        for ext, content in files.items():
            with open(base + ext, "wb") as f:
                f.write(content)


def main(out):
    Db().write(os.path.join(out, "new"))

    first = Db()
    first.add(GIT_TOWN, "Basel", 45000.5, 3, (47.5625, 47.5625, 7.5625, 7.5625), 260.0, 2, 77)
    first.add(GIT_RIVER, "Rhine", 45001.25, -1, (0, 0, 0, 0), 250.5, 4, -5,
              points=[(47.5, 7.5625), (46.75, 8.0), (47.0, 7.75)], closed=False)
    first.write(os.path.join(out, "first"))

    blob = Db()
    blob.description = "Fixture database"
    blob.revision = 7
    blob.add(GIT_BLOB, "notes.txt", 45100.0, 1, (10.5, 11.5, 20.25, 21.75), 0.0, 9, 123,
             blob=(meta("alpha beta", "Notes", "", "text/plain", "fixture"), b"hello"))
    blob.add(GIT_LAKE, "Pond", 45100.5, 0, (1, 2, 3, 4), 12.0, 0, 0, points=[], closed=True)
    blob.write(os.path.join(out, "blob"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/database")
