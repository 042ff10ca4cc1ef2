/*
 * Turns a record's values into the object assignments for the layout of one of three applicant
 * types, and applies them to a copy of a layout design. pedidoImpressao reads the type from PBTipo
 * and runs tipoE, tipoS or tipoN. Each of these calls Pedidos helpers, and every helper appends
 * one Atribuicao in call order. prepara then writes those values into the layout's objects, drops
 * the bands of the section not chosen, fills table bands from the request's tables and puts in the
 * date. The value formats use the default QLocale but group digits by three themselves.
 */
#include "Impressao.h"

#include "Erros.h"
#include "Formatos.h"

#include <QLocale>

#include <cmath>

namespace Impressao {
namespace {

// Put before the text of the other-area field, so Eoutras always gets this question, even when
// that field is empty.
const QString kPerguntaArea =
    QStringLiteral("Se o projeto não se enquadra em nenhuma das áreas em que área se enquadra? ");
// Used both to read the record's table rows and as keys of Pedido::tabelas; prepara looks up a
// table band's dados name among those keys, so the two names have to match.
const QString kTabelaCAE = QStringLiteral("DSEntidadesCAE");
const QString kTabelaSocios = QStringLiteral("DSEntidadesEstruturaSociataria");
// The economic-prospects boxes show two decimals.
constexpr int kCasasProspetiva = 2;

// Collects the assignments for one record. It holds references to the record and the combo items,
// so it must not outlive them. Nothing is deduplicated: when one object is set twice, prepara
// applies both and the later one wins.
class Pedidos
{
public:
    Pedidos(const RecordValues &r, const ItensCombos &itens) : m_r(r), m_itens(itens) {}

    // A text assignment leaves marcado empty, and a check assignment carries an empty text;
    // prepara picks the field to set by whether marcado is present.
    void texto(const QString &objeto, const QString &texto) { m_lista.append({objeto, texto, std::nullopt}); }
    void marcado(const QString &objeto, bool marcado) { m_lista.append({objeto, QString(), marcado}); }

    // A control's text as it shows it.
    void controlo(const QString &objeto, const QString &controlo) { texto(objeto, m_r.text(controlo)); }
    void data(const QString &objeto, const QString &controlo)
    {
        texto(objeto, textoDataCurta(m_r.date(controlo)));
    }
    void moeda(const QString &objeto, const QString &controlo)
    {
        texto(objeto, formatoMoeda(m_r.number(controlo)));
    }
    void numero(const QString &objeto, const QString &controlo)
    {
        texto(objeto, formatoNumero(m_r.number(controlo)));
    }
    void caixa(const QString &objeto, const QString &controlo) { marcado(objeto, m_r.checked(controlo)); }
    void simNao(const QString &objeto, const QString &controlo)
    {
        texto(objeto, m_r.checked(controlo) ? QStringLiteral("Sim") : QStringLiteral("Não"));
    }
    // The selected item's text; with no item selected the object keeps its text.
    void selecionado(const QString &objeto, const QString &combo)
    {
        // Position is -1 with nothing selected; a combo missing from itens gives an empty list.
        // Either way nothing is appended, and the object keeps its design text.
        const int posicao = m_r.position(combo);
        const QStringList itens = m_itens.value(combo);
        if (posicao >= 0 && posicao < itens.size()) texto(objeto, itens.at(posicao));
    }

    // The identification objects shared by all three types. The postal code joins its two fields
    // with a hyphen, so "1000" and "100" give "1000-100", and two empty fields still give "-".
    void identificacao()
    {
        for (const char *nome : {"EDesignacao", "ENome", "EMorada"})
            controlo(QLatin1String(nome), QLatin1String(nome));
        texto(QStringLiteral("ECodigoPostal"), m_r.text(QStringLiteral("ECodigoPostal1")) + QLatin1Char('-') +
                                                   m_r.text(QStringLiteral("ECodigoPostal2")));
        for (const char *nome : {"EDescricaoCodigoPostal", "ECC", "ENIF", "ETelefone", "EEmail"})
            controlo(QLatin1String(nome), QLatin1String(nome));
    }

