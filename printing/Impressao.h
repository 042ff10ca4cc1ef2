// The print command without the window: which values of the record go into which objects of
// the applicant type's layout, in which form, and the preparation of a printout from the
// layout's design.
#pragma once

#include "RecordValues.h"
#include "Relatorios.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace Impressao {

// The item texts of the combos whose selected item the printout shows, by combo name.
using ItensCombos = QMap<QString, QStringList>;
// The combos whose item texts the printout needs.
QStringList combosImpressos();

// One value for one object: a text, or the checked state of a check-box object.
struct Atribuicao
{
    QString objeto;
    QString texto;
    std::optional<bool> marcado;

    friend bool operator==(const Atribuicao &, const Atribuicao &) = default;
};

// What one printout puts into its layout.
struct Pedido
{
    int tipo = -1; // 0 = E, 1 = S, 2 = N
    QList<Atribuicao> atribuicoes;
    QMap<QString, TableRows> tabelas; // the in-memory tables the layout's tables are bound to
};

// The values of the record for the layout of its applicant type, in the command's order;
// nothing when no applicant type is selected.
std::optional<Pedido> pedidoImpressao(const RecordValues &record, const ItensCombos &itens);

// --- value forms, under the user's regional settings -----------------------------------------

QString formatoMoeda(double value);                  // currency symbol, groups, two decimals
QString formatoNumero(double value);                 // groups, two decimals: 3 as "3,00"
QString formatoGeral(double value);                  // shortest form, no groups: 12.5 as "12,5"
QString formatoCaixaNumero(double value, int casas); // a number box as it shows its value
QString dataPorExtenso(const QDate &date);           // "05 de março de 2018"

// A printout ready to be laid out: a fresh copy of the layout as designed (so nothing of an
// earlier printout stays), the values put into their objects (found by name, ignoring case),
// the tables bound, the type E section chosen and the date put in. Throws OrvelaError when
// the layout lacks an object that the request names.
Relatorio prepara(const Relatorio &desenho, const Pedido &pedido, const QDate &hoje);
// The same for the layout of the request's applicant type.
Relatorio prepara(const Pedido &pedido, const QDate &hoje = QDate::currentDate());

} // namespace Impressao
