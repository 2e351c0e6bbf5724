#!/usr/bin/env python3
"""Checks the signed Windows program before it is published:

    check-windows-program.py <program.exe> <roots.pem> <version>

- its Authenticode signature verifies against the roots (osslsigncode verify);
- its version resource: fixed file and product version <version>, and the strings Windows shows
  (company, description, product, versions, original file name) in US English, Unicode;
- its manifest (type 24, id 1): administrator rights without UI access, version 6 of the
  common controls, per-monitor DPI awareness (v2, with per-monitor and "true/pm" for older
  systems);
- the skin ("ZIPRES" 138) and the icon group 143 are there.
Prints one line per fault and exits 1 when there is any.
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

RT_ICON_GROUP, RT_VERSION, RT_MANIFEST = 14, 16, 24
RESOURCE_DIRECTORY = 2


class Pe:
    """The resource tree of a PE file (32- or 64-bit)."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.resources_rva = struct.unpack_from("<I", data, directories + 8 * RESOURCE_DIRECTORY)[0]
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            virtual_size, rva, raw_size, raw = struct.unpack_from("<4I", data, at + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw))
        self.resources = self.offset(self.resources_rva)

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address %#x lies in no section" % rva)

    def entries(self, at):
        named, numbered = struct.unpack_from("<HH", self.data, self.resources + at + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, self.resources + at + 16 + 8 * i)
            if name & 0x80000000:
                text_at = self.resources + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, text_at)[0]
                name = self.data[text_at + 2:text_at + 2 + 2 * length].decode("utf-16-le")
            yield name, target

    def resource(self, kind, name):
        """The first language's bytes of resource <kind>/<name>, or None."""
        for found_kind, kinds in self.entries(0):
            if found_kind != kind:
                continue
            for found_name, names in self.entries(kinds & 0x7FFFFFFF):
                if found_name != name:
                    continue
                for _, leaf in self.entries(names & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, self.resources + leaf)
                    start = self.offset(rva)
                    return self.data[start:start + size]
        return None


def version_block(data, at):
    """One block of a version resource: key, value bytes, text flag, children, end."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_size]
    children, child = [], (value_at + value_size + 3) & ~3
    while child < at + length:
        block = version_block(data, child)
        children.append(block)
        child = (block[4] + 3) & ~3
    return key, value, is_text, children, at + length


def check_version(block, version, faults):
    if block is None:
        return faults.append("no version resource")
    key, fixed, _, children, _ = version_block(block, 0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        return faults.append("the version resource is not a VS_VERSION_INFO")
    def dotted(high, low):
        return "%d.%d.%d.%d" % (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", fixed, 8)
    for what, found in (("file", dotted(file_ms, file_ls)), ("product", dotted(product_ms, product_ls))):
        if found != version:
            faults.append("fixed %s version %s, expected %s" % (what, found, version))
    strings = {}
    for child_key, _, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for table_key, _, _, values, _ in tables:
                if table_key.upper() == "040904B0":
                    strings = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _, _, _ in values}
    expected = {"CompanyName": "Corvane", "FileDescription": "Wayloft online installer",
                "FileVersion": version, "ProductName": "Wayloft", "ProductVersion": version,
                "OriginalFilename": "Wayloft-online-setup.exe"}
    for name, value in expected.items():
        if strings.get(name) != value:
            faults.append("version string %s is %r, expected %r" % (name, strings.get(name), value))


def check_manifest(text, faults):
    if text is None:
        return faults.append("no manifest (type 24, id 1)")
    v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    root = ElementTree.fromstring(text)
    levels = root.findall(".//%srequestedExecutionLevel" % v3)
    if [(e.get("level"), e.get("uiAccess")) for e in levels] != [("requireAdministrator", "false")]:
        faults.append("the manifest does not ask for administrator rights without UI access")
    controls = [e.attrib for e in root.findall("%sdependency/%sdependentAssembly/%sassemblyIdentity" % (v1, v1, v1))
                if e.get("name") == "Microsoft.Windows.Common-Controls"]
    if not any(c.get("version") == "6.0.0.0" and c.get("publicKeyToken") == "6595b64144ccf1df" for c in controls):
        faults.append("the manifest does not bind version 6 of the common controls")
    settings = "%sapplication/%swindowsSettings/" % (v3, v3)
    aware = [e.text.strip() for e in root.findall(settings + "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware")]
    awareness = [[part.strip() for part in e.text.split(",")]
                 for e in root.findall(settings + "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness")]
    if aware != ["true/pm"] or awareness != [["PerMonitorV2", "PerMonitor"]]:
        faults.append("the manifest does not declare per-monitor DPI awareness (v2, then per-monitor, "
                      "and true/pm for older systems)")


def main(program, roots, version):
    faults = []
    verify = subprocess.run(["osslsigncode", "verify", "-CAfile", roots, "-in", program],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if verify.returncode != 0:
        faults.append("the signature does not verify against %s:\n%s" % (roots, verify.stdout.strip()))
    with open(program, "rb") as f:
        pe = Pe(f.read())
    check_version(pe.resource(RT_VERSION, 1), version, faults)
    check_manifest(pe.resource(RT_MANIFEST, 1), faults)
    if not pe.resource("ZIPRES", 138):
        faults.append("no skin (\"ZIPRES\" 138)")
    if pe.resource(RT_ICON_GROUP, 143) is None:
        faults.append("no icon group 143")
    for fault in faults:
        print("check-windows-program: %s: %s" % (program, fault), file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: check-windows-program.py <program.exe> <roots.pem> <version>")
    sys.exit(main(*sys.argv[1:]))