    // Check boxes CBP<i> for i from primeira to 12, each read from prefixo followed by i. With
    // "CBAP" and 1 this gives CBP1 from CBAP1 up to CBP12 from CBAP12. With primeira 0 the layout
    // also needs a CBP0 object, or prepara throws.
    void areas(const QString &prefixo, int primeira, const QString &outraArea)
    {
        for (int i = primeira; i <= 12; ++i)
            caixa(QStringLiteral("CBP%1").arg(i), prefixo + QString::number(i));
        texto(QStringLiteral("Eoutras"), kPerguntaArea + m_r.text(outraArea));
    }

    QList<Atribuicao> lista() const { return m_lista; }
    const RecordValues &record() const { return m_r; }

private:
    const RecordValues &m_r;
    const ItensCombos &m_itens;
    QList<Atribuicao> m_lista;
};

void tipoE(Pedidos &p)
{
    const RecordValues &r = p.record();
    p.identificacao();
    p.controlo(QStringLiteral("EDesignacaoSocial"), QStringLiteral("EDesignacaoSocial"));
    p.controlo(QStringLiteral("EDesignacaoSocial_A"), QStringLiteral("EDesignacaoSocial"));
    // If both options are checked, "A" is appended last and wins; if neither is, TPEmpAssoc keeps
    // its design text.
    if (r.checked(QStringLiteral("RGEmp"))) p.texto(QStringLiteral("TPEmpAssoc"), QStringLiteral("E"));
    if (r.checked(QStringLiteral("RGAssoc"))) p.texto(QStringLiteral("TPEmpAssoc"), QStringLiteral("A"));
    p.controlo(QStringLiteral("ENIPC"), QStringLiteral("ENIPC"));
    p.controlo(QStringLiteral("ENIPC_A"), QStringLiteral("ENIPC"));
    p.selecionado(QStringLiteral("EFormaJuridica"), QStringLiteral("EFormaJuridica"));
    p.selecionado(QStringLiteral("CBCAEPrincipal"), QStringLiteral("CBCAEPrincipal"));
    // The secondary codes are the CAE column of every row, joined with ", "; a table without rows
    // gives an empty text.
    QStringList secundarios;
    for (const TableRow &row : r.rows(kTabelaCAE))
        secundarios << row.value(QStringLiteral("CAE")).toString();
    p.texto(QStringLiteral("CBCAESecundario"), secundarios.join(QStringLiteral(", ")));
    p.controlo(QStringLiteral("EProdutos"), QStringLiteral("Eprodutos"));
    p.controlo(QStringLiteral("EProdutos_A"), QStringLiteral("Eprodutos"));
    p.moeda(QStringLiteral("ECapitalSocial"), QStringLiteral("ECapitalSocial"));
    p.data(QStringLiteral("EDataInicioAtividade"), QStringLiteral("EDataInicioAtividade"));
    p.data(QStringLiteral("EDataConstituicao"), QStringLiteral("EDataConstituicao"));
    p.areas(QStringLiteral("CBAP"), 1, QStringLiteral("EAreaEnquadra"));
    p.controlo(QStringLiteral("EDP"), QStringLiteral("MDP"));
    p.controlo(QStringLiteral("ECC1"), QStringLiteral("MCC"));
    p.controlo(QStringLiteral("EFC"), QStringLiteral("MFC"));
    p.moeda(QStringLiteral("ECP"), QStringLiteral("NBFFCP"));
    p.moeda(QStringLiteral("EEB"), QStringLiteral("NBFFEB"));
    p.moeda(QStringLiteral("EII"), QStringLiteral("NBFFII"));
    for (const char *nome : {"CBLoc", "CBNac", "CBInt"})
        p.caixa(QLatin1String(nome), QLatin1String(nome));
    p.controlo(QStringLiteral("EMU"), QStringLiteral("MMotiv1"));
    p.numero(QStringLiteral("EPT"), QStringLiteral("NBPT1"));
    p.numero(QStringLiteral("EAno"), QStringLiteral("NBMu1"));
    p.numero(QStringLiteral("ESem"), QStringLiteral("NBMu2"));
    p.numero(QStringLiteral("EMen"), QStringLiteral("NBMu3"));
    for (const char *nome : {"LNQn", "LNQn1", "LNQn2"})
        p.controlo(QLatin1String(nome), QLatin1String(nome));
    // A grid of 6 rows by 3 columns, 18 objects from NBNQ10 to NBNQ62, each named like its control
    // and written with two decimals and no group separator.
    for (int linha = 1; linha <= 6; ++linha)
        for (int coluna = 0; coluna <= 2; ++coluna) {
            const QString nome = QStringLiteral("NBNQ%1%2").arg(linha).arg(coluna);
            p.texto(nome, formatoCaixaNumero(r.number(nome), kCasasProspetiva));
        }
}

void tipoS(Pedidos &p)
{
    p.identificacao();
    p.texto(QStringLiteral("ESP"),
            QStringLiteral("Situação profissional actual: ") + p.record().text(QStringLiteral("ESitProf")));
    p.areas(QStringLiteral("CBAPa"), 0, QStringLiteral("EAreaEnquadra1"));
    p.controlo(QStringLiteral("EDP"), QStringLiteral("MDescProj1"));
    p.controlo(QStringLiteral("EAI"), QStringLiteral("MAspRelev1"));
    p.controlo(QStringLiteral("EMU"), QStringLiteral("MMotUtil1"));
    p.numero(QStringLiteral("EPT"), QStringLiteral("NBP1"));
    p.numero(QStringLiteral("EAno"), QStringLiteral("NBMu01"));
    p.numero(QStringLiteral("ESem"), QStringLiteral("NBMu02"));
    p.numero(QStringLiteral("EMen"), QStringLiteral("NBMu03"));
    p.simNao(QStringLiteral("EVestral"), QStringLiteral("CBEC"));
}

void tipoN(Pedidos &p)
{
    p.identificacao();
    p.areas(QStringLiteral("CBAPb"), 0, QStringLiteral("EAreaEnquadra2"));
    p.numero(QStringLiteral("EPT"), QStringLiteral("NBP2"));
    p.numero(QStringLiteral("EDias"), QStringLiteral("NBDU2"));
}

// A null value gives an empty cell. In the general format, anything that converts to a number is
// shown in its shortest form, and anything else, such as "abc", keeps its own text. Other formats
// show the value's text as it is.
QString textoCampo(const QVariant &v, FormatoCampo formato)
{
    if (v.isNull()) return QString();
    if (formato == FormatoCampo::Geral) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? formatoGeral(d) : v.toString();
    }
    return v.toString();
}

// The integer digits of a number written without groups, grouped by three with the locale's
// separator. Qt's own grouping follows the locale data's minimum grouping, which for Portuguese
// leaves 5000 ungrouped and writes 1234567 as "1234 567".
QString agrupa(const QLocale &locale, const QString &semGrupos)
{
    // Trace of "1234567,50" with "," as decimal point: fim is 7, and inserting at 4 and then at 1
    // gives "1 234 567,50". Inserting from the right keeps the positions to the left valid. "500"
    // has fim 3, and i = 0 is not above inicio, so nothing changes.
    const QString decimal = locale.decimalPoint();
    qsizetype fim = semGrupos.indexOf(decimal);
    if (fim < 0) fim = semGrupos.size();
    // Skips a leading sign, so that "-1234,00" gets one separator at 2 ("-1 234,00") and none
    // between the sign and the digits.
    qsizetype inicio = 0;
    while (inicio < fim && !semGrupos.at(inicio).isDigit())
        ++inicio;
    QString texto = semGrupos;
    for (qsizetype i = fim - 3; i > inicio; i -= 3)
        texto.insert(i, locale.groupSeparator());
    return texto;
}

// Fixed decimals with no separators: the form agrupa and formatoMoeda start from.
QString semGrupos(const QLocale &base, double value, int casas)
{
    QLocale locale = base;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', casas);
}

void poeData(Banda &banda, const QString &data)
{
    // Only the band's own objects get the date; the cells of table rows are left as they are.
    for (Objeto &o : banda.objetos)
        o.texto.replace(kMarcaData, data);
}

} // namespace

