#!/usr/bin/env python3
"""What a Windows program file says of itself through its resources.

    pe_resources.py EXE [ICO]

prints one line each:
    FixedVersion=<a.b.c.d>            the file version of the fixed part of the version resource
    <Key>=<value>                     each string of the version resource (ProductVersion, ...)
    ExecutionLevel=<level>            what the manifest asks for (asInvoker, requireAdministrator)
    IconImages=<found>/<total>        with ICO: how many of its images the program carries as
                                      icons, byte for byte
Exits with status 1 when EXE is no PE file or has no resources."""
import re
import struct
import sys

RT_ICON, RT_VERSION, RT_MANIFEST = 3, 16, 24


def resources(data):
    """Every resource as {type: [bytes, ...]} (all names and languages)."""
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 8 * 2)
    if not rsrc_size:
        raise ValueError("no resources")
    sections = []
    for i in range(count):
        _, virtual_size, address, raw_size, raw = struct.unpack_from(
            "<8sIIII", data, optional + optional_size + 40 * i)
        sections.append((address, max(virtual_size, raw_size), raw))

    def offset(rva):
        for address, size, raw in sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError("address outside the sections")

    base = offset(rsrc_rva)

    def entries(table):
        named, numbered = struct.unpack_from("<HH", data, table + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", data, table + 16 + 8 * i)

    found = {}
    for kind, names in entries(base):
        for _, languages in entries(base + (names & 0x7FFFFFFF)):
            for _, leaf in entries(base + (languages & 0x7FFFFFFF)):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = offset(rva)
                found.setdefault(kind, []).append(data[start:start + size])
    return found


def align(n):
    return (n + 3) & ~3


def version_info(blob):
    """The fixed file version and the strings of a VS_VERSIONINFO block."""
    strings = {}
    fixed = None

    def walk(start, end, path):
        nonlocal fixed
        while start + 6 <= end:
            length, value_length, text = struct.unpack_from("<HHH", blob, start)
            if length == 0:
                break
            key_end = start + 6
            while blob[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = blob[start + 6:key_end].decode("utf-16-le")
            value = align(key_end + 2)
            value_size = value_length * 2 if text else value_length
            if key == "VS_VERSION_INFO" and value_length >= 52:
                signature, _, ms, ls = struct.unpack_from("<IIII", blob, value)
                if signature == 0xFEEF04BD:
                    fixed = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            elif text and len(path) == 3 and path[1] == "StringFileInfo":
                raw = blob[value:min(value + value_size, start + length)]
                strings[key] = raw.decode("utf-16-le", "replace").split("\0")[0]
            walk(align(value + value_size), start + length, path + [key])
            start = align(start + length)

    walk(0, len(blob), [])
    return fixed, strings


def icon_images(path):
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise ValueError(path + " is no icon file")
    images = []
    for i in range(count):
        size, start = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[start:start + size])
    return images


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        found = resources(data)
    except (ValueError, struct.error) as error:
        print("%s: %s" % (sys.argv[1], error), file=sys.stderr)
        return 1
    for blob in found.get(RT_VERSION, [])[:1]:
        fixed, strings = version_info(blob)
        if fixed:
            print("FixedVersion=" + fixed)
        for key, value in strings.items():
            print("%s=%s" % (key, value))
    for blob in found.get(RT_MANIFEST, [])[:1]:
        level = re.search(rb'requestedExecutionLevel\s+level="([^"]+)"', blob)
        if level:
            print("ExecutionLevel=" + level.group(1).decode())
    if len(sys.argv) == 3:
        images = icon_images(sys.argv[2])
        carried = set(found.get(RT_ICON, []))
        print("IconImages=%d/%d" % (sum(image in carried for image in images), len(images)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
