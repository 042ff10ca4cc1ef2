/*
 * Writes the export's shared files: the workbook through libxlsxwriter, the CSV text and plain
 * byte files, each first written under a temporary name and only then moved over the final one.
 * escreveLivro creates the workbook under the ".parcial" name, adds the formats all sheets share,
 * hands each Folha to escreveFolha, closes it and only then calls substitui to rename it. textoCsv
 * builds the CSV bytes in memory, and the caller passes them to escreveFicheiro, where QSaveFile
 * does the same write-then-replace. The cell helpers turn each QVariant into text or a typed cell
 * according to its column's Formato.
 */
#include "ExportacaoFicheiros.h"

#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Exportacao {
namespace {

// Column widths in characters. Every column is clamped into this range and then gets one more: a
// lone header "NIF" gives 3 + 3 = 6, which is clamped to 8 and set as 9.
constexpr int kLarguraMinima = 8;
constexpr int kLarguraMaxima = 60;
// Longer texts are cut to this many characters before they are written, but their width is still
// measured on the full text.
constexpr int kMaximoTextoCelula = 32767; // what a cell of a workbook holds

// Numbers become Portuguese decimals with no thousands grouping. Moeda always has two places, and
// other formats get up to 15 significant digits: 1234.5 in Moeda gives "1234.50", then "1234,50".
// Any other type falls back to toString, so a null QVariant gives an empty field.
QString textoCsvCelula(const QVariant &v, Formato formato)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int: {
        const double d = v.toDouble();
        const QString t =
            formato == Formato::Moeda ? QString::number(d, 'f', 2) : QString::number(d, 'g', 15);
        return QString(t).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return v.toString();
    }
}

// Quotes a field only when it holds the separator, a quote or a line break, and doubles each inner
// quote: a;"b becomes "a;""b".
QString citado(const QString &t)
{
    if (!t.contains(QLatin1Char(';')) && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\n')) &&
        !t.contains(QLatin1Char('\r')))
        return t;
    return QLatin1Char('"') + QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// How wide a cell's text shows, in characters: the longest of its lines.
int largura(const QString &t)
{
    int maior = 0;
    // Splits on '\n' only, which is why escreveFolha turns CR LF into LF before measuring.
    for (const QStringView linha : QStringView(t).split(QLatin1Char('\n')))
        maior = std::max(maior, int(linha.size()));
    return maior;
}

// Formats made once by escreveLivro with workbook_add_format and shared by every sheet. texto is
// left null, so text cells use the workbook's default format.
struct Formatos
{
    lxw_format *cabecalho = nullptr;
    lxw_format *moeda = nullptr;
    lxw_format *data = nullptr;
    lxw_format *dataHora = nullptr;
    lxw_format *texto = nullptr;
};

// Numero and Texto both end up with no format (a null pointer), which is the workbook default. The
// trailing return covers values outside the enum.
lxw_format *formatoCelula(const Formatos &f, Formato formato)
{
    switch (formato) {
    case Formato::Moeda:
        return f.moeda;
    case Formato::Data:
        return f.data;
    case Formato::DataHora:
        return f.dataHora;
    case Formato::Texto:
        return f.texto;
    case Formato::Numero:
        return nullptr;
    }
    return nullptr;
}

// Titles go in row 0 with the header format, and data row r goes in sheet row r + 1. Each column's
// width starts at its title's width plus 3 and grows to the widest cell estimate.
void escreveFolha(lxw_workbook *livro, const Formatos &formatos, const Folha &folha)
{
    lxw_worksheet *ws = workbook_add_worksheet(livro, folha.nome.toUtf8().constData());
    QList<int> larguras;
    for (int c = 0; c < folha.colunas.size(); ++c) {
        const Coluna &coluna = folha.colunas.at(c);
        worksheet_write_string(ws, 0, lxw_col_t(c), coluna.titulo.toUtf8().constData(), formatos.cabecalho);
        // Room for the filter's button beside the title.
        larguras << largura(coluna.titulo) + 3;
    }
    for (int r = 0; r < folha.linhas.size(); ++r) {
        const Linha &linha = folha.linhas.at(r);
        const auto row = lxw_row_t(r + 1);
        // Bounded by both sizes: cells beyond the header count are dropped, so larguras is never
        // indexed past its end, and a short row leaves its last cells empty.
        for (int c = 0; c < linha.size() && c < folha.colunas.size(); ++c) {
            const QVariant &v = linha.at(c);
            const auto col = lxw_col_t(c);
            lxw_format *f = formatoCelula(formatos, folha.colunas.at(c).formato);
            int w = 0;
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Int:
                worksheet_write_number(ws, row, col, v.toDouble(), f == formatos.texto ? nullptr : f);
                // Estimates the shown width as the two-decimal text plus 4, leaving room for the
                // grouping and the " €" the currency format adds: 1234.5 gives 7 + 4 = 11.
                w = int(QString::number(v.toDouble(), 'f', 2).size()) + 4;
                break;
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, row, col, &dt, formatos.data);
                // Ten characters, the length of "dd/mm/yyyy".
                w = 10;
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime d = v.toDateTime();
                lxw_datetime dt{d.date().year(), d.date().month(),  d.date().day(),
                                d.time().hour(), d.time().minute(), double(d.time().second())};
                worksheet_write_datetime(ws, row, col, &dt, formatos.dataHora);
                // Sixteen characters, the length of "dd/mm/yyyy hh:mm". The seconds are passed in
                // but the format does not show them.
                w = 16;
                break;
            }
            case QMetaType::QString: {
                // Line breaks as a spreadsheet keeps them in a cell.
                const QString t = v.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                // An empty text leaves the cell blank and its width at 0.
                if (t.isEmpty()) break;
                worksheet_write_string(ws, row, col, t.left(kMaximoTextoCelula).toUtf8().constData(),
                                       nullptr);
                w = largura(t);
                break;
            }
            default:
                break;
            }
            larguras[c] = std::max(larguras.at(c), w);
        }
    }
    for (int c = 0; c < larguras.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                             std::clamp(larguras.at(c), kLarguraMinima, kLarguraMaxima) + 1, nullptr);
    // Freezes the title row so the headers stay visible while scrolling.
    worksheet_freeze_panes(ws, 1, 0);
    // Spans the header to the last data row, and to at least row 1 when the sheet has no rows. It
    // is skipped with no columns, since the last column's index would be -1.
    if (!folha.colunas.isEmpty())
        worksheet_autofilter(ws, 0, 0, lxw_row_t(std::max<qsizetype>(folha.linhas.size(), 1)),
                             lxw_col_t(folha.colunas.size() - 1));
}

} // namespace

