/*
 * Maps the service's replies for an application into a ResultadoMapeamento without touching any
 * widget. The entity row is read first; the activity-code, shareholder and economic-prospect rows
 * follow only for type E. A Leitor holds the current row and the request's variant, and each of
 * its conversions writes into the result's values: a failed number is absorbed in the import and
 * thrown in the restore. blocoTipo walks the type's column table past the ten common columns,
 * dispatching by value type, and avanca reports progress only in the import.
 */
#include "MapeamentoResposta.h"

#include "Erros.h"
#include "Formatos.h"
#include "LeituraEntidade.h"
#include "TabelasServidor.h"

namespace {

// Keeps references to the request and the result, so it must not outlive mapeiaResposta's locals.
// Until usa is called, valor reads every element as empty text.
class Leitor
{
public:
    Leitor(const PedidoMapeamento &p, ResultadoMapeamento &r) : m_p(p), m_r(r) {}

    // The conversions. Each writes its control(s) or, when the variant absorbs the failure,
    // leaves them; an unabsorbed failure throws.
    void texto(const QString &controlo, const QString &elemento, bool apara)
    {
        const QString t = valor(elemento);
        m_r.valores.setText(controlo, apara ? t.trimmed() : t);
    }
    void flag(const QString &controlo, const QString &elemento)
    {
        // Only "S" after trimming checks the box; empty text or any other value clears it.
        m_r.valores.setChecked(controlo, valor(elemento).trimmed() == QLatin1String("S"));
    }
    void posicao(const QString &controlo, const QString &elemento)
    {
        // On failure, the import leaves the control unset, while in the restore absorve throws.
        if (const std::optional<int> p = leInteiro(valor(elemento)))
            m_r.valores.setPosition(controlo, *p);
        else
            absorve(valor(elemento));
    }
    // A decimal; nothing when the import absorbs the failure.
    std::optional<double> decimal(const QString &controlo, const QString &elemento)
    {
        // Returned so that periodo can tell a converted value from an absorbed failure.
        const std::optional<double> d = leDecimalVirgula(valor(elemento));
        if (d)
            m_r.valores.setNumber(controlo, *d);
        else
            absorve(valor(elemento));
        return d;
    }
    void outraArea(const QString &marca, const QString &edit, const QString &elemento)
    {
        const QString t = valor(elemento).trimmed();
        m_r.valores.setText(edit, t);
        // The mark is checked exactly when the trimmed text is non-empty, so blank text clears
        // both.
        m_r.valores.setChecked(marca, !t.isEmpty());
    }
    // The period's radio button follows the box's value, its old one when the import absorbed
    // the failure.
    void periodo(const QString &caixa, const QString &radio, const QString &elemento, double valorAtual)
    {
        const std::optional<double> d = decimal(caixa, elemento);
        // Compared as float. For example, 0.0 clears the radio and 2.5 checks it. After an
        // absorbed failure, valorAtual, the box's number before the reading, decides instead.
        m_r.valores.setChecked(radio, float(d.value_or(valorAtual)) != 0.0f);
    }

    // The guarded group: dates and capital in order; the first failure ends the group.
    void grupoGuardado()
    {
        // In the import, an empty date skips to the next one. In the restore, an empty date leaves
        // data empty and ends the group below. Restore text with a hyphen at index 4, as in
        // "2020-01-31", is parsed as a service date, and anything else as a short date; an invalid
        // date counts as a failure.
        for (const auto &[elemento, controlo] : {std::pair{"datainicioatividade", "EDataInicioAtividade"},
                                                 std::pair{"dataconstituicao", "EDataConstituicao"}}) {
            const QString t = valor(QString::fromLatin1(elemento));
            std::optional<QDate> data;
            if (m_p.variante == Variante::Importacao) {
                if (t.isEmpty()) continue; // an empty date leaves its box
                data = leDataServico(t);
            } else if (!t.isEmpty()) {
                data = t.indexOf(QLatin1Char('-')) == 4 ? leDataServico(t)
                                                        : std::optional<QDate>(leDataCurta(t));
                if (data && !data->isValid()) data.reset();
            }
            // Returning here skips the capital too: a bad start date drops the constitution date
            // and the capital as well.
            if (!data) return;
            m_r.valores.setDate(QString::fromLatin1(controlo), *data);
        }
        // A capital that does not convert is left unset without throwing, in either variant.
        if (const std::optional<double> capital = leDecimalVirgula(valor(QStringLiteral("capitalsocial"))))
            m_r.valores.setNumber(QStringLiteral("ECapitalSocial"), *capital);
    }

