// The files of the committee's export that hold every application: the workbook (written with
// libxlsxwriter), the CSV beside it, and the replacement of a finished file for the old one.
#pragma once

#include "ExportacaoDados.h"

#include <QByteArray>
#include <QString>

namespace Exportacao {

// The workbook: one worksheet per sheet, headers in bold, the header row frozen, an
// auto-filter over the rows, amounts in euros, dates as dates, columns as wide as their
// contents (within limits). Written beside `ficheiro` and renamed over it when complete; false
// with the reason in *erro.
bool escreveLivro(const QString &ficheiro, const QList<Folha> &folhas, QString *erro = nullptr);

// The sheet as CSV the way Portuguese spreadsheets open it: UTF-8 with a byte-order mark, ";"
// between fields, CR LF between rows, decimal commas, dates as dd/MM/yyyy.
QByteArray textoCsv(const Folha &folha);
// Writes bytes beside `ficheiro` and renames them over it; false with the reason in *erro.
bool escreveFicheiro(const QString &ficheiro, const QByteArray &conteudo, QString *erro = nullptr);
// Renames a finished file over its final name, replacing what was there in one step.
bool substitui(const QString &parcial, const QString &ficheiro, QString *erro = nullptr);

} // namespace Exportacao