bool escreveLivro(const QString &ficheiro, const QList<Folha> &folhas, QString *erro)
{
    const QString parcial = ficheiro + kSufixoParcial;
    // Removes a partial file left by an earlier failed run before libxlsxwriter creates it again.
    QFile::remove(parcial);
    lxw_workbook_options opcoes{};
    // constant_memory off keeps the whole workbook in memory until workbook_close writes it.
    opcoes.constant_memory = LXW_FALSE;
    lxw_workbook *livro = workbook_new_opt(QFile::encodeName(parcial).constData(), &opcoes);
    if (!livro) {
        if (erro) *erro = QStringLiteral("Não foi possível criar %1.").arg(ficheiro);
        return false;
    }
    Formatos f;
    f.cabecalho = workbook_add_format(livro);
    format_set_bold(f.cabecalho);
    format_set_bg_color(f.cabecalho, 0xDDE6F0);
    f.moeda = workbook_add_format(livro);
    // Thousands grouping, two decimals and the euro sign after the amount.
    format_set_num_format(f.moeda, "#,##0.00 \"€\"");
    f.data = workbook_add_format(livro);
    format_set_num_format(f.data, "dd/mm/yyyy");
    f.dataHora = workbook_add_format(livro);
    format_set_num_format(f.dataHora, "dd/mm/yyyy hh:mm");
    f.texto = nullptr;
    for (const Folha &folha : folhas)
        escreveFolha(livro, f, folha);
    // workbook_close writes the file and frees the workbook with its formats. If it fails, the
    // partial file is removed and any earlier final file stays as it was.
    const lxw_error resultado = workbook_close(livro);
    if (resultado != LXW_NO_ERROR) {
        QFile::remove(parcial);
        if (erro)
            *erro = QStringLiteral("Não foi possível gravar %1: %2")
                        .arg(ficheiro, QString::fromUtf8(lxw_strerror(resultado)));
        return false;
    }
    // Only a completely written workbook reaches the final name.
    return substitui(parcial, ficheiro, erro);
}

// One header line, then one line per row with exactly one field per column. linha.value(c) gives
// an invalid QVariant past a short row's end, which becomes an empty field.
QByteArray textoCsv(const Folha &folha)
{
    QString texto;
    QStringList campos;
    for (const Coluna &c : folha.colunas)
        campos << citado(c.titulo);
    texto += campos.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const Linha &linha : folha.linhas) {
        campos.clear();
        for (int c = 0; c < folha.colunas.size(); ++c)
            campos << citado(textoCsvCelula(linha.value(c), folha.colunas.at(c).formato));
        texto += campos.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    // The UTF-8 byte-order mark goes in front so spreadsheets detect the encoding.
    return QByteArray("\xEF\xBB\xBF") + texto.toUtf8();
}

// QSaveFile writes to a temporary file and commit() moves it into place. A failed open, a short
// write or a failed commit leaves any existing file untouched.
bool escreveFicheiro(const QString &ficheiro, const QByteArray &conteudo, QString *erro)
{
    QSaveFile f(ficheiro);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit()) {
        if (erro) *erro = QStringLiteral("Não foi possível gravar %1: %2").arg(ficheiro, f.errorString());
        return false;
    }
    return true;
}

// std::filesystem::rename replaces an existing file at the target. The error_code overload reports
// a failure here instead of throwing.
bool substitui(const QString &parcial, const QString &ficheiro, QString *erro)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(parcial).toStdString(),
                            QFile::encodeName(ficheiro).toStdString(), ec);
    if (ec) {
        if (erro)
            *erro = QStringLiteral("Não foi possível gravar %1: %2")
                        .arg(ficheiro, QString::fromStdString(ec.message()));
        return false;
    }
    return true;
}

} // namespace Exportacao