    void usa(const QMap<QString, QString> &linha) { m_linha = linha; }
    // Names are matched in lower case, so "SituacaoProfissionalActual" finds
    // "situacaoprofissionalactual". A missing element yields empty text.
    QString valor(const QString &elemento) const { return m_linha.value(elemento.toLower()); }

private:
    void absorve(const QString &texto) const
    {
        // Only the restore turns a failed conversion into an error.
        if (m_p.variante == Variante::Reposicao) erroNumero(texto);
    }

    const PedidoMapeamento &m_p;
    ResultadoMapeamento &m_r;
    QMap<QString, QString> m_linha;
};

void avanca(const PedidoMapeamento &p)
{
    // A step is reported only in the import, and only when a callback is set.
    if (p.variante == Variante::Importacao && p.avanca) p.avanca();
}

// The type block of the entity row, column by column as the type's table declares them.
void blocoTipo(Leitor &l, TipoCandidatura tipo, const std::function<double(const QString &)> &atual)
{
    const TabelaEntidade &t = tabelaEntidade(tipo);
    // The first ten columns are the common part already read by mapeiaResposta, so the loop starts
    // at index 10.
    constexpr int kIdentificacao = 10; // the common part reads these
    // Only type E reads the guarded group, and it does so before the columns. Type S reads the
    // professional situation, trimmed.
    if (tipo == TipoCandidatura::E) l.grupoGuardado();
    if (tipo == TipoCandidatura::S)
        l.texto(QStringLiteral("ESitProf"), QStringLiteral("SituacaoProfissionalActual"), true);
    for (qsizetype i = kIdentificacao; i < t.colunas.size(); ++i) {
        const Coluna &c = t.colunas.at(i);
        // The guarded group read the dates and the capital.
        if (!c.lida || c.tipo == TipoValor::Data || c.controlo == QLatin1String("ECapitalSocial")) continue;
        switch (c.tipo) {
        case TipoValor::Texto:
            l.texto(c.controlo, c.nome, true);
            break;
        case TipoValor::Flag:
            l.flag(c.controlo, c.nome);
            break;
        case TipoValor::Inteiro:
        case TipoValor::Montante:
            // A second control marks a period box, whose radio follows the amount, falling back to
            // the form's current value.
            if (!c.controlo2.isEmpty())
                l.periodo(c.controlo, c.controlo2, c.nome, atual(c.controlo));
            else
                l.decimal(c.controlo, c.nome);
            break;
        case TipoValor::IndiceLista:
            l.posicao(c.controlo, c.nome);
            break;
        case TipoValor::OutraArea:
            l.outraArea(c.controlo, c.controlo2, c.nome);
            break;
        case TipoValor::Data:         // the guarded group above
        case TipoValor::Letra:        // the type was read with the common part
        case TipoValor::NIFSessao:    // common part
        case TipoValor::CodigoPostal: // common part
            break;
        }
    }
}

} // namespace

