/*
 * Turns exported applications into spreadsheet sheets and into JSON state kept between runs.
 * campos fixes once the column list of the applications sheet: type and nature, the fields of the
 * E, S and N entity tables with repeats dropped, the acceptance mark, then four columns filled
 * from the export itself. celula renders one field of one Candidatura, linhasDe gathers an
 * application's rows for the four sheets, and folhas joins them under their columns. estadoJson,
 * leEstado and inalterada let a later run tell whether an application changed since its last
 * export, by its last submission text and a hash of the column titles and formats.
 */
#include "ExportacaoDados.h"

#include "TabelasServidor.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace Exportacao {
namespace {

// How a column's cell is read from an application; formatoDe maps each kind to the sheet's cell
// format.
enum class Conteudo
{
    Tipo,
    Natureza,
    Texto,
    Marca,
    Numero,
    Moeda,
    Data,
    Combo,
    CodigoPostal,
    Utilizador,
    DataSubmissao,
    Documentos,
    Pasta,
};

struct Campo
{
    QString controlo; // the control whose value the cell shows; the edit for an other area
    Conteudo conteudo;
    QString titulo;         // a fixed title, for the columns that are no single field
    QString controlo2 = {}; // CodigoPostal: the second box; the description combo: its code
};

const QString kCaeDescricao = QStringLiteral("CBCAEPrincipalDesc");

// `vistos` is shared across the calls for E, S and N, so a control already taken for an earlier
// type is not added again; Letra columns give no cell, and for E each year of each prospective
// line adds one currency column after the table.
QList<Campo> camposTabela(TipoCandidatura tipo, QSet<QString> &vistos)
{
    QList<Campo> campos;
    auto junta = [&](const Campo &c) {
        if (vistos.contains(c.controlo)) return;
        vistos.insert(c.controlo);
        campos.append(c);
    };
    for (const ::Coluna &c : tabelaEntidade(tipo).colunas) {
        switch (c.tipo) {
        case TipoValor::Texto:
            junta({c.controlo, Conteudo::Texto, {}});
            break;
        case TipoValor::NIFSessao:
            // The session NIF column reads the ENIF edit.
            junta({QStringLiteral("ENIF"), Conteudo::Texto, {}});
            break;
        case TipoValor::Flag:
            junta({c.controlo, Conteudo::Marca, {}});
            break;
        case TipoValor::Inteiro:
            junta({c.controlo, Conteudo::Numero, {}});
            break;
        case TipoValor::Montante:
            junta({c.controlo, Conteudo::Moeda, {}});
            break;
        case TipoValor::Data:
            junta({c.controlo, Conteudo::Data, {}});
            break;
        case TipoValor::IndiceLista:
            // The description follows the code's position.
            if (c.controlo == kCaeDescricao)
                junta({c.controlo, Conteudo::Combo, {}, QStringLiteral("CBCAEPrincipal")});
            else
                junta({c.controlo, Conteudo::Combo, {}});
            break;
        case TipoValor::OutraArea:
            // An other area's cell reads its edit, controlo2, not the choice that opens it.
            junta({c.controlo2, Conteudo::Texto, {}});
            break;
        case TipoValor::CodigoPostal:
            junta({c.controlo, Conteudo::CodigoPostal, QStringLiteral("Código postal"), c.controlo2});
            break;
        case TipoValor::Letra:
            break;
        }
    }
    if (tipo == TipoCandidatura::E)
        for (const LinhaProspetiva &l : linhasProspetiva())
            for (const QString &ano : l.anos)
                junta({ano, Conteudo::Moeda, {}});
    return campos;
}

const QList<Campo> &campos()
{
    static const QList<Campo> todos = [] {
        // The list's order is the column order of the applications sheet and of camposCandidatura;
        // PBTipo, RGEmp and CBAceitacao are added directly, without going through `vistos`.
        QList<Campo> c{{QStringLiteral("PBTipo"), Conteudo::Tipo, QStringLiteral("Tipo de candidatura")},
                       {QStringLiteral("RGEmp"), Conteudo::Natureza, QStringLiteral("Natureza da entidade")}};
        QSet<QString> vistos;
        c += camposTabela(TipoCandidatura::E, vistos);
        c.append({QStringLiteral("CBAceitacao"), Conteudo::Marca, {}});
        c += camposTabela(TipoCandidatura::S, vistos);
        c += camposTabela(TipoCandidatura::N, vistos);
        // These four have no control: their cells come from the Candidatura, not from its record.
        c += {{{}, Conteudo::Utilizador, QStringLiteral("Submetida por")},
              {{}, Conteudo::DataSubmissao, QStringLiteral("Data da submissão")},
              {{}, Conteudo::Documentos, QStringLiteral("Documentos")},
              {{}, Conteudo::Pasta, QStringLiteral("Pasta")}};
        return c;
    }();
    return todos;
}

Formato formatoDe(Conteudo c)
{
    switch (c) {
    case Conteudo::Numero:
    // The document count is written as a number, like integer fields.
    case Conteudo::Documentos:
        return Formato::Numero;
    case Conteudo::Moeda:
        return Formato::Moeda;
    case Conteudo::Data:
        return Formato::Data;
    case Conteudo::DataSubmissao:
        return Formato::DataHora;
    default:
        return Formato::Texto;
    }
}

QString simNao(bool v)
{
    return v ? QStringLiteral("Sim") : QStringLiteral("Não");
}

QVariant celula(const Campo &f, const Candidatura &c, const TextosFormulario &textos)
{
    const RecordValues &v = c.valores;
    switch (f.conteudo) {
    case Conteudo::Tipo: {
        // The form's item text at the type's position comes first; without one, positions 0, 1 and
        // 2 give "E", "S" and "N", e.g. position 1 with no items gives "S", and any other position
        // an empty cell.
        const int p = v.position(f.controlo);
        const QString item = textos.itens.value(f.controlo).value(p);
        if (!item.isEmpty()) return item;
        const char *letras[] = {"E", "S", "N"};
        return p >= 0 && p < 3 ? QVariant(QString::fromLatin1(letras[p])) : QVariant();
    }
    case Conteudo::Natureza:
        // Nature applies only to type E; an application of another type, or with neither choice
        // checked, gets an empty cell.
        if (v.position(QStringLiteral("PBTipo")) != int(TipoCandidatura::E)) return {};
        if (v.checked(QStringLiteral("RGEmp"))) return QStringLiteral("Empresa");
        if (v.checked(QStringLiteral("RGAssoc"))) return QStringLiteral("Associação");
        return {};
    case Conteudo::Texto:
        // A control absent from the record gives a null cell, not an empty text, so the JSON state
        // writes null for it.
        return v.contains(f.controlo) ? QVariant(v.text(f.controlo)) : QVariant();
    case Conteudo::Marca:
        return v.contains(f.controlo) ? QVariant(simNao(v.checked(f.controlo))) : QVariant();
    case Conteudo::Numero:
    case Conteudo::Moeda:
        return v.contains(f.controlo) ? QVariant(v.number(f.controlo)) : QVariant();
    case Conteudo::Data: {
        const QDate d = v.date(f.controlo);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Conteudo::Combo: {
        // The CAE description takes its position from the code combo but shows its own item texts;
        // a position past the items is shown as a number, e.g. position 7 with 5 items gives 7,
        // and a negative one gives an empty cell.
        const QString origem = f.controlo2.isEmpty() ? f.controlo : f.controlo2;
        if (!v.contains(origem)) return {};
        const int p = v.position(origem);
        if (p < 0) return {};
        const QStringList &itens = textos.itens.value(f.controlo);
        return p < itens.size() ? QVariant(itens.at(p)) : QVariant(double(p));
    }
    case Conteudo::CodigoPostal:
        // One present box is enough: the other gives empty text, e.g. "4700" with no second box
        // gives "4700-".
        if (!v.contains(f.controlo) && !v.contains(f.controlo2)) return {};
        return v.text(f.controlo) + QLatin1Char('-') + v.text(f.controlo2);
    case Conteudo::Utilizador:
        return c.utilizador.trimmed();
    case Conteudo::DataSubmissao:
        // A submission date leDataHora can read becomes a date-time; otherwise the raw text is
        // kept, and an empty one gives an empty cell.
        if (const auto d = leDataHora(c.dataServico)) return *d;
        return c.dataServico.isEmpty() ? QVariant() : QVariant(c.dataServico);
    case Conteudo::Documentos:
        return double(c.documentos.size());
    case Conteudo::Pasta:
        return c.pasta;
    }
    return {};
}

QString descricaoDocumento(const QString &codigo)
{
    static const QMap<QString, QString> nomes{
        {QStringLiteral("T001"), QStringLiteral("Cartão de cidadão do representante")},
        {QStringLiteral("T002"), QStringLiteral("Certidão do registo comercial")},
        {QStringLiteral("T003"), QStringLiteral("Estatutos da associação")},
        {QStringLiteral("T004"), QStringLiteral("Declaração de situação contributiva")},
        {QStringLiteral("T005"), QStringLiteral("Certidão de situação tributária")},
        {QStringLiteral("T006"), QStringLiteral("Curriculum vitae")},
    };
    // An unknown code is shown as the code itself.
    return nomes.value(codigo, codigo);
}

// Cells in JSON: text and numbers as they are, dates as {"d": "yyyy-MM-dd"} and date-times as
// {"t": ISO}, empty cells as null.
QJsonValue json(const QVariant &v)
{
    // Integers are written as doubles, so they come back from variante as doubles; any other type,
    // the null cell included, becomes null.
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Int:
        return v.toDouble();
    case QMetaType::QDate:
        return QJsonObject{{QStringLiteral("d"), v.toDate().toString(Qt::ISODate)}};
    case QMetaType::QDateTime:
        return QJsonObject{{QStringLiteral("t"), v.toDateTime().toString(Qt::ISODate)}};
    default:
        return QJsonValue::Null;
    }
}

QVariant variante(const QJsonValue &j)
{
    // Reverses json: null, booleans, arrays and objects with neither "d" nor "t" read back as an
    // empty cell.
    if (j.isString()) return j.toString();
    if (j.isDouble()) return j.toDouble();
    if (j.isObject()) {
        const QJsonObject o = j.toObject();
        if (o.contains(QStringLiteral("d")))
            return QDate::fromString(o.value(QStringLiteral("d")).toString(), Qt::ISODate);
        if (o.contains(QStringLiteral("t")))
            return QDateTime::fromString(o.value(QStringLiteral("t")).toString(), Qt::ISODate);
    }
    return {};
}

QJsonArray jsonLinha(const Linha &l)
{
    QJsonArray a;
    for (const QVariant &v : l)
        a.append(json(v));
    return a;
}

QJsonArray jsonLinhas(const QList<Linha> &ls)
{
    QJsonArray a;
    for (const Linha &l : ls)
        a.append(jsonLinha(l));
    return a;
}

Linha linhaJson(const QJsonArray &a)
{
    Linha l;
    for (const QJsonValue &v : a)
        l.append(variante(v));
    return l;
}

QList<Linha> linhasJson(const QJsonArray &a)
{
    QList<Linha> ls;
    for (const QJsonValue &v : a)
        ls.append(linhaJson(v.toArray()));
    return ls;
}

QList<Coluna> colunasCandidaturas(const TextosFormulario &textos)
{
    QList<Coluna> colunas;
    QMap<QString, int> usados;
    for (const Campo &f : campos()) {
        QString titulo = f.titulo;
        // Title order: the fixed title, then the form's caption, then the control name.
        if (titulo.isEmpty()) titulo = textos.legendas.value(f.controlo);
        if (titulo.isEmpty()) titulo = f.controlo;
        // Fields of the three types may share a caption: the later ones say which they are.
        if (const int n = usados[titulo]++; n > 0) titulo += QStringLiteral(" (%1)").arg(n + 1);
        colunas.append({titulo, formatoDe(f.conteudo)});
    }
    return colunas;
}

} // namespace

