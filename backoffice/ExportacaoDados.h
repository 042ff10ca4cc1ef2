// The committee's export without the window: which columns the workbook and the CSV hold, the
// cells of one application, the sheets of a whole export, the folder names, and the state that
// lets a second run skip what has not changed.
#pragma once

#include "RecordValues.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace Exportacao {

// How a column's cells are written. Cells hold a QString, a double, a QDate or a QDateTime;
// a null QVariant is an empty cell.
enum class Formato
{
    Texto,
    Moeda,  // euros, two decimals
    Numero, // a plain number
    Data,
    DataHora,
};

struct Coluna
{
    QString titulo;
    Formato formato = Formato::Texto;
};

using Linha = QVariantList;

struct Folha
{
    QString nome;
    QList<Coluna> colunas;
    QList<Linha> linhas;
};

// A document of an application: its code, the name the service stores it under, and whether it
// reached the folder.
struct DocumentoExportado
{
    QString codigo;
    QString ficheiro;
    bool transferido = false;
};

// One application as read from the service.
struct Candidatura
{
    QString nif;
    QString designacao;
    QString pasta;        // the folder's name inside the export folder
    QString utilizador;   // who submitted it
    QString dataServico;  // the submission's date as the service sends it
    RecordValues valores; // the form as the import would fill it
    QList<DocumentoExportado> documentos;
};

// The texts of the form the sheets show: the captions of the fields, by control name, and the
// item texts of the combos (the applicant type's included), by combo name.
struct TextosFormulario
{
    QMap<QString, QString> legendas;
    QMap<QString, QStringList> itens;
};

// The cells of one application in each sheet: one row of the applications' sheet, and its rows
// of the activity codes, the shareholders and the documents.
struct LinhasCandidatura
{
    Linha candidatura;
    QList<Linha> cae;
    QList<Linha> socios;
    QList<Linha> documentos;
};

// The controls of the applications' sheet, in column order (the form's fields of the three
// applicant types, as the service's tables list them).
QStringList camposCandidatura();

LinhasCandidatura linhasDe(const Candidatura &c, const TextosFormulario &textos);
// The four sheets, with their headers, the rows in the order given.
QList<Folha> folhas(const QList<LinhasCandidatura> &linhas, const TextosFormulario &textos);

// Names of the sheets and of the files in the export folder.
inline const QString kFolhaCandidaturas = QStringLiteral("Candidaturas");
inline const QString kFolhaCae = QStringLiteral("CAE");
inline const QString kFolhaSocios = QStringLiteral("Sócios");
inline const QString kFolhaDocumentos = QStringLiteral("Documentos");
inline const QString kFicheiroLivro = QStringLiteral("candidaturas.xlsx");
inline const QString kFicheiroCsv = QStringLiteral("candidaturas.csv");
inline const QString kFicheiroRelatorio = QStringLiteral("relatorio.txt");
inline const QString kFicheiroImpressao = QStringLiteral("candidatura.pdf");
// Written last in an application's folder: the application is complete.
inline const QString kFicheiroEstado = QStringLiteral(".exportacao.json");
// What a file is called while it is being written.
inline const QString kSufixoParcial = QStringLiteral(".parcial");

// "NIF - Designação", made safe as one folder name on every system: no separators, no
// characters that Windows refuses, no dots or blanks at the end, not too long.
QString nomePasta(const QString &nif, const QString &designacao);

// The submission's date of the service's text ("yyyy-MM-dd hh:mm:ss" and the like).
std::optional<QDateTime> leDataHora(const QString &texto);

// What a finished application leaves in its folder so that a later run may skip it: the list's
// submission date it was exported for, the columns it was written with and its cells.
struct Estado
{
    QString nif;
    QString pasta;
    QString ultimaSubmissao;
    QString assinatura; // the columns' titles, so that cells of another layout are not reused
    LinhasCandidatura linhas;
};

QString assinaturaColunas(const TextosFormulario &textos);
QByteArray estadoJson(const Estado &e);
std::optional<Estado> leEstado(const QByteArray &json);

// Whether a later run may keep what an earlier one exported: same submission date (and one at
// all), same columns.
bool inalterada(const Estado &anterior, const QString &ultimaSubmissao, const QString &assinatura);

} // namespace Exportacao
