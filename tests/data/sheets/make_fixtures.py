#!/usr/bin/python3
"""Writes the sheet fixtures of tests/sheets. Run once by hand from this folder:

    /usr/bin/python3 make_fixtures.py

Needs python3-openpyxl, python3-xlsxwriter, libreoffice-calc-nogui and python3-uno (Debian 12). The
tests only read the files this writes, never these programs. Every writer gets the same design sheet,
so the tests expect the same rows text from each.
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.styles import Alignment

HERE = os.path.dirname(os.path.abspath(__file__))

# The design sheet: rows 2 to 8, item name in B (B:D merged), type in E, table in F (F:G merged),
# description in H; A2:A4 merged vertically; a title in A1; row 3 hidden; row 5 empty.
ROWS = [
    ("Name_Sei", "String", "PERSONAL", "氏名(姓)"),
    ("Name_Mei", "String", "PERSONAL", "氏名(名)"),
    ("TEL", "String", "PERSONAL", "電話番号\n(携帯)"),
    None,
    ("eMail", "List", "PERSONAL", 'メール "主"'),
    ("  Address ", "String", "\u3000PERSONAL", "\u3000住所\u3000\u301c\uff5e\u2460\u3231"),
    ("Tab", "String", "", "a\tb"),
]
TITLE = "社員情報 仕様書"
GROUP = "個人"

# The numbers sheet: (value, format code or None, kind)
NUMBERS = [
    (1, None), (1.5, None), (0.30000000000000004, None), (1 / 3, None), (12345678901, None),
    (1e20, None), (1e-7, None), (-2.5, None), (3.14159, "0.00"), (1234567, "#,##0"), (0.125, "0%"),
    (45306, "yyyy/mm/dd"), (45306, 14), (True, None), ("007", None), ("=1/0", "#DIV/0!"),
    ('="a"&"b"', "ab"), (1234.5, "#,##0.00"), (0.5, "0.00%"), (12345, "0.00E+00"),
]


def openpyxl_book(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "設計書"
    ws["A1"] = TITLE
    ws["A2"] = GROUP
    ws.merge_cells("A2:A4")
    for i, row in enumerate(ROWS):
        r = i + 2
        if row is None:
            continue
        name, kind, table, text = row
        ws.cell(r, 2, name)
        ws.merge_cells(start_row=r, start_column=2, end_row=r, end_column=4)
        ws.cell(r, 5, kind)
        if table:
            ws.cell(r, 6, table)
        ws.merge_cells(start_row=r, start_column=6, end_row=r, end_column=7)
        ws.cell(r, 8, text).alignment = Alignment(wrap_text=True)
    ws.row_dimensions[3].hidden = True
    ns = wb.create_sheet("数値")
    for i, (value, fmt) in enumerate(NUMBERS):
        cell = ns.cell(i + 1, 2)
        ns.cell(i + 1, 1, "n%d" % (i + 1))
        if isinstance(value, str) and value.startswith("="):
            continue  # openpyxl keeps no cached results: formulas are the other writers' part
        cell.value = value
        if isinstance(fmt, str):
            cell.number_format = fmt
        elif fmt == 14:
            cell.number_format = "mm-dd-yy"  # openpyxl's name for built-in format 14
    wb.create_sheet("Empty")
    wb.save(path)


def xlsxwriter_book(path):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("設計書")
    wrap = wb.add_format({"text_wrap": True})
    bold = wb.add_format({"bold": True})
    ws.write_string(0, 0, TITLE)
    ws.merge_range(1, 0, 3, 0, GROUP)
    for i, row in enumerate(ROWS):
        r = i + 1
        if row is None:
            continue
        name, kind, table, text = row
        ws.merge_range(r, 1, r, 3, name)
        ws.write_string(r, 4, kind)
        ws.merge_range(r, 5, r, 6, table)
        if text.startswith("メール"):
            ws.write_rich_string(r, 7, bold, "メール ", '"主"')  # rich text: two runs
        else:
            ws.write_string(r, 7, text, wrap)
    ws.set_row(2, None, None, {"hidden": True})
    ns = wb.add_worksheet("数値")
    for i, (value, fmt) in enumerate(NUMBERS):
        ns.write_string(i, 0, "n%d" % (i + 1))
        if isinstance(value, str) and value.startswith("="):
            ns.write_formula(i, 1, value, None, fmt)
        elif isinstance(value, str):
            ns.write_string(i, 1, value)
        elif isinstance(value, bool):
            ns.write_boolean(i, 1, value)
        elif fmt is None:
            ns.write_number(i, 1, value)
        else:
            ns.write_number(i, 1, value, wb.add_format({"num_format": fmt}))
    wb.add_worksheet("Empty")
    wb.close()


# What a streaming writer or a web export leaves: no shared strings, inline strings with rich runs and
# phonetic guides, cells and rows without references, _xHHHH_ escapes, a prefixed namespace.
HANDMADE_SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<x:sheetData>
<x:row><x:c t="inlineStr"><x:is><x:t>項目</x:t></x:is></x:c><x:c t="inlineStr"><x:is><x:t>型</x:t></x:is></x:c><x:c t="inlineStr"><x:is><x:t>説明</x:t></x:is></x:c></x:row>
<x:row><x:c t="inlineStr"><x:is><x:r><x:t>user</x:t></x:r><x:r><x:rPr><x:b/></x:rPr><x:t>Id</x:t></x:r></x:is></x:c><x:c t="inlineStr"><x:is><x:t>String</x:t></x:is></x:c><x:c t="inlineStr"><x:is><x:t>利用者</x:t><x:rPh sb="0" eb="3"><x:t>リヨウシャ</x:t></x:rPh></x:is></x:c></x:row>
<x:row r="4"><x:c r="A4" t="inlineStr"><x:is><x:t xml:space="preserve"> count </x:t></x:is></x:c><x:c><x:v>12</x:v></x:c><x:c t="inlineStr"><x:is><x:t>件数_x000D_
合計</x:t></x:is></x:c></x:row>
<x:row><x:c r="C5" t="b"><x:v>0</x:v></x:c></x:row>
</x:sheetData>
</x:worksheet>
"""