QStringList camposCandidatura()
{
    QStringList nomes;
    for (const Campo &f : campos())
        nomes << (f.controlo.isEmpty() ? f.titulo : f.controlo);
    return nomes;
}

LinhasCandidatura linhasDe(const Candidatura &c, const TextosFormulario &textos)
{
    LinhasCandidatura l;
    for (const Campo &f : campos())
        l.candidatura.append(celula(f, c, textos));
    // Every row of the CAE, shareholder and document sheets starts with the applicant's NIF, which
    // ties it to the applications sheet; a missing participation reads as 0.
    for (const TableRow &r : c.valores.rows(QStringLiteral("DSEntidadesCAE")))
        l.cae.append({c.nif, r.value(QStringLiteral("CAE")).toString(),
                      r.value(QStringLiteral("Descricao")).toString()});
    for (const TableRow &r : c.valores.rows(QStringLiteral("DSEntidadesEstruturaSociataria")))
        l.socios.append({c.nif, r.value(QStringLiteral("Nome")).toString(),
                         r.value(QStringLiteral("Participacao")).toDouble(),
                         r.value(QStringLiteral("FuncaoNaEmpresa")).toString(),
                         r.value(QStringLiteral("NIFP")).toString()});
    for (const DocumentoExportado &d : c.documentos)
        l.documentos.append(
            {c.nif, d.codigo, descricaoDocumento(d.codigo), d.ficheiro,
             d.transferido ? QStringLiteral("Transferido") : QStringLiteral("Não transferido")});
    return l;
}