ResultadoMapeamento mapeiaResposta(const PedidoMapeamento &p)
{
    ResultadoMapeamento r;
    r.tipo = p.tipoAtual;
    Leitor l(p, r);
    const std::function<double(const QString &)> atual = [&](const QString &c) { return p.atuais.number(c); };

    // An empty reply skips the entity part entirely, leaving r.lido false unless a later row is
    // read.
    if (const Linha entidade = p.le(p.nifEntidade, p.tabelaEntidade, -1)) {
        r.lido = true;
        l.usa(*entidade);
        // The common part.
        for (const Coluna &c : tabelaEntidade(TipoCandidatura::N).colunas.mid(0, 10)) {
            if (c.tipo == TipoValor::CodigoPostal) {
                const auto [parte1, parte2] = divideCodigoPostal(l.valor(c.nome));
                r.valores.setText(c.controlo, parte1);
                r.valores.setText(c.controlo2, parte2);
            } else {
                l.texto(c.tipo == TipoValor::NIFSessao ? QStringLiteral("ENIF") : c.controlo, c.nome, false);
            }
        }
        const TipoEntidadeLido tipo = leTipoEntidade([&](const QString &e) { return l.valor(e); });
        // An unknown letter keeps the type the form had before the reading.
        if (tipo.posicaoTipo) {
            r.tipo = *tipo.posicaoTipo;
            r.valores.setPosition(QStringLiteral("PBTipo"), r.tipo);
        }
        r.valores.setChecked(QStringLiteral("CBAceitacao"),
                             l.valor(QStringLiteral("aceitacao")) == QLatin1String("S"));
        // One step follows the common part, and a second follows the type block only when the type
        // is 0 to 2.
        avanca(p);
        if (r.tipo >= 0 && r.tipo <= 2) {
            blocoTipo(l, TipoCandidatura(r.tipo), atual);
            avanca(p);
        }
    }
    // Only type E has tables; any other type, including -1 when nothing set it, returns here.
    if (r.tipo != int(TipoCandidatura::E)) return r;

    // The rows, under the form NIF as the entity row left it.
    const QString nif =
        r.valores.contains(QStringLiteral("ENIF")) ? r.valores.text(QStringLiteral("ENIF")) : p.nifAtual;
    TableRows cae, socios;
    for (int id = 1;; ++id) {
        const Linha linha = p.le(nif, QStringLiteral("EntidadesCAE"), id);
        // The first empty reply ends each list, so ids must follow without gaps.
        if (!linha) break;
        cae.append({{QStringLiteral("CAE"), linha->value(QStringLiteral("cae"))},
                    {QStringLiteral("Descricao"), linha->value(QStringLiteral("descricao"))}});
        r.lido = true;
        avanca(p);
    }
    for (int id = 1;; ++id) {
        const Linha linha = p.le(nif, QStringLiteral("EntidadesEstruturaSociataria"), id);
        if (!linha) break;
        const QString texto = linha->value(QStringLiteral("participacao"));
        const std::optional<double> participacao = leDecimalVirgula(texto);
        // A share that does not convert throws in both variants, and nothing of this result
        // reaches the caller.
        if (!participacao) erroNumero(texto);
        socios.append({{QStringLiteral("Nome"), linha->value(QStringLiteral("nome"))},
                       {QStringLiteral("Participacao"), *participacao},
                       {QStringLiteral("FuncaoNaEmpresa"), linha->value(QStringLiteral("funcao"))},
                       {QStringLiteral("NIFP"), linha->value(QStringLiteral("nifp"))}});
        r.lido = true;
        avanca(p);
    }
    r.valores.setRows(QStringLiteral("DSEntidadesCAE"), cae);
    r.valores.setRows(QStringLiteral("DSEntidadesEstruturaSociataria"), socios);
    const QList<LinhaProspetiva> &prospetiva = linhasProspetiva();
    // One request is made per known prospect line, ids 1 to prospetiva.size(). Unlike the loops
    // above, an empty reply only skips that line, and every id counts one progress step.
    for (int id = 1; id <= prospetiva.size(); ++id) {
        if (const Linha linha = p.le(nif, QStringLiteral("ProspetivaEconomica"), id)) {
            const char *const anos[] = {"ano", "ano1", "ano2"};
            // The three year values go in order to the controls listed in that line's anos. A
            // value that is not an integer throws in either variant.
            for (int c = 0; c < 3; ++c) {
                const QString texto = linha->value(QString::fromLatin1(anos[c]));
                const std::optional<int> valor = leInteiro(texto);
                if (!valor) erroNumero(texto);
                r.valores.setNumber(prospetiva.at(id - 1).anos[c], *valor);
            }
            r.lido = true;
        }
        avanca(p);
    }
    return r;
}

bool nomeFicheiroSeguro(const QString &nome)
{
    // For example, "cv.pdf" passes, while "..\\cv.pdf" fails on the backslash and "C:cv.pdf" fails
    // on the colon. Characters below 32 include tab and newline.
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..")) return false;
    for (const QChar c : nome)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}
