/*
 * Builds the fixed layouts of the printed forms as plain data: each report is a header band, a
 * footer band and pages of bands, and each band is a height plus objects placed in millimetres
 * from the band's top-left corner. Small builders make single objects and bands, block functions
 * combine them into lists of bands that the three forms share, and each form is built once on its
 * first request and then kept in a function-local static. Objects with a name are the fields that
 * callers look up with procuraObjeto and fill. Table bands carry a data source, with header cells
 * in objetos and one template row of cells in linha. relatorioDoTipo picks a form by index.
 */
#include "Relatorios.h"

namespace Impressao {
namespace {

// --- fonts and repeated geometry -------------------------------------------------------------

const Fonte kTitulo{12, true};
// kSubtitulo differs from kTitulo only in its third flag, and kCelulaArial is the only font here
// that names a family.
const Fonte kSubtitulo{12, true, true};
const Fonte kCabecalho{11, true};
const Fonte kNormal{11};
const Fonte kCelula{10};
const Fonte kCelulaNegrito{10, true};
const Fonte kCelulaArial{10, false, false, Familia::Arial};
const Fonte kFonteNota{9};
const Fonte kRodape{8};

// One millimetre taller than kTexto, so a one-line band whose text starts at 0.5 leaves 0.5 mm of
// space above and below it.
constexpr double kLinha = 6;         // band of one line of 11 pt text
constexpr double kTexto = 5;         // height of one line of 11 pt text
constexpr double kLinhaArea = 5.5;   // one line of the area block
constexpr double kLinhaMemo = 4.5;   // one more line of a memo box
constexpr double kTabCabecalho = 12; // where a heading's text starts after its number
constexpr double kRecuo = 10;        // indented lines
constexpr double kXCaixaArea = 120;  // column of the area check boxes
constexpr double kCaixa = 4;         // side of a check box
// Framed value boxes after a heading or an indented label; they end where the memo boxes and
// the tables end, at the right margin.
constexpr double kLarguraCaixaValor = 25;
// The box spans from kXCaixaValor to kLarguraUtil, so its right edge lines up with the right edge
// of the memo boxes and tables.
constexpr double kXCaixaValor = kLarguraUtil - kLarguraCaixaValor;
// Value columns: after the longest label of the identification block, and of the entity's.
constexpr double kXValorIdentificacao = 67;
constexpr double kXValorEntidade = 40;

// Leaves nome empty, so procuraObjeto and nomesObjetos never see this object: it only carries
// fixed text.
Objeto texto(double x, double y, double w, double h, const QString &t, const Fonte &f = kNormal,
             Alinhamento a = Alinhamento::Esquerda)
{
    Objeto o;
    o.texto = t;
    o.rect = QRectF(x, y, w, h);
    o.fonte = f;
    o.alinhamento = a;
    return o;
}

// Named and with empty text, so it prints blank until a caller finds it by name and fills it in.
Objeto valor(const QString &nome, double x, double y, double w, double h, const Fonte &f = kNormal,
             Alinhamento a = Alinhamento::Esquerda)
{
    Objeto o = texto(x, y, w, h, QString(), f, a);
    o.nome = nome;
    return o;
}

// Takes the object by value and returns the framed copy, so it can wrap a builder call in place.
Objeto emoldurado(Objeto o)
{
    o.moldura = true;
    return o;
}

// A framed square kCaixa mm on each side, typed Caixa and named so it can be found like any value.
Objeto caixa(const QString &nome, double x, double y)
{
    Objeto o;
    o.tipo = TipoObjeto::Caixa;
    o.nome = nome;
    o.rect = QRectF(x, y, kCaixa, kCaixa);
    o.moldura = true;
    return o;
}

// Bands stack down the page, so altura is the space this band takes before the next one starts.
// The default seccao Sempre is used by every band that belongs to all variants.
Banda banda(double altura, const QList<Objeto> &objetos, Seccao seccao = Seccao::Sempre)
{
    Banda b;
    b.altura = altura;
    b.objetos = objetos;
    b.seccao = seccao;
    return b;
}

// A numbered heading: number, tab, text, bold.
Banda cabecalho(const QString &numero, const QString &t, Seccao seccao = Seccao::Sempre, int linhas = 1)
{
    // The text starts 2 mm down, with kTexto per line and 1 mm below it. One line gives 2 + 5 + 1
    // = 8 mm and two lines give 13 mm. The tab stop at kTabCabecalho makes the text after the
    // number start at 12 mm.
    Objeto o = texto(0, 2, kLarguraUtil, kTexto * linhas, numero + QLatin1Char('\t') + t, kCabecalho);
    o.tabulacao = kTabCabecalho;
    Banda b = banda(2 + kTexto * linhas + 1, {o}, seccao);
    // The same flag that seccaoEmpresa sets on the label band just above the partners table.
    b.comSeguinte = true;
    return b;
}

// A heading followed on its line by a framed value box.
Banda cabecalhoComCaixa(const QString &numero, const QString &t, const QString &nome)
{
    // The text stops 2 mm before the value box so the two never overlap. The band is 8 mm tall
    // like a one-line heading, but unlike cabecalho it does not set comSeguinte.
    Objeto o = texto(0, 2, kXCaixaValor - 2, kTexto, numero + QLatin1Char('\t') + t, kCabecalho);
    o.tabulacao = kTabCabecalho;
    return banda(2 + kTexto + 1, {o, emoldurado(valor(nome, kXCaixaValor, 2, kLarguraCaixaValor, kTexto,
                                                      kCelula, Alinhamento::Centro))});
}

// A label and its value on one line.
Banda linha(const QString &rotulo, const QString &nome, double xValor, Seccao seccao = Seccao::Sempre,
            Alinhamento a = Alinhamento::Esquerda, double larguraValor = -1)
{
    // A larguraValor of zero or less (the default is -1) lets the value run to the right margin.
    // For example, with xValor 67 the width is kLarguraUtil - 67. The label ends 1 mm before the
    // value.
    const double largura = larguraValor > 0 ? larguraValor : kLarguraUtil - xValor;
    return banda(
        kLinha,
        {texto(0, 0.5, xValor - 1, kTexto, rotulo), valor(nome, xValor, 0.5, largura, kTexto, kNormal, a)},
        seccao);
}

// An indented label with a framed value box at the box column.
Banda linhaComCaixa(const QString &rotulo, const QString &nome)
{
    // The label starts at the kRecuo indent and ends 1 mm before the box at the shared
    // kXCaixaValor column.
    return banda(kLinha, {texto(kRecuo, 0.5, kXCaixaValor - kRecuo - 1, kTexto, rotulo),
                          emoldurado(valor(nome, kXCaixaValor, 0.5, kLarguraCaixaValor, kTexto, kCelula,
                                           Alinhamento::Centro))});
}

// A box of several lines, full width, that grows with its text.
Banda memo(const QString &nome, int linhas, Seccao seccao = Seccao::Sempre)
{
    // The first line is kTexto and each further line adds kLinhaMemo. Two lines give 5 + 4.5 = 9.5
    // mm in an 11.5 mm band, and eight lines give 36.5 mm in a 38.5 mm band. A linhas below 1
    // gives less than one line.
    const double altura = kTexto + kLinhaMemo * (linhas - 1);
    return banda(altura + 2, {emoldurado(valor(nome, 0, 0.5, kLarguraUtil, altura))}, seccao);
}

Banda paragrafo(const QString &t, double x = 0, const Fonte &f = kNormal, double espacoAntes = 0.5)
{
    // With the default espacoAntes of 0.5 the band is 6 mm tall, the same as kLinha. The note,
    // with espacoAntes 6, takes 11.5 mm.
    return banda(espacoAntes + kTexto + 0.5, {texto(x, espacoAntes, kLarguraUtil - x, kTexto, t, f)});
}

QList<Banda> blocoTitulo(const QString &subtitulo)
{
    // One 22 mm band holding three centred 6 mm lines at 0, 7 and 14 mm. Only the middle line
    // changes between forms.
    return {banda(
        22, {texto(0, 0, kLarguraUtil, 6, QStringLiteral("ORVELA “ZELVAR – CRIATIVIDADE E INOVAÇÃO”"),
                   kTitulo, Alinhamento::Centro),
             texto(0, 7, kLarguraUtil, 6, subtitulo, kSubtitulo, Alinhamento::Centro),
             texto(0, 14, kLarguraUtil, 6, QStringLiteral("FORMULÁRIO"), kTitulo, Alinhamento::Centro)})};
}

// Only the first form passes true: it is the form whose objetoSeccao names the hidden object added
// below.
QList<Banda> blocoIdentificacao(bool comTipoEntidade)
{
    QList<Banda> bandas;
    bandas << cabecalho(QStringLiteral("1."), QStringLiteral("Denominação do projeto "))
           << banda(kLinha, {valor(QStringLiteral("EDesignacao"), 0, 0.5, kLarguraUtil, kTexto)})
           << cabecalho(QStringLiteral("2."), QStringLiteral("Identificação do representante do projeto"))
           << linha(QStringLiteral("Nome:"), QStringLiteral("ENome"), kXValorIdentificacao)
           << linha(QStringLiteral("Morada:"), QStringLiteral("EMorada"), kXValorIdentificacao)
           << banda(kLinha,
                    {texto(0, 0.5, kXValorIdentificacao - 1, kTexto, QStringLiteral("Código postal:")),
                     valor(QStringLiteral("ECodigoPostal"), kXValorIdentificacao, 0.5, 25, kTexto),
                     texto(95, 0.5, 22, kTexto, QStringLiteral("Localidade:")),
                     valor(QStringLiteral("EDescricaoCodigoPostal"), 117, 0.5, kLarguraUtil - 117, kTexto)})
           << linha(QStringLiteral("Cartão de Cidadão/Bilhete de Identidade:"), QStringLiteral("ECC"),
                    kXValorIdentificacao)
           << linha(QStringLiteral("Número de Identificação Fiscal:"), QStringLiteral("ENIF"),
                    kXValorIdentificacao);
    // The value is limited to 70 mm, so it ends at 67 + 70 = 137 mm and the hidden object at 145
    // mm shares the band without overlapping it.
    Banda telefone = linha(QStringLiteral("Contato telefónico:"), QStringLiteral("ETelefone"),
                           kXValorIdentificacao, Seccao::Sempre, Alinhamento::Esquerda, 70);
    if (comTipoEntidade) {
        // Chooses the type E section; holds "E" or "A" and is never printed.
        Objeto tipo = valor(QStringLiteral("TPEmpAssoc"), 145, 0.5, 10, kTexto);
        tipo.oculto = true;
        telefone.objetos << tipo;
    }
    bandas << telefone << linha(QStringLiteral("E-mail:"), QStringLiteral("EEmail"), kXValorIdentificacao);
    return bandas;
}

QList<Banda> blocoAreas(bool comAgenciamento)
{
    // The index of each label is also the number in its box's name, CBP<i>.
    static const char *const rotulos[] = {"Agenciamento de eventos:",
                                          "Cenografia:",
                                          "Luminotecnia:",
                                          "Sonoplastia:",
                                          "Tecnologias de informação, comunicação e multimédia:",
                                          "Moda:",
                                          "Publicidade:",
                                          "Arquitetura:",
                                          "Arte e design:",
                                          "Gastronomia:",
                                          "Artesanato urbano:",
                                          "Turismo:",
                                          "Artes performativas:"};
    QList<Banda> bandas;
    // Starting at 1 drops the first label but keeps the numbering. With comAgenciamento the boxes
    // are CBP0 to CBP12 (13 lines), without it CBP1 to CBP12. The bound 12 is the last index of
    // the array.
    for (int i = comAgenciamento ? 0 : 1; i <= 12; ++i)
        bandas << banda(kLinhaArea,
                        {texto(kRecuo, 0.25, kXCaixaArea - kRecuo - 2, kTexto, QString::fromUtf8(rotulos[i])),
                         caixa(QStringLiteral("CBP%1").arg(i), kXCaixaArea, 0.75)});
    // A named field that already holds a question as its text. It is 5 + 2 × 4.5 = 14 mm tall,
    // starting 2 mm down.
    Objeto outras = valor(QStringLiteral("EOutras"), 0, 2, kLarguraUtil, kTexto + 2 * kLinhaMemo);
    outras.texto =
        QStringLiteral("Se o projeto não se enquadra em nenhuma das áreas em que área se enquadra?");
    // The band height comes from the object's rectangle (2 + 14 + 1 = 17 mm), so it follows any
    // change to the field's height.
    bandas << banda(2 + outras.rect.height() + 1, {outras});
    return bandas;
}

// One data band fed from the named data source. objetos holds the bold header cells, and linha
// holds one framed cell per column that names its campo and its format. Each column starts where
// the previous one ended: 0, 57, 85 and 135, for 155 mm in total.
Banda tabelaSocios()
{
    struct Coluna
    {
        const char *titulo;
        double largura;
        const char *campo;
        Fonte fonte;
        Alinhamento alinhamento;
        FormatoCampo formato;
    };
    const Coluna colunas[] = {
        {"Nome", 57, "Nome", kCelulaArial, Alinhamento::Esquerda, FormatoCampo::Texto},
        {"Participação (%)", 28, "Participacao", kCelula, Alinhamento::Centro, FormatoCampo::Geral},
        {"Função na Empresa", 50, "FuncaoNaEmpresa", kCelula, Alinhamento::Esquerda, FormatoCampo::Texto},
        {"NIF", 20, "NIFP", kCelula, Alinhamento::Centro, FormatoCampo::Texto},
    };
    Banda b;
    b.seccao = Seccao::Empresa;
    b.dados = QStringLiteral("DSEntidadesEstruturaSociataria");
    // The band's own height equals the header row, and alturaLinha is the height of each data row
    // under it.
    b.altura = kTexto;
    b.alturaLinha = kTexto;
    double x = 0;
    for (const Coluna &c : colunas) {
        b.objetos << emoldurado(
            texto(x, 0, c.largura, kTexto, QString::fromUtf8(c.titulo), kCelulaNegrito, Alinhamento::Centro));
        Objeto celula = emoldurado(texto(x, 0, c.largura, kTexto, QString(), c.fonte, c.alinhamento));
        celula.campo = QString::fromLatin1(c.campo);
        celula.formatoCampo = c.formato;
        b.linha << celula;
        x += c.largura;
    }
    return b;
}

// Every band here carries Seccao::Empresa, so the company block is the one tied to that variant of
// the first form.
QList<Banda> seccaoEmpresa()
{
    const Seccao e = Seccao::Empresa;
    QList<Banda> bandas;
    bandas << cabecalho(QStringLiteral("3."), QStringLiteral("Identificação da Empresa"), e)
           << linha(QStringLiteral("Designação social:"), QStringLiteral("EDesignacaoSocial"),
                    kXValorEntidade, e)
           << linha(QStringLiteral("NIPC:"), QStringLiteral("ENIPC"), kXValorEntidade, e)
           << linha(QStringLiteral("Forma jurídica:"), QStringLiteral("EFormaJuridica"), kXValorEntidade, e)
           << linha(QStringLiteral("CAE principal:"), QStringLiteral("CBCAEPrincipal"), kXValorEntidade, e)
           << linha(QStringLiteral("CAE(s) secundário (s):"), QStringLiteral("CBCAESecundario"),
                    kXValorEntidade, e)
           << banda(kLinha,
                    {texto(0, 0.5, kLarguraUtil, kTexto, QStringLiteral("Principais produtos / serviços:"))},
                    e)
           << memo(QStringLiteral("EProdutos"), 2, e)
           << linha(QStringLiteral("Capital social:"), QStringLiteral("ECapitalSocial"), kXValorEntidade, e,
                    Alinhamento::Direita, 40)
           << banda(kLinha,
                    {texto(0, 0.5, kXValorEntidade - 1, kTexto, QStringLiteral("Data de constituição:")),
                     valor(QStringLiteral("EDataConstituicao"), kXValorEntidade, 0.5, 30, kTexto),
                     texto(72, 0.5, 45, kTexto, QStringLiteral("Data de início de atividade:")),
                     valor(QStringLiteral("EDataInicioAtividade"), 118, 0.5, kLarguraUtil - 118, kTexto)},
                    e)
           << banda(kLinha + 1,
                    {texto(0, 0.5, kLarguraUtil, kTexto, QStringLiteral("Estrutura Societária*:"))}, e);
    // Set on the "Estrutura Societária" label, the band right before the table.
    bandas.last().comSeguinte = true;
    bandas << tabelaSocios();
    return bandas;
}

// Uses the same number, 3, as the company section because both sit on the first form's page and
// differ by Seccao. The _A suffix keeps their field names apart, since procuraObjeto returns the
// first match.
QList<Banda> seccaoAssociacao()
{
    const Seccao a = Seccao::Associacao;
    return {cabecalho(QStringLiteral("3."), QStringLiteral("Identificação da Associação"), a),
            linha(QStringLiteral("Designação:"), QStringLiteral("EDesignacaoSocial_A"), kXValorEntidade, a),
            linha(QStringLiteral("NIPC:"), QStringLiteral("ENIPC_A"), kXValorEntidade, a),
            memo(QStringLiteral("EProdutos_A"), 3, a)};
}

Banda tabelaProspetiva(int linhaTabela)
{
    static const char *const rotulos[] = {"Investimento",
                                          "N.º de colaboradores",
                                          "Volume total das vendas e serviços",
                                          "Percentagem de exportação",
                                          "Total de gastos",
                                          "Total de resultados antes de impostos"};
    // The 65 mm label column is followed by three equal value columns sharing the rest of the
    // usable width.
    constexpr double rotulo = 65, coluna = (kLarguraUtil - rotulo) / 3; // 30
    QList<Objeto> celulas;
    // Row 0 is the header: an empty label cell, then three cells named LNQn, LNQn1 and LNQn2 that
    // are already filled with the year labels but can still be found by name.
    if (linhaTabela == 0) {
        celulas << emoldurado(texto(0, 0, rotulo, kTexto, QString(), kCelulaNegrito));
        const char *const anos[][2] = {{"LNQn", "n"}, {"LNQn1", "n + 1"}, {"LNQn2", "n + 2"}};
        for (int c = 0; c < 3; ++c) {
            Objeto o = emoldurado(valor(QString::fromLatin1(anos[c][0]), rotulo + c * coluna, 0, coluna,
                                        kTexto, kCelulaNegrito, Alinhamento::Centro));
            o.texto = QString::fromLatin1(anos[c][1]);
            celulas << o;
        }
    } else {
        // Rows 1 to 6 take their label from rotulos[linhaTabela - 1], and their value cells are
        // named NBNQ<row><column>. For example, row 3, column 2 is NBNQ32.
        celulas << emoldurado(
            texto(0, 0, rotulo, kTexto, QString::fromUtf8(rotulos[linhaTabela - 1]), kCelula));
        for (int c = 0; c < 3; ++c)
            celulas << emoldurado(valor(QStringLiteral("NBNQ%1%2").arg(linhaTabela).arg(c),
                                        rotulo + c * coluna, 0, coluna, kTexto, kCelula,
                                        Alinhamento::Centro));
    }
    // An ordinary 5 mm band with no data source: each table row is its own band.
    return banda(kTexto, celulas);
}

QList<Banda> modalidade()
{
    // All three rows put their box at kXCaixaValor, in the same column as the heading boxes.
    return {linhaComCaixa(QStringLiteral("Anual (máximo 2 anos):"), QStringLiteral("EAno")),
            linhaComCaixa(QStringLiteral("Semestral (máximo 2 semestres):"), QStringLiteral("ESem")),
            linhaComCaixa(QStringLiteral("Mensal (máximo 6 meses):"), QStringLiteral("EMen"))};
}

const QString kNota = QStringLiteral(
    "Nota: Os dados preenchidos são confidenciais, não sendo fornecidos a terceiros pela Câmara "
    "Municipal de Vestral");
const QString kMotivacao =
    QStringLiteral("Motivação para utilizar no Orvela “Zelvar- Criatividade e Inovação” ");

Banda fecho()
{
    return banda(16, {texto(0, 10, kLarguraUtil, kTexto, QStringLiteral("Vestral, ") + kMarcaData)});
}

// Every form shares this header and footer. The two image objects are keyed by their names into
// the Imagens map when drawn, and sit side by side, 24 mm tall in a 27 mm band: the first from 17
// to 84 mm, the second from 84 mm to the right margin.
Relatorio base(const QString &nome)
{
    Relatorio r;
    r.nome = nome;
    Objeto orvela;
    orvela.tipo = TipoObjeto::Imagem;
    orvela.nome = kLogoOrvela;
    orvela.rect = QRectF(17, 0, 67, 24);
    Objeto municipio = orvela;
    municipio.nome = kLogoMunicipio;
    municipio.rect = QRectF(84, 0, kLarguraUtil - 84, 24);
    r.cabecalho = banda(27, {orvela, municipio});
    // The footer text is built from the page markers around fixed words and aligned to the right
    // in 8 pt.
    r.rodape = banda(
        5, {texto(0, 0.5, kLarguraUtil, 4,
                  QStringLiteral("Página ") + kMarcaPagina + QStringLiteral(" de ") + kMarcaTotalPaginas,
                  kRodape, Alinhamento::Direita)});
    return r;
}

Relatorio criaRelatorio1()
{
    Relatorio r = base(QStringLiteral("frxReport1"));
    // Names the hidden object that blocoIdentificacao(true) adds to the telephone band.
    r.objetoSeccao = QStringLiteral("TPEmpAssoc");

    // Each Pagina is its own list of bands, and p1 holds both the company and the association
    // blocks.
    Pagina p1;
    p1.bandas << blocoTitulo(QStringLiteral("Candidatos com empresa constituída ou em regime de associação"))
              << blocoIdentificacao(true) << seccaoEmpresa() << seccaoAssociacao();

    Pagina p2;
    p2.bandas << cabecalho(QStringLiteral("4."), QStringLiteral("Projeto"))
              << cabecalho(QStringLiteral("4.1."), QStringLiteral("Área do projeto")) << blocoAreas(false)
              << cabecalho(QStringLiteral("4.2."), QStringLiteral("Descrição resumida do projeto:"))
              << memo(QStringLiteral("EDP"), 8)
              << cabecalho(
                     QStringLiteral("4.3."),
                     QStringLiteral("Caráter criativo, original, inovador ou diferenciador do projeto, o que "
                                    "apresenta de novo / o que o distingue no mercado: "),
                     Seccao::Sempre, 2)
              << memo(QStringLiteral("ECC1"), 4)
              << cabecalho(QStringLiteral("4.4."),
                           QStringLiteral("Quais os fatores críticos de sucesso e os "
                                          "principais riscos que o projeto poderá enfrentar:"))
              << memo(QStringLiteral("EFC"), 3);

    Pagina p3;
    p3.bandas << cabecalho(QStringLiteral("4.5."),
                           QStringLiteral("Fontes de financiamento (primeiros 2 anos): "));
    // Each row puts its label at the indent, 64 mm wide, and its value at 75 mm, 45 mm wide and
    // aligned to the right.
    const char *const fontes[][2] = {{"Capitais próprios:", "ECP"},
                                     {"Empréstimo bancário:", "EEB"},
                                     {"Incentivos ou outros investimentos:", "EII"}};
    for (const auto &f : fontes)
        p3.bandas << banda(
            kLinha, {texto(kRecuo, 0.5, 64, kTexto, QString::fromUtf8(f[0])),
                     valor(QString::fromLatin1(f[1]), 75, 0.5, 45, kTexto, kNormal, Alinhamento::Direita)});
    p3.bandas << cabecalho(QStringLiteral("4.6."), QStringLiteral("Qual é o mercado alvo do negócio?"))
              << banda(kLinha + 1, {texto(kRecuo, 0.5, 14, kTexto, QStringLiteral("Local")),
                                    caixa(QStringLiteral("CBLoc"), kRecuo + 15, 1),
                                    texto(45, 0.5, 19, kTexto, QStringLiteral("Nacional")),
                                    caixa(QStringLiteral("CBNac"), 65, 1),
                                    texto(85, 0.5, 24, kTexto, QStringLiteral("Internacional")),
                                    caixa(QStringLiteral("CBInt"), 110, 1)})
              << cabecalho(QStringLiteral("4.7."), QStringLiteral("Prospetiva económica"));
    // Index 0 makes the year header and 1 to 6 the six data rows, the range tabelaProspetiva has
    // labels for.
    for (int i = 0; i <= 6; ++i)
        p3.bandas << tabelaProspetiva(i);
    p3.bandas << cabecalho(QStringLiteral("5."), kMotivacao) << memo(QStringLiteral("EMU"), 3)
              << cabecalhoComCaixa(QStringLiteral("6."),
                                   QStringLiteral("Nº de postos de trabalho pretendidos:"),
                                   QStringLiteral("EPT"))
              << cabecalho(QStringLiteral("7."), QStringLiteral("Modalidade de Utilização:")) << modalidade();

    Pagina p4;
    // The empty paragraph adds a blank 6 mm line before the list.
    p4.bandas << cabecalho(QStringLiteral("8."), QStringLiteral("Documentação"))
              << paragrafo(
                     QStringLiteral("Deve ser apresentada a seguinte documentação anexa ao Formulário de "
                                    "Candidatura quando se trate de pessoa coletiva:"))
              << paragrafo(QString());
    const char *const documentos[] = {
        "a) Cartão de cidadão ou bilhete de identidade do representante do projeto;",
        "b) Certidão Permanente do Registo Comercial, no caso de empresa  constituída;",
        "c) Estatutos, no caso de Associação constituída;",
        "d) Declaração da situação regularizada relativamente a contribuições para a segurança social em "
        "Portugal "
        "ou no Estado de que sejam nacionais ou no qual se situe o estabelecimento principal da empresa; ",
        "e) Declaração da situação regularizada relativamente a dívidas por impostos ao Estado Português ou "
        "ao "
        "Estado de que sejam nacionais ou no qual se situe o estabelecimento principal da empresa.",
        "f) Curriculum Vitae do(s) candidato(s)."};
    // Each document line is indented and has 1 mm of space before it, so each takes 6.5 mm.
    for (const char *d : documentos)
        p4.bandas << paragrafo(QString::fromUtf8(d), kRecuo, kNormal, 1);
    p4.bandas << paragrafo(kNota, 0, kFonteNota, 6) << fecho();

    r.paginas = {p1, p2, p3, p4};
    return r;
}

Relatorio criaRelatorio2()
{
    Relatorio r = base(QStringLiteral("frxReport2"));
    // The professional situation is a plain text over two lines, not a box.
    Banda situacao = memo(QStringLiteral("ESP"), 2);
    situacao.objetos[0].moldura = false;
    Pagina p1;
    p1.bandas << blocoTitulo(QStringLiteral("Candidatos sem empresa ou associação constituída"))
              << blocoIdentificacao(false) << situacao
              << paragrafo(QStringLiteral("(Anexar CV formato europass)"))
              << cabecalho(QStringLiteral("3."), QStringLiteral("Projeto "))
              << cabecalho(QStringLiteral("3.1."), QStringLiteral("Área do projeto")) << blocoAreas(true);

    Pagina p2;
    p2.bandas << cabecalho(QStringLiteral("3.2."), QStringLiteral("Descrição resumida do projeto:"))
              << memo(QStringLiteral("EDP"), 8)
              << cabecalho(QStringLiteral("3.3. "),
                           QStringLiteral(
                               "Aspetos que considera relevantes nas vertentes de criatividade e inovação"))
              << memo(QStringLiteral("EAI"), 4) << cabecalho(QStringLiteral("4."), kMotivacao)
              << memo(QStringLiteral("EMU"), 3)
              << cabecalhoComCaixa(QStringLiteral("5."),
                                   QStringLiteral("Nº de postos de trabalho pretendidos:"),
                                   QStringLiteral("EPT"))
              << cabecalho(QStringLiteral("6."), QStringLiteral("Modalidade de Utilização:")) << modalidade()
              << cabecalhoComCaixa(
                     QStringLiteral("7."),
                     QStringLiteral("Tenciona constituir empresa ou associação no Concelho de Vestral?"),
                     QStringLiteral("EVestral"))
              << paragrafo(kNota, 0, kFonteNota, 6) << fecho();
    // The second form has only two pages: its project questions and closing text fit after the
    // identification block.
    r.paginas = {p1, p2};
    return r;
}

Relatorio criaRelatorio3()
{
    Relatorio r = base(QStringLiteral("frxReport3"));
    Pagina p1;
    // The third form has no entity section and keeps the first area line, like the second form.
    p1.bandas << blocoTitulo(QStringLiteral("Candidatos a utilização pontual")) << blocoIdentificacao(false)
              << cabecalho(QStringLiteral("3."), QStringLiteral("Projeto "))
              << cabecalho(QStringLiteral("3.1."), QStringLiteral("Área do projeto")) << blocoAreas(true);
    Pagina p2;
    p2.bandas
        << cabecalhoComCaixa(QStringLiteral("4."), QStringLiteral("Nº de postos de trabalho pretendidos:"),
                             QStringLiteral("EPT"))
        << linhaComCaixa(QStringLiteral("Nº de dias de utilização pretendidos:"), QStringLiteral("EDias"))
        << paragrafo(kNota + QLatin1Char('.'), 0, kFonteNota, 6)
        << paragrafo(QStringLiteral("Serão atribuídos os postos de trabalho pretendidos de acordo com a "
                                    "disponibilidade dos lugares reservados à utilização pontual do espaço."),
                     kRecuo, kFonteNota, 1)
        << fecho();
    r.paginas = {p1, p2};
    return r;
}

// A single template serves both the const and the non-const lookup. It searches pages in order,
// then the header, then the footer, and returns the first object whose name matches without regard
// to case. Unnamed objects are skipped, so an empty name finds nothing. It only looks at objetos,
// never at the template cells in linha.
template <typename R, typename O> O *procura(R &relatorio, const QString &nome)
{
    auto emBanda = [&nome](auto &banda) -> O * {
        for (auto &o : banda.objetos)
            if (!o.nome.isEmpty() && o.nome.compare(nome, Qt::CaseInsensitive) == 0) return &o;
        return nullptr;
    };
    for (auto &pagina : relatorio.paginas)
        for (auto &banda : pagina.bandas)
            if (O *o = emBanda(banda)) return o;
    if (O *o = emBanda(relatorio.cabecalho)) return o;
    return emBanda(relatorio.rodape);
}

} // namespace

const Relatorio &frxReport1()
{
    // Built on the first call and kept for the life of the program. Because it is const, a caller
    // that fills values must work on a copy through the non-const procuraObjeto.
    static const Relatorio r = criaRelatorio1();
    return r;
}

const Relatorio &frxReport2()
{
    static const Relatorio r = criaRelatorio2();
    return r;
}

const Relatorio &frxReport3()
{
    static const Relatorio r = criaRelatorio3();
    return r;
}

namespace {

// A landscape list: the A4 sides are swapped and margins are set on the left, top and bottom only.
// It has no header or footer band and reuses the first form's nome.
Relatorio criaRelatorioEntidades()
{
    Relatorio r;
    r.nome = QStringLiteral("frxReport1");
    r.papel.largura = kAlturaPagina;
    r.papel.altura = kLarguraPagina;
    r.papel.margemEsquerda = r.papel.margemTopo = r.papel.margemFundo = 10;
    struct Coluna
    {
        const char *titulo;
        double largura;
        const char *campo;
    };
    // The widths add up to 22 + 103 + 63 + 63 = 251 mm across the landscape page.
    const Coluna colunas[] = {
        {"NIF", 22, "NIF"},
        {"Nome", 103, "NomeEntidade"},
        {"Última utilização", 63, "Ultima_Utilizacao"},
        {"Última submissão", 63, "Ultima_Submissao"},
    };
    Banda b;
    b.dados = QStringLiteral("CLSEntidades");
    // The header row is 1 mm taller than the data rows, and unlike the partners table neither
    // header nor cells are framed.
    b.altura = kTexto + 1;
    b.alturaLinha = kTexto;
    double x = 0;
    for (const Coluna &c : colunas) {
        b.objetos << texto(x, 0, c.largura, kTexto, QString::fromUtf8(c.titulo), kCelulaArial,
                           Alinhamento::Centro);
        Objeto celula = texto(x, 0, c.largura, kTexto, QString(), kCelulaArial);
        celula.campo = QString::fromLatin1(c.campo);
        b.linha << celula;
        x += c.largura;
    }
    // A single page holding the one table band.
    r.paginas << Pagina{{b}};
    return r;
}

} // namespace

const Relatorio &relatorioEntidades()
{
    static const Relatorio r = criaRelatorioEntidades();
    return r;
}

// Indices 0, 1 and 2 map to the three forms in order. Any other value gives nullptr, which callers
// must check.
const Relatorio *relatorioDoTipo(int tipo)
{
    switch (tipo) {
    case 0:
        return &frxReport1();
    case 1:
        return &frxReport2();
    case 2:
        return &frxReport3();
    default:
        return nullptr;
    }
}

Objeto *procuraObjeto(Relatorio &relatorio, const QString &nome)
{
    return procura<Relatorio, Objeto>(relatorio, nome);
}

const Objeto *procuraObjeto(const Relatorio &relatorio, const QString &nome)
{
    return procura<const Relatorio, const Objeto>(relatorio, nome);
}

// Lists the header first, then the pages, then the footer, which is not the order procura searches
// in. A name appears once for each time it occurs, and table cells, which use campo rather than
// nome, are not listed.
QStringList nomesObjetos(const Relatorio &relatorio)
{
    QStringList nomes;
    auto junta = [&nomes](const Banda &b) {
        for (const Objeto &o : b.objetos)
            if (!o.nome.isEmpty()) nomes << o.nome;
    };
    junta(relatorio.cabecalho);
    for (const Pagina &p : relatorio.paginas)
        for (const Banda &b : p.bandas)
            junta(b);
    junta(relatorio.rodape);
    return nomes;
}

} // namespace Impressao