# OpenDocument's own shapes of a sheet: repeated rows and columns (a million empty rows at the end, as
# LibreOffice closes a sheet), a repeated row with content, covered cells, text:s, text:tab,
# text:line-break, several paragraphs in one cell, a comment that is no part of the cell's text, and
# a cell with a value but no paragraph.
HANDMADE_ODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
<office:body><office:spreadsheet>
<table:table table:name="項目一覧">
<table:table-column table:number-columns-repeated="1024"/>
<table:table-row><table:table-cell office:value-type="string" table:number-columns-spanned="2" table:number-rows-spanned="1"><text:p>userId</text:p></table:table-cell><table:covered-table-cell/><table:table-cell office:value-type="string"><text:p>String</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p><text:s/>利用者<text:s text:c="2"/>ID<text:tab/>(主)</text:p><office:annotation><text:p>memo</text:p></office:annotation></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="2" office:value-type="string"><text:p>x</text:p></table:table-cell><table:table-cell table:number-columns-repeated="1020"/></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>count</text:p></table:table-cell><table:table-cell/><table:table-cell office:value-type="float" office:value="12"/><table:table-cell office:value-type="string"><text:p>件数</text:p><text:p>合計<text:line-break/>(<text:span>税込</text:span>)</text:p></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
</table:table>
<table:table table:name="Sheet2"><table:table-row><table:table-cell table:number-columns-repeated="3"/><table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document-content>
"""


def handmade_ods(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet", zipfile.ZIP_STORED)
        z.writestr("content.xml", HANDMADE_ODS)
        z.writestr("META-INF/manifest.xml",
                   '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
                   '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
                   '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                   '</manifest:manifest>')


def package(path, sheet_xml, sheet_name="受注明細", shared=None, extra=None):
    workbook = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                '<sheets><sheet name="%s" sheetId="1" r:id="rId1"/></sheets></workbook>' % sheet_name)
    rels = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
            '%s</Relationships>' % (
                '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
                if shared else ''))
    root_rels = ('<?xml version="1.0" encoding="UTF-8"?>'
                 '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                 '</Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("_rels/.rels", root_rels)
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", rels)
        z.writestr("xl/worksheets/sheet1.xml", sheet_xml)
        if shared:
            z.writestr("xl/sharedStrings.xml", shared)
        for name, data in (extra or {}).items():
            z.writestr(name, data)


def bad_inputs():
    out = os.path.join(HERE, "bad")
    os.makedirs(out, exist_ok=True)
    good = open(os.path.join(HERE, "design-xlsxwriter.xlsx"), "rb").read()
    open(os.path.join(out, "truncated.xlsx"), "wb").write(good[: len(good) * 3 // 5])
    # Damage the compressed bytes of the first sheet: the archive's directory stays intact.
    damaged = bytearray(good)
    with zipfile.ZipFile(io.BytesIO(good)) as z:
        info = z.getinfo("xl/worksheets/sheet1.xml")
    start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
    for k in range(8):
        damaged[start + info.compress_size // 2 + k] ^= 0x5A
    open(os.path.join(out, "damaged.xlsx"), "wb").write(bytes(damaged))
    # 64 MiB of blanks inside the sheet compress about a thousand times.
    bomb = "<worksheet><sheetData>" + " " * (64 << 20) + "</sheetData></worksheet>"
    package(os.path.join(out, "bomb.xlsx"), bomb)
    package(os.path.join(out, "malformed.xlsx"),
            '<worksheet><sheetData><row><c r="A1" t="inlineStr"><is><t>x</t></is></row></sheetData></worksheet>')
    package(os.path.join(out, "doctype.xlsx"),
            '<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;">]>'
            '<worksheet><sheetData><row><c r="A1" t="inlineStr"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>')
    package(os.path.join(out, "bad-shared-index.xlsx"),
            '<worksheet><sheetData><row><c r="B2" t="s"><v>7</v></c></row></sheetData></worksheet>',
            shared='<sst><si><t>only</t></si></sst>')
    with zipfile.ZipFile(os.path.join(out, "document.docx"), "w") as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("word/document.xml", "<document/>")
    open(os.path.join(out, "picture.png"), "wb").write(
        b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR" + bytes(range(256)))
    # An OpenDocument spreadsheet whose manifest says its content is encrypted (the way LibreOffice
    # stores a password-protected file), for a writer-independent case beside the real ones below.
    with zipfile.ZipFile(os.path.join(out, "encrypted-manifest.ods"), "w") as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet", zipfile.ZIP_STORED)
        z.writestr("META-INF/manifest.xml",
                   '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
                   '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">'
                   '<manifest:encryption-data manifest:checksum-type="SHA1/1K" manifest:checksum="x"/>'
                   '</manifest:file-entry></manifest:manifest>')
        z.writestr("content.xml", bytes(range(256)) * 4)
    compound_encrypted(os.path.join(out, "encrypted-package.xlsx"))
    # A package whose parts are stored with zip's own password encryption.
    tmp = tempfile.mkdtemp()
    with zipfile.ZipFile(os.path.join(HERE, "design-openpyxl.xlsx")) as z:
        z.extractall(tmp)
    target = os.path.join(out, "zip-password.xlsx")
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["zip", "-q", "-r", "-P", "pelmora", target, "."], cwd=tmp, check=True)
    shutil.rmtree(tmp, ignore_errors=True)


def compound_encrypted(path):
    """An encrypted .xlsx as Office stores one: a compound document holding the streams
    EncryptionInfo and EncryptedPackage (here with filler content; only the container matters)."""
    import struct
    END, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    header = bytearray(512)
    header[0:8] = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", header, 40, 0, 1, 1, 0, 4096, END, 0, END, 0)
    difat = [0] + [FREE] * 108
    struct.pack_into("<109I", header, 76, *difat)
    fat = [FATSECT, END] + list(range(3, 10)) + [END] + list(range(11, 18)) + [END]
    fat += [FREE] * (128 - len(fat))

    def entry(name, kind, left, right, child, start, size):
        raw = bytearray(128)
        encoded = (name + "\0").encode("utf-16-le") if name else b""
        raw[0:len(encoded)] = encoded
        struct.pack_into("<HBBIII", raw, 64, len(encoded), kind, 1, left, right, child)
        struct.pack_into("<IQ", raw, 116, start, size)
        return bytes(raw)

    directory = (entry("Root Entry", 5, NOSTREAM, NOSTREAM, 1, END, 0) +
                 entry("EncryptionInfo", 2, NOSTREAM, 2, NOSTREAM, 2, 4096) +
                 entry("EncryptedPackage", 2, NOSTREAM, NOSTREAM, NOSTREAM, 10, 4096) +
                 entry("", 0, NOSTREAM, NOSTREAM, NOSTREAM, 0, 0))
    body = struct.pack("<128I", *fat) + directory + bytes(range(256)) * 16 + bytes(4096)
    open(path, "wb").write(bytes(header) + body)


def delimited():
    rows = [list(r[:1]) + ["", ""] + [r[1], r[2], "", r[3]] if r else [""] * 7 for r in ROWS]
    buf = io.StringIO()
    csv.writer(buf, lineterminator="\r\n").writerows(rows)
    open(os.path.join(HERE, "design-utf8bom.csv"), "wb").write(b"\xef\xbb\xbf" + buf.getvalue().encode("utf-8"))
    buf = io.StringIO()
    csv.writer(buf, delimiter="\t", lineterminator="\r\n").writerows(rows)
    open(os.path.join(HERE, "design-cp932.tsv"), "wb").write(buf.getvalue().encode("cp932"))
    open(os.path.join(HERE, "design-utf16.txt"), "wb").write(b"\xff\xfe" + buf.getvalue().encode("utf-16-le"))


def libreoffice(source):
    """LibreOffice's own writers: .ods, .xls and .xlsx from the xlsxwriter book."""
    tmp = tempfile.mkdtemp()
    profile = "-env:UserInstallation=file://" + tmp + "/profile"
    for target, ext in (("ods", "ods"), ("xls:MS Excel 97", "xls"), ("xlsx:Calc MS Excel 2007 XML", "xlsx")):
        subprocess.run(["soffice", profile, "--headless", "--convert-to", target, "--outdir", tmp, source],
                       check=True, stdout=subprocess.DEVNULL)
        base = os.path.splitext(os.path.basename(source))[0]
        shutil.move(os.path.join(tmp, base + "." + ext), os.path.join(HERE, "design-libreoffice." + ext))
    shutil.rmtree(tmp, ignore_errors=True)


