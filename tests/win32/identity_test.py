#!/usr/bin/python3
"""Reads Z_PALTO.SCR's identity back from the built file: the PE header, the version block
field by field, the name string, the manifest, and the icon byte by byte against the .ico
the build drew.

  identity_test.py Z_PALTO.SCR ICON.ico [SETUP.exe]

The setup program, when given, carries the same icon sizes.
"""
import struct
import sys

import pefile

RT_ICON, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 6, 14, 16, 24
JAPANESE = 0x0411
STANDARD_16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
               (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
               (255, 0, 255), (0, 255, 255), (255, 255, 255)]
STRINGS = {
    'FileVersion': '1.00', 'ProductVersion': '1.00', 'ProductName': 'SCRNSAVE:MIRAVEX ﾎﾟﾙｶﾞ',
    'InternalName': 'Z_PALTO', 'OriginalFilename': 'Z_PALTO.SCR', 'CompanyName': 'MIRAVEX',
    'FileDescription': 'SCRNSAVE:MIRAVEX ﾎﾟﾙｶﾞ',
}
# A static build needs nothing beyond what every Windows has.
SYSTEM_DLLS = {'advapi32.dll', 'comctl32.dll', 'gdi32.dll', 'kernel32.dll', 'msvcrt.dll', 'ole32.dll', 'shell32.dll',
               'user32.dll', 'winmm.dll'}

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def resources(pe):
    """{(type, id): (language, bytes)}"""
    out = {}
    if not hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
        return out
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for e in t.directory.entries:
            for lang in e.directory.entries:
                d = lang.data.struct
                out[(t.id, e.id)] = (lang.id, pe.get_data(d.OffsetToData, d.Size))
    return out


def check_header(pe):
    expect(pe.FILE_HEADER.Machine == 0x8664, 'not a 64-bit x86 program')
    expect(pe.OPTIONAL_HEADER.Subsystem == 2, 'not a GUI program')
    imports = {i.dll.decode().lower() for i in pe.DIRECTORY_ENTRY_IMPORT}
    expect(imports <= SYSTEM_DLLS, 'imports beyond the system: %s' % sorted(imports - SYSTEM_DLLS))


