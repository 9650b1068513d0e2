#!/usr/bin/python3
"""Prints what a Windows program's resources tell about it, one "name=value"
line each: the strings of its version resource, its fixed file and product
versions, from its manifest the execution level and each supported OS, and
each message of its message tables ("message ID=TEXT", line ends as \\n).

Usage: tests/install/pe_resources.py program.exe
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_MESSAGETABLE = 11
RT_MANIFEST = 24


def version(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def messages(table):
    """Prints each message of a message table: its blocks of identifiers,
    each entry a length, flags (1: UTF-16) and the text."""
    (count,) = struct.unpack_from("<I", table, 0)
    for block in range(count):
        low, high, offset = struct.unpack_from("<III", table, 4 + 12 * block)
        for identifier in range(low, high + 1):
            length, flags = struct.unpack_from("<HH", table, offset)
            raw = table[offset + 4:offset + length]
            text = raw.decode("utf-16-le" if flags & 1 else "latin-1")
            text = text.rstrip("\0").replace("\r", "").replace("\n", "\\n")
            print(f"message {identifier}={text}")
            offset += length


def main(path):
    pe = pefile.PE(path)
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                for name, value in table.entries.items():
                    print(f"{name.decode()}={value.decode()}")
    for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
        print("fixed FileVersion=" +
              version(fixed.FileVersionMS, fixed.FileVersionLS))
        print("fixed ProductVersion=" +
              version(fixed.ProductVersionMS, fixed.ProductVersionLS))
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id == RT_MESSAGETABLE:
            for name in kind.directory.entries:
                for language in name.directory.entries:
                    data = language.data.struct
                    messages(pe.get_data(data.OffsetToData, data.Size))
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                manifest = ElementTree.fromstring(
                    pe.get_data(data.OffsetToData, data.Size))
                for element in manifest.iter():
                    tag = element.tag.rpartition("}")[2]
                    if tag == "requestedExecutionLevel":
                        print("manifest level=" + element.get("level"))
                    elif tag == "supportedOS":
                        print("manifest supportedOS=" + element.get("Id"))


if __name__ == "__main__":
    main(sys.argv[1])
