/*
 * Turns a record's values into the statement texts of a submission or copy. The value formatters
 * give each column its literal form. valorColuna picks one by column type for the entity row,
 * instrucoesLinhas does the same for table rows, and fecha puts the family's prefix before the
 * comma-joined values and closes them. todasInstrucoes sets out the order a submission uses, each
 * delete ahead of the rows it replaces. The document helpers name stored files and decide which
 * lists are sent.
 */
#include "Instrucoes.h"

#include "Erros.h"
#include "Formatos.h"

#include <QVariant>
#include <cmath>

namespace {

// controlo names the control read. OutraArea sends controlo2's text only while controlo is
// checked, '' otherwise; Letra sends the controlo string itself. CodigoPostal joins two controls,
// so "1000" and "001" give '1000-001'. The return after the switch covers a tipo outside these
// cases.
QString valorColuna(const Coluna &c, const RecordValues &v, const QString &nifSessao)
{
    switch (c.tipo) {
    case TipoValor::Texto:
        return textoSQL(v.text(c.controlo));
    case TipoValor::Flag:
        return flagSQL(v.checked(c.controlo));
    case TipoValor::Inteiro:
        return inteiroSQL(v.number(c.controlo));
    case TipoValor::Montante:
        return montanteSQL(v.number(c.controlo));
    case TipoValor::Data:
        return dataSQL(v.date(c.controlo));
    case TipoValor::IndiceLista:
        return indiceListaSQL(v.position(c.controlo));
    case TipoValor::OutraArea:
        return textoSQL(v.checked(c.controlo) ? v.text(c.controlo2) : QString());
    case TipoValor::Letra:
        return textoSQL(c.controlo);
    case TipoValor::NIFSessao:
        return textoSQL(nifSessao);
    case TipoValor::CodigoPostal:
        return textoSQL(v.text(c.controlo) + QLatin1Char('-') + v.text(c.controlo2));
    }
    return QString();
}

// The family's opening, then the values joined by "," and closed by ")".
QString fecha(const PrefixoInsercao &prefixo, const QStringList &valores, Familia f)
{
    return prefixo.texto(f) + valores.join(QLatin1Char(',')) + QLatin1Char(')');
}

double numeroCampo(const QVariant &valor)
{
    // Only a non-null value converting to a finite number passes. Null, "abc" or an infinite value
    // reaches erroNumero, which the header documents as an OrvelaError.
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (!valor.isNull() && ok && std::isfinite(d)) return d;
    erroNumero(valor.toString());
}

QStringList instrucoesLinhas(const TabelaLinhas &t, const TableRows &linhas, const QString &nif, Familia f)
{
    QStringList instrucoes;
    int numero = 0;
    // Each row starts with the quoted NIF. A column with no field name takes the row's 1-based
    // number, so the second row gets 2.
    for (const TableRow &linha : linhas) {
        ++numero;
        QStringList valores{textoSQL(nif)};
        for (const ColunaLinha &c : t.colunas) {
            if (c.campo.isEmpty()) {
                valores << QString::number(numero);
                continue;
            }
            const QVariant valor = linha.value(c.campo);
            // A field without value travels as an empty text, but a number must convert.
            valores << (c.tipo == TipoValor::Montante ? montanteSQL(numeroCampo(valor))
                                                      : textoSQL(valor.toString()));
        }
        instrucoes << fecha(t.prefixo, valores, f);
    }
    return instrucoes;
}

} // namespace