def libreoffice_encrypted(source):
    """Password-protected files as LibreOffice saves them, through its UNO interface on loopback."""
    import uno
    from com.sun.star.beans import PropertyValue

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    tmp = tempfile.mkdtemp()
    office = subprocess.Popen(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                               "--accept=socket,host=127.0.0.1,port=2083;urp;", "--norestore"])
    try:
        ctx = None
        resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())
        for _ in range(60):
            try:
                ctx = resolver.resolve("uno:socket,host=127.0.0.1,port=2083;urp;StarOffice.ComponentContext")
                break
            except Exception:
                time.sleep(0.5)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0, (prop("Hidden", True),))
        out = os.path.join(HERE, "bad")
        # LibreOffice 7.4 writes .xlsx unencrypted whatever the password: that case is
        # compound_encrypted's.
        for ext, flt in (("ods", "calc8"), ("xls", "MS Excel 97")):
            doc.storeToURL(uno.systemPathToFileUrl(os.path.join(out, "encrypted." + ext)),
                           (prop("FilterName", flt), prop("Password", "pelmora")))
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass
    finally:
        office.wait(timeout=30) if office.poll() is None and not office.terminate() else None
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    os.chdir(HERE)
    openpyxl_book(os.path.join(HERE, "design-openpyxl.xlsx"))
    xlsxwriter_book(os.path.join(HERE, "design-xlsxwriter.xlsx"))
    package(os.path.join(HERE, "handmade-inline.xlsx"), HANDMADE_SHEET)
    handmade_ods(os.path.join(HERE, "handmade.ods"))
    delimited()
    bad_inputs()
    libreoffice(os.path.join(HERE, "design-xlsxwriter.xlsx"))
    libreoffice_encrypted(os.path.join(HERE, "design-xlsxwriter.xlsx"))


if __name__ == "__main__":
    sys.exit(main())
