"""Reads back what the spreadsheet exports wrote and prints it as JSON.

  xls_reader.py xls FILE [ROWS]    the sheets of an .xls, read by xlrd
  xls_reader.py xlsx FILE [ROWS]   the sheets of an .xlsx, read by openpyxl
  xls_reader.py cfb FILE NAME...   length and MD5 of streams of a compound file

ROWS limits the rows listed per sheet to the first ROWS (the last row is
always listed apart). A cell is [type, value, number format, bold, italic],
type one of empty, text, number, date, bool, error; dates as
"YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS".
"""

import datetime
import hashlib
import io
import json
import struct
import sys


def date_text(d):
    if isinstance(d, tuple):
        d = datetime.datetime(*d) if d[0] else datetime.datetime(1899, 12, 30, *d[3:])
    if d.hour == 0 and d.minute == 0 and d.second == 0:
        return d.strftime("%Y-%m-%d")
    return d.strftime("%Y-%m-%d %H:%M:%S")


def read_xls(path, limit):
    import xlrd
    from xlrd import compdoc

    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log)
    kinds = {0: "empty", 1: "text", 2: "number", 3: "date", 4: "bool", 5: "error", 6: "empty"}

    def cell(sheet, r, c):
        x = sheet.cell(r, c)
        xf = book.xf_list[x.xf_index]
        fmt = book.format_map[xf.format_key].format_str
        font = book.font_list[xf.font_index]
        kind = kinds[x.ctype]
        value = x.value
        if kind == "date":
            value = date_text(xlrd.xldate_as_tuple(value, book.datemode))
        elif kind == "bool":
            value = bool(value)
        elif kind == "empty":
            value = None
        return [kind, value, fmt, bool(font.bold), bool(font.italic)]

    sheets = []
    for sheet in book.sheets():
        sums = [0.0] * sheet.ncols
        for c in range(sheet.ncols):
            for v, t in zip(sheet.col_values(c), sheet.col_types(c)):
                if t == 2:
                    sums[c] += v
        rows = range(sheet.nrows if limit is None else min(limit, sheet.nrows))
        sheets.append({
            "name": sheet.name,
            "rows": sheet.nrows,
            "cols": sheet.ncols,
            "widths": {str(c): i.width for c, i in sheet.colinfo_map.items()},
            "heights": {str(r): i.height for r, i in sheet.rowinfo_map.items()},
            "merged": [list(m) for m in sheet.merged_cells],
            "cells": [[cell(sheet, r, c) for c in range(sheet.row_len(r))] for r in rows],
            "last": [cell(sheet, sheet.nrows - 1, c) for c in range(sheet.row_len(sheet.nrows - 1))]
                    if sheet.nrows else [],
            "sums": sums,
        })

    # The records of the workbook stream and the container's FAT and DIFAT counts.
    data = open(path, "rb").read()
    stream = compdoc.CompDoc(data, logfile=log).get_named_stream("Workbook")
    records = {}
    pos = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        records["%04X" % rid] = records.get("%04X" % rid, 0) + 1
        pos += 4 + size
    fat, difat = struct.unpack_from("<I", data, 44)[0], struct.unpack_from("<I", data, 72)[0]
    return {"sheets": sheets, "records": records, "fat": fat, "difat": difat, "log": log.getvalue()}


def read_xlsx(path, limit):
    import openpyxl
    from openpyxl.utils import get_column_letter

    book = openpyxl.load_workbook(path)

    def cell(x):
        value = x.value
        if value is None:
            kind = "empty"
        elif x.is_date:
            kind, value = "date", date_text(value)
        elif isinstance(value, bool):
            kind = "bool"
        elif isinstance(value, (int, float)):
            kind, value = "number", float(value)
        else:
            kind = "text"
        return [kind, value, x.number_format, bool(x.font.b), bool(x.font.i)]

    sheets = []
    for sheet in book.worksheets:
        all_rows = list(sheet.iter_rows())
        # openpyxl reports at least one row and column for an empty sheet.
        while all_rows and all(c.value is None for c in all_rows[-1]):
            all_rows.pop()
        listed = all_rows if limit is None else all_rows[:limit]
        widths = {}
        for c in range(sheet.max_column):
            d = sheet.column_dimensions.get(get_column_letter(c + 1))
            if d is not None and d.customWidth:
                widths[str(c)] = d.width
        sheets.append({
            "name": sheet.title,
            "rows": len(all_rows),
            "cols": sheet.max_column if all_rows else 0,
            "widths": widths,
            "cells": [[cell(x) for x in row] for row in listed],
            "last": [cell(x) for x in all_rows[-1]] if all_rows else [],
        })
    return {"sheets": sheets}


def read_cfb(path, names):
    from xlrd import compdoc

    log = io.StringIO()
    doc = compdoc.CompDoc(open(path, "rb").read(), logfile=log)
    streams = {}
    for name in names:
        data = doc.get_named_stream(name)
        streams[name] = None if data is None else [len(data), hashlib.md5(data).hexdigest()]
    return {"streams": streams, "log": log.getvalue()}


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "cfb":
        result = read_cfb(path, sys.argv[3:])
    else:
        limit = int(sys.argv[3]) if len(sys.argv) > 3 else None
        result = read_xls(path, limit) if mode == "xls" else read_xlsx(path, limit)
    json.dump(result, sys.stdout, ensure_ascii=False)


main()
