#!/usr/bin/env python3
"""Reads what the end-to-end snapshot check needs from PNG files, with the standard library only.

  png_facts.py check FOLDER CATALOGUE   every row's file: a PNG twice its points wide with an even
                                        height; the folder holds nothing else
  png_facts.py corner FILE R G B        the top-left pixel is (R, G, B) within 1 on each channel
  png_facts.py corners FOLDER PREFIX R G B   the same for every file whose name has the prefix
  png_facts.py same-corner FILE OTHER   both top-left pixels are the same within 1
Prints one line per fault and exits 1 when there is any.
"""
import struct
import sys
import zlib
from pathlib import Path

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    offset = len(SIGNATURE)
    while offset + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        yield kind, data[offset + 8:offset + 8 + length]
        offset += 12 + length


def header(data):
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    kind, body = next(chunks(data))
    if kind != b"IHDR":
        raise ValueError("the first chunk is not IHDR")
    width, height, depth, colour = struct.unpack(">IIBB", body[:10])
    return width, height, depth, colour


def corner(path):
    """The first pixel of the first row. With no row above and no pixel to its left, every PNG filter
    leaves that pixel's bytes as stored, so no unfiltering is needed."""
    data = Path(path).read_bytes()
    _, _, depth, colour = header(data)
    if depth != 8 or colour not in (2, 6):
        raise ValueError(f"{path}: 8-bit RGB or RGBA expected, got depth {depth} colour type {colour}")
    stream = b"".join(body for kind, body in chunks(data) if kind == b"IDAT")
    first = zlib.decompressobj().decompress(stream, 8)
    return tuple(first[1:4])


def near(one, other):
    return all(abs(a - b) <= 1 for a, b in zip(one, other))


def catalogue_rows(path):
    rows = []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            name, points = line.split("\t")
            rows.append((name, int(points)))
    return rows


def check(folder, catalogue):
    faults = []
    rows = catalogue_rows(catalogue)
    expected = {name + ".png" for name, _ in rows}
    present = {entry.name for entry in Path(folder).iterdir()}
    for extra in sorted(present - expected):
        faults.append(f"{extra}: not in the catalogue")
    for name, points in rows:
        file = Path(folder) / (name + ".png")
        if not file.is_file():
            faults.append(f"{file.name}: missing")
            continue
        try:
            width, height, _, _ = header(file.read_bytes())
        except ValueError as error:
            faults.append(f"{file.name}: {error}")
            continue
        if width != 2 * points:
            faults.append(f"{file.name}: {width} pixels wide, expected {2 * points}")
        if height % 2 != 0:
            faults.append(f"{file.name}: odd height {height}")
    return faults


def main(arguments):
    command = arguments[0] if arguments else ""
    if command == "check" and len(arguments) == 3:
        faults = check(arguments[1], arguments[2])
    elif command == "corner" and len(arguments) == 5:
        want = tuple(int(value) for value in arguments[2:5])
        got = corner(arguments[1])
        faults = [] if near(got, want) else [f"{Path(arguments[1]).name}: corner {got}, expected {want} within 1"]
    elif command == "corners" and len(arguments) == 6:
        want = tuple(int(value) for value in arguments[3:6])
        files = sorted(Path(arguments[1]).glob(arguments[2] + "*.png"))
        faults = [] if files else [f"no file begins with {arguments[2]}"]
        for file in files:
            got = corner(file)
            if not near(got, want):
                faults.append(f"{file.name}: corner {got}, expected {want} within 1")
    elif command == "same-corner" and len(arguments) == 3:
        one, other = corner(arguments[1]), corner(arguments[2])
        faults = [] if near(one, other) else [f"{Path(arguments[1]).name}: corner {one}, the other run's {other}"]
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