def check_version(pe, res):
    expect(res.get((RT_VERSION, 1), (0,))[0] == JAPANESE, 'the version block is not Japanese')
    if not hasattr(pe, 'VS_FIXEDFILEINFO'):
        return expect(False, 'no version block')
    f = pe.VS_FIXEDFILEINFO[0]
    expect((f.FileVersionMS, f.FileVersionLS) == (0x10000, 0), 'file version is not 1.0.0.0')
    expect((f.ProductVersionMS, f.ProductVersionLS) == (0x10000, 0), 'product version is not 1.0.0.0')
    expect(f.FileFlags == 0, 'file flags set: %#x' % f.FileFlags)
    expect(f.FileOS == 0x40004, 'target system %#x is not VOS_NT_WINDOWS32' % f.FileOS)
    expect(f.FileType == 1, 'file type %d is not an application' % f.FileType)
    tables, translations = {}, []
    for info in pe.FileInfo[0]:
        if info.Key == b'StringFileInfo':
            for table in info.StringTable:
                tables[table.LangID.decode()] = {k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b'VarFileInfo':
            for var in info.Var:
                translations.append(var.entry.get(b'Translation'))
    expect(list(tables) == ['041103A4'], 'string tables: %s' % list(tables))
    got = tables.get('041103A4', {})
    for key, value in STRINGS.items():
        expect(got.get(key) == value, '%s is %r, not %r' % (key, got.get(key), value))
    expect(set(got) == set(STRINGS), 'unexpected fields: %s' % sorted(set(got) - set(STRINGS)))
    expect(translations == ['0x0411 0x03a4'], 'translation: %s' % translations)


def check_name(res):
    lang, block = res.get((RT_STRING, 1), (0, b''))  # strings 0 to 15
    expect(lang == JAPANESE, 'the string table is not Japanese')
    strings, at = [], 0
    while at + 2 <= len(block) and len(strings) < 16:
        (n,) = struct.unpack_from('<H', block, at)
        strings.append(block[at + 2:at + 2 + 2 * n].decode('utf-16-le'))
        at += 2 + 2 * n
    expect(len(strings) > 1 and strings[1] == 'MIRAVEX ﾎﾟﾙｶﾞ', 'string 1 is %r' % (strings[1:2],))


def check_manifest(res):
    manifest = res.get((RT_MANIFEST, 1), (0, b''))[1].decode()
    expect('PerMonitorV2' in manifest, 'the manifest does not ask for per-monitor DPI awareness')
    expect('Microsoft.Windows.Common-Controls' in manifest and 'version="6.0.0.0"' in manifest,
           'the manifest does not ask for common controls 6')


def check_icon(res, ico_path):
    """The group holds the drawn .ico's images, byte for byte and in its order: the 16-colour
    32 x 32 design first, then 16, 24 and 48 in true colour and 256 as PNG."""
    ico = open(ico_path, 'rb').read()
    _, kind, count = struct.unpack_from('<HHH', ico, 0)
    expect(kind == 1, 'the drawn .ico is not an icon')
    drawn = []
    for i in range(count):
        fields = struct.unpack_from('<BBBBHHII', ico, 6 + 16 * i)
        drawn.append((fields[:7], ico[fields[7]:fields[7] + fields[6]]))

    groups = [key for key in res if key[0] == RT_GROUP_ICON]
    expect(groups == [(RT_GROUP_ICON, 1)], 'icon groups: %s' % groups)
    lang, group = res.get((RT_GROUP_ICON, 1), (0, b''))
    expect(lang == JAPANESE, 'the icon group is not Japanese')
    expect(group[:6] == struct.pack('<HHH', 0, 1, count), 'the icon group does not hold the .ico\'s images')
    entries = [struct.unpack_from('<BBBBHHIH', group, 6 + 14 * i) for i in range(count)]
    sides = [e[0] or 256 for e in entries]
    expect(sorted(sides) == [16, 24, 32, 48, 256], 'icon sizes: %s' % sides)
    images = sorted(key for key in res if key[0] == RT_ICON)
    expect(images == [(RT_ICON, 30001 + i) for i in range(count)], 'icon images: %s' % images)
    for entry, (fields, image) in zip(entries, drawn):
        expect(entry[:7] == fields, 'icon group entry %s differs from the .ico\'s %s' % (entry, fields))
        data = res.get((RT_ICON, entry[7]), (0, b''))[1]
        expect(data == image, 'icon image %d differs from the drawn icon' % entry[7])
        if (entry[0] or 256) == 256:
            expect(data.startswith(b'\x89PNG'), 'the 256 px icon is not a PNG')
        elif entry[0] != 32:
            header = struct.unpack_from('<IiiHH', data, 0)
            expect(header == (40, entry[0], 2 * entry[0], 1, 32), 'icon %d header: %s' % (entry[0], header))
    w, h, colours, _, planes, bits, nbytes, image_id = entries[0] if entries else (0,) * 8
    expect((w, h, colours, planes, bits, nbytes, image_id) == (32, 32, 16, 1, 4, 744, 30001),
           'first icon group entry: %s' % ((w, h, colours, planes, bits, nbytes, image_id),))
    data = res.get((RT_ICON, 30001), (0, b''))[1]

    header = struct.unpack_from('<IiiHHI', data, 0)
    expect(header == (40, 32, 64, 1, 4, 0), 'icon bitmap header: %s' % (header,))
    expect(len(data) == 744, 'icon image holds %d bytes' % len(data))
    palette = [tuple(data[40 + 4 * i:43 + 4 * i][::-1]) for i in range(16)]
    expect(palette == STANDARD_16, 'the icon palette is not the standard 16 colours')
    expect(data[40 + 64 + 512:] == bytes(128), 'the icon mask is not all opaque')
    expect(len(set(data[104:616])) > 2, 'the icon is a plain fill')


def check_setup_icon(setup):
    res = resources(pefile.PE(setup))
    groups = [group for key, (_, group) in res.items() if key[0] == RT_GROUP_ICON]
    expect(len(groups) == 1, 'the setup program has %d icon groups' % len(groups))
    group = groups[0] if groups else bytes(6)
    sides = sorted(group[6 + 14 * i] or 256 for i in range(struct.unpack_from('<H', group, 4)[0]))
    expect(sides == [16, 24, 32, 48, 256], 'the setup program\'s icon sizes: %s' % sides)


def main(scr, ico, setup=None):
    pe = pefile.PE(scr)
    res = resources(pe)
    check_header(pe)
    check_version(pe, res)
    check_name(res)
    check_manifest(res)
    check_icon(res, ico)
    if setup:
        check_setup_icon(setup)
    for f in failures:
        print('FAILED:', f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
