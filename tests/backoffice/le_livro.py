#!/usr/bin/env python3
"""Reads a workbook (or, with --csv, a CSV file) back with openpyxl and prints what the export test checks, as JSON:
per sheet its frozen cell, auto-filter range, column widths, and every row's cells as
{"v": value, "t": kind, "f": number format}."""
import datetime
import json
import sys

import openpyxl


def celula(c):
    v = c.value
    if v is None:
        return None
    if isinstance(v, datetime.datetime):
        return {"v": v.isoformat(), "t": "data", "f": c.number_format}
    if isinstance(v, bool):
        return {"v": v, "t": "bool", "f": c.number_format}
    if isinstance(v, (int, float)):
        return {"v": float(v), "t": "numero", "f": c.number_format}
    return {"v": str(v), "t": "texto", "f": c.number_format}


def csv_linhas(ficheiro):
    import csv
    with open(ficheiro, encoding="utf-8-sig", newline="") as f:
        bom = open(ficheiro, "rb").read(3) == b"\xef\xbb\xbf"
        return {"bom": bom, "linhas": list(csv.reader(f, delimiter=";"))}


def main():
    if sys.argv[1] == "--csv":
        json.dump(csv_linhas(sys.argv[2]), sys.stdout, ensure_ascii=False)
        return
    livro = openpyxl.load_workbook(sys.argv[1])
    folhas = []
    for ws in livro.worksheets:
        larguras = {k: d.width for k, d in ws.column_dimensions.items()}
        folhas.append({
            "nome": ws.title,
            "congelada": ws.freeze_panes,
            "filtro": ws.auto_filter.ref,
            "larguras": larguras,
            "cabecalho_negrito": bool(ws.cell(1, 1).font and ws.cell(1, 1).font.b),
            "linhas": [[celula(c) for c in linha] for linha in ws.iter_rows()],
        })
    json.dump({"folhas": folhas}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
