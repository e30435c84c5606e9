"""Writes the payment-order sheet of a Plat.db with openpyxl, cell for cell as the export does
(the same values, kinds, trimming and "@" formats), and prints the seconds the writing and the
saving took. Reading the rows is not timed.

    openpyxl_write.py PLAT_DB OUT_XLSX
"""
import datetime
import sqlite3
import sys
import time

import openpyxl
from openpyxl.cell import WriteOnlyCell

HEADINGS = ["Номер", "Дата док-та", "Вид платежа", "Сумма прописью", "ИНН плательщика",
            "Имя плательщика", "Сумма числом", "Счет плательщика", "Банк плательщика",
            "БИК банка плательщика", "Корсчет банка плательщика", "БИК банка получателя",
            "Корсчет банка получателя", "Банк получателя", "ИНН получателя", "Имя получателя",
            "Счет получателя", "Вид операции", "Назначение платежа", "Код", "Срок платежа",
            "Очередность", "Назначение", "Резерв"]
FIELDS = ["N_pp", "Data", "Vid", "S_p", "INN_pl", "Name_pl", "S", "Sch_pl", "NameBank_pl",
          "BIK_pl", "SchBank_pl", "BIK_pol", "SchBank_pol", "NameBank_pol", "INN_pol",
          "Name_pol", "Sch_pol", "Vid_op", "Naz_pl", "Kod", "Sp_pl", "Ocher", "Naz", "Rez"]
TEXT_FORMAT = {1, 5, 8, 10, 11, 12, 13, 15, 17}
DATES = {2, 21}
TRIMMED = {4, 23}
CONTROL = "".join(chr(c) for c in range(33))


def main(db_path, out_path):
    db = sqlite3.connect(db_path)
    rows = db.execute("SELECT " + ", ".join(FIELDS) + " FROM Plat ORDER BY Data, N").fetchall()

    start = time.perf_counter()
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet()
    sheet.append(HEADINGS)
    for row in rows:
        cells = []
        for col, value in enumerate(row, start=1):
            if col in DATES:
                value = datetime.date.fromisoformat(value) if value else None
            elif col == 1:
                value = int(value or 0)
            else:
                value = value or ""
                if col in TRIMMED:
                    value = value.strip(CONTROL)
            cell = WriteOnlyCell(sheet, value=value)
            if col in TEXT_FORMAT:
                cell.number_format = "@"
            elif col in DATES:
                cell.number_format = "DD.MM.YYYY"
            cells.append(cell)
        sheet.append(cells)
    book.save(out_path)
    print("%.3f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