// Must name every combo that selecionado reads, because itensCombos reads the items of these
// combos only.
QStringList combosImpressos()
{
    return {QStringLiteral("EFormaJuridica"), QStringLiteral("CBCAEPrincipal")};
}

std::optional<Pedido> pedidoImpressao(const RecordValues &record, const ItensCombos &itens)
{
    Pedido pedido;
    // The selected position of PBTipo; -1 (nothing selected) or any position above 2 falls to the
    // default case and gives no request.
    pedido.tipo = record.position(QStringLiteral("PBTipo"));
    Pedidos p(record, itens);
    switch (pedido.tipo) {
    case 0:
        tipoE(p);
        // Only type E carries a table: the partners' rows, under the name its layout's table band
        // is bound to.
        pedido.tabelas.insert(kTabelaSocios, record.rows(kTabelaSocios));
        break;
    case 1:
        tipoS(p);
        break;
    case 2:
        tipoN(p);
        break;
    default:
        return std::nullopt;
    }
    pedido.atribuicoes = p.lista();
    return pedido;
}

QString formatoMoeda(double value)
{
    // The locale's currency form (symbol and its place) around the number grouped by three.
    const QLocale locale;
    QLocale simples = locale;
    simples.setNumberOptions(QLocale::OmitGroupSeparator);
    // The currency text is built without groups. Then the bare number is searched for in it and
    // replaced by its grouped form. The absolute value makes the searched text only the digits,
    // wherever the currency form puts the minus sign.
    QString texto = simples.toCurrencyString(value, QString(), 2);
    const QString numero = semGrupos(locale, std::abs(value), 2);
    return texto.replace(numero, agrupa(locale, numero));
}