QList<Folha> folhas(const QList<LinhasCandidatura> &linhas, const TextosFormulario &textos)
{
    const Coluna nif{QStringLiteral("NIF")};
    Folha candidaturas{kFolhaCandidaturas, colunasCandidaturas(textos), {}};
    Folha cae{kFolhaCae, {nif, {QStringLiteral("CAE")}, {QStringLiteral("Descrição")}}, {}};
    Folha socios{kFolhaSocios,
                 {nif,
                  {QStringLiteral("Nome")},
                  {QStringLiteral("Participação (%)"), Formato::Numero},
                  {QStringLiteral("Função na empresa")},
                  {QStringLiteral("NIF do sócio")}},
                 {}};
    Folha documentos{kFolhaDocumentos,
                     {nif,
                      {QStringLiteral("Código")},
                      {QStringLiteral("Documento")},
                      {QStringLiteral("Ficheiro")},
                      {QStringLiteral("Estado")}},
                     {}};
    // Each application gives exactly one applications row; the other sheets get zero or more rows
    // from it.
    for (const LinhasCandidatura &l : linhas) {
        candidaturas.linhas.append(l.candidatura);
        cae.linhas += l.cae;
        socios.linhas += l.socios;
        documentos.linhas += l.documentos;
    }
    // Sheet order: applications, CAE, shareholders, documents.
    return {candidaturas, cae, socios, documentos};
}