// An embedded quote is doubled, "Rua d'Ouro" becomes 'Rua d''Ouro', and an empty text becomes ''.
QString textoSQL(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString flagSQL(bool marcado)
{
    return marcado ? QStringLiteral("'S'") : QStringLiteral("'N'");
}

QString inteiroSQL(double valor)
{
    // 3.9 gives 3, -3.9 gives -3, and NaN or infinity gives 0.
    return QString::number(std::isfinite(valor) ? qint64(std::trunc(valor)) : 0);
}

QString montanteSQL(double valor)
{
    return FormataEuro(valor);
}

QString dataSQL(const QDate &data)
{
    // An invalid or null date gives '', the same as an empty text.
    return textoSQL(data.isValid() ? data.toString(QStringLiteral("yyyyMMdd")) : QString());
}

QString indiceListaSQL(int posicao)
{
    return textoSQL(QString::number(posicao));
}

QString instrucaoEntidade(TipoCandidatura tipo, const RecordValues &v, const QString &nifSessao, Familia f)
{
    const TabelaEntidade &t = tabelaEntidade(tipo);
    QStringList valores;
    for (const Coluna &c : t.colunas)
        valores << valorColuna(c, v, nifSessao);
    return fecha(t.prefixo, valores, f);
}

QStringList instrucoesCAE(const TableRows &linhas, const QString &nifFormulario, Familia f)
{
    return instrucoesLinhas(tabelaCAE(), linhas, nifFormulario, f);
}

QStringList instrucoesSocios(const TableRows &linhas, const QString &nifFormulario, Familia f)
{
    return instrucoesLinhas(tabelaSocios(), linhas, nifFormulario, f);
}

QStringList instrucoesProspetiva(const RecordValues &v, const QString &nifFormulario, Familia f)
{
    QStringList instrucoes;
    int id = 0;
    // One statement per prospect line, numbered from 1, with its description cut to
    // kComprimentoDescricaoProspetiva characters and then one amount per year control.
    for (const LinhaProspetiva &l : linhasProspetiva()) {
        QStringList valores{textoSQL(nifFormulario), QString::number(++id),
                            textoSQL(v.text(l.legenda).left(kComprimentoDescricaoProspetiva))};
        for (const QString &ano : l.anos)
            valores << montanteSQL(v.number(ano));
        instrucoes << fecha(prefixoProspetiva(), valores, f);
    }
    return instrucoes;
}

QString instrucaoDocumento(const QString &nifFormulario, const QString &codigo, int contador,
                           const QString &nomeFicheiro, const QString &localizacao, Familia f)
{
    return fecha(prefixoDocumentos(),
                 {textoSQL(nifFormulario), textoSQL(codigo), QString::number(contador),
                  textoSQL(nomeFicheiro), textoSQL(localizacao)},
                 f);
}

QStringList instrucoesApaga(TipoCandidatura tipo, const QString &nifSessao)
{
    // Each delete is its prefix followed by the quoted session NIF; only type E adds the extra
    // prefixes.
    QStringList instrucoes{prefixoApagaEntidade() + textoSQL(nifSessao)};
    if (tipo == TipoCandidatura::E)
        for (const QString &p : prefixosApagaTipoE())
            instrucoes << p + textoSQL(nifSessao);
    return instrucoes;
}

QStringList todasInstrucoes(TipoCandidatura tipo, const RecordValues &v, const QString &nifSessao, Familia f)
{
    const QString nifFormulario = v.text(QStringLiteral("ENIF"));
    // A copy has no deletes, so the size checks below skip every one. For a type E submission the
    // order is delete, entity, delete, activity codes, delete, shareholders, delete, prospect.
    const QStringList apaga = f == Familia::Submissao ? instrucoesApaga(tipo, nifSessao) : QStringList();
    QStringList todas;
    if (!apaga.isEmpty()) todas << apaga.first();
    todas << instrucaoEntidade(tipo, v, nifSessao, f);
    if (tipo == TipoCandidatura::E) {
        if (apaga.size() > 1) todas << apaga.at(1);
        todas << instrucoesCAE(v.rows(tabelaCAE().tabelaFormulario), nifFormulario, f);
        if (apaga.size() > 2) todas << apaga.at(2);
        todas << instrucoesSocios(v.rows(tabelaSocios().tabelaFormulario), nifFormulario, f);
        if (apaga.size() > 3) todas << apaga.at(3);
        todas << instrucoesProspetiva(v, nifFormulario, f);
    }
    return todas;
}

QString nomeGuardado(const QString &nomeDocumento, int posicao, const QString &caminhoLocal)
{
    // Only '/' separates folders. "x/cv.final.docx" with name "CV" at position 1 gives "CV1.docx";
    // a file without a dot gets no extension.
    const QString nome = caminhoLocal.mid(caminhoLocal.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    return nomeDocumento + QString::number(posicao) + (ponto >= 0 ? nome.mid(ponto) : QString());
}

QString pastaLocal(const QString &caminhoLocal)
{
    // Without '/' the index is -1, so left(0) gives an empty folder.
    return caminhoLocal.left(caminhoLocal.lastIndexOf(QLatin1Char('/')) + 1);
}

bool documentoEnviado(const QString &codigo, TipoCandidatura tipo, bool empresa, bool associacao)
{
    // Any code other than T002 and T003 is sent for every type but N.
    if (tipo == TipoCandidatura::N) return false;
    if (codigo == QLatin1String("T002")) return empresa;
    if (codigo == QLatin1String("T003")) return associacao;
    return true;
}
