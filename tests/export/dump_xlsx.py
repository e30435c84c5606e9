"""Prints the first sheet of an .xlsx file as JSON: every cell with its Python kind, value and
number format, the sheet's selected cell and the columns given a width of their own."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils.escape import unescape


def kind(value):
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, int):
        return "int"
    if isinstance(value, float):
        return "float"
    if isinstance(value, (datetime.datetime, datetime.date)):
        return "date"
    return "str"


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cells = []
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and cell.number_format == "General":
                continue
            value = cell.value
            if isinstance(value, (datetime.datetime, datetime.date)):
                value = value.strftime("%Y-%m-%d")
            elif isinstance(value, str):
                value = unescape(value)  # _x000D_ and the like stand for control characters
            cells.append({
                "row": cell.row,
                "col": cell.column,
                "kind": "none" if cell.value is None else kind(cell.value),
                "value": value,
                "format": cell.number_format,
            })
    selection = sheet.sheet_view.selection[0].activeCell if sheet.sheet_view.selection else "A1"
    widths = {letter: d.width for letter, d in sheet.column_dimensions.items() if d.customWidth}
    json.dump({"sheets": len(book.worksheets), "selection": selection, "cells": cells,
               "widths": widths}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