// E.g. nif " 123 " and designation "A/B  Lda." give "123 - A/B Lda.", then "123 - A_B Lda.", then
// "123 - A_B Lda"; control characters are replaced too, and the cut to 120 comes before the
// trailing dots and blanks are removed, so the name never exceeds 120.
QString nomePasta(const QString &nif, const QString &designacao)
{
    constexpr int kMaximo = 120;
    QString nome = nif.trimmed() + QStringLiteral(" - ") + designacao.simplified();
    for (QChar &ch : nome)
        if (ch.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(ch)) ch = QLatin1Char('_');
    nome = nome.left(kMaximo);
    while (!nome.isEmpty() && (nome.endsWith(QLatin1Char('.')) || nome.endsWith(QLatin1Char(' '))))
        nome.chop(1);
    // A folder that starts with a dot would be hidden.
    while (nome.startsWith(QLatin1Char('.')))
        nome.remove(0, 1);
    // A name left empty becomes "_", so there is always a folder name.
    return nome.isEmpty() ? QStringLiteral("_") : nome;
}

std::optional<QDateTime> leDataHora(const QString &texto)
{
    const QString t = texto.trimmed();
    // The first format that reads the whole trimmed text wins; date-time formats are tried before
    // date-only ones, and a bare "yyyy-MM-dd" text gives midnight of that day.
    for (const char *formato : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm",
                                "dd/MM/yyyy HH:mm:ss", "dd-MM-yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(formato));
        if (d.isValid()) return d;
    }
    for (const char *formato : {"yyyy-MM-dd", "dd/MM/yyyy", "dd-MM-yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(formato));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    return std::nullopt;
}

// Builds the sheets with no rows only to read each column's title and format number, joined one
// per line and hashed with SHA-256 to hex; any change of caption, field list or format changes it,
// so inalterada then treats every earlier state as changed.
QString assinaturaColunas(const TextosFormulario &textos)
{
    QStringList titulos;
    for (const Folha &f : folhas({}, textos))
        for (const Coluna &c : f.colunas)
            titulos << c.titulo + QLatin1Char(':') + QString::number(int(c.formato));
    return QString::fromLatin1(
        QCryptographicHash::hash(titulos.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

QByteArray estadoJson(const Estado &e)
{
    const QJsonObject o{{QStringLiteral("nif"), e.nif},
                        {QStringLiteral("pasta"), e.pasta},
                        {QStringLiteral("ultimaSubmissao"), e.ultimaSubmissao},
                        {QStringLiteral("assinatura"), e.assinatura},
                        {QStringLiteral("candidatura"), jsonLinha(e.linhas.candidatura)},
                        {QStringLiteral("cae"), jsonLinhas(e.linhas.cae)},
                        {QStringLiteral("socios"), jsonLinhas(e.linhas.socios)},
                        {QStringLiteral("documentos"), jsonLinhas(e.linhas.documentos)}};
    // Compact JSON, one object per application.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Estado> leEstado(const QByteArray &json)
{
    QJsonParseError erro;
    const QJsonDocument d = QJsonDocument::fromJson(json, &erro);
    // A text that does not parse or is not an object gives no state; missing keys read as empty,
    // and a state without nif is refused below.
    if (erro.error != QJsonParseError::NoError || !d.isObject()) return std::nullopt;
    const QJsonObject o = d.object();
    Estado e;
    e.nif = o.value(QStringLiteral("nif")).toString();
    e.pasta = o.value(QStringLiteral("pasta")).toString();
    e.ultimaSubmissao = o.value(QStringLiteral("ultimaSubmissao")).toString();
    e.assinatura = o.value(QStringLiteral("assinatura")).toString();
    e.linhas.candidatura = linhaJson(o.value(QStringLiteral("candidatura")).toArray());
    e.linhas.cae = linhasJson(o.value(QStringLiteral("cae")).toArray());
    e.linhas.socios = linhasJson(o.value(QStringLiteral("socios")).toArray());
    e.linhas.documentos = linhasJson(o.value(QStringLiteral("documentos")).toArray());
    if (e.nif.isEmpty()) return std::nullopt;
    return e;
}

bool inalterada(const Estado &anterior, const QString &ultimaSubmissao, const QString &assinatura)
{
    // An empty or blank last submission never counts as unchanged, so such an application is
    // exported again on every run; the stored text must match exactly, untrimmed.
    return !ultimaSubmissao.trimmed().isEmpty() && anterior.ultimaSubmissao == ultimaSubmissao &&
           anterior.assinatura == assinatura;
}

} // namespace Exportacao