QString formatoNumero(double value)
{
    const QLocale locale;
    return agrupa(locale, semGrupos(locale, value, 2));
}

QString formatoGeral(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The shortest text that reads back as the same double, with no separators: 12.5 gives "12,5"
    // in a Portuguese locale.
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

QString formatoCaixaNumero(double value, int casas)
{
    // A number box shows no group separator.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', casas);
}

QString dataPorExtenso(const QDate &date)
{
    // Day with two digits, and the month's full name in the locale's language.
    return QLocale().toString(date, QStringLiteral("dd 'de' MMMM 'de' yyyy"));
}

Relatorio prepara(const Relatorio &desenho, const Pedido &pedido, const QDate &hoje)
{
    // Every printout starts from the design: an object this request does not set shows its
    // design text, never the value of an earlier printout.
    Relatorio r = desenho;
    // Each named object must be in the layout. Renaming one in the design without changing tipoE,
    // tipoS or tipoN makes every printout of that type throw. A check assignment sets only the
    // checked state and leaves the object's text.
    for (const Atribuicao &a : pedido.atribuicoes) {
        Objeto *o = procuraObjeto(r, a.objeto);
        if (!o)
            throw OrvelaError(QStringLiteral("O relatório %1 não tem o objeto %2.").arg(r.nome, a.objeto));
        if (a.marcado)
            o->marcado = *a.marcado;
        else
            o->texto = a.texto;
    }

    // The type E layout shows the company section or the association section.
    const Objeto *escolha = r.objetoSeccao.isEmpty() ? nullptr : procuraObjeto(r, r.objetoSeccao);
    const bool empresa = escolha && escolha->texto.trimmed() == QLatin1String("E");
    const QString data = dataPorExtenso(hoje);
    for (Pagina &pagina : r.paginas) {
        QList<Banda> visiveis;
        for (Banda &banda : pagina.bandas) {
            // Always-bands stay. With empresa false, a company band gives true != false and is
            // skipped, while an association band gives false != false and stays.
            if (escolha && banda.seccao != Seccao::Sempre && (banda.seccao == Seccao::Empresa) != empresa)
                continue;
            // One row of cell texts per record row, in the order of the band's cell objects. A
            // table name missing from the request gives no rows.
            if (!banda.dados.isEmpty())
                for (const TableRow &row : pedido.tabelas.value(banda.dados)) {
                    QStringList celulas;
                    for (const Objeto &celula : banda.linha)
                        celulas << textoCampo(row.value(celula.campo), celula.formatoCampo);
                    banda.linhas << celulas;
                }
            poeData(banda, data);
            visiveis << banda;
        }
        // The page keeps only the bands that passed the section test, each already filled and
        // dated.
        pagina.bandas = visiveis;
    }
    return r;
}

Relatorio prepara(const Pedido &pedido, const QDate &hoje)
{
    const Relatorio *desenho = relatorioDoTipo(pedido.tipo);
    // A type with no layout is reported by exception, like a missing object in the overload above.
    if (!desenho) throw OrvelaError(QStringLiteral("Não há relatório para o tipo de entidade escolhido."));
    return prepara(*desenho, pedido, hoje);
}

} // namespace Impressao
