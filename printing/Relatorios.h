// The three printout layouts, declared as data: pages of bands, each band a strip of the page
// holding fixed texts, named value objects, check boxes and framed cells, with geometry in
// millimetres. The print command fills the named objects; the renderer lays the bands out.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace Impressao {

// A4 portrait and its margins; every position of an object is measured from the left margin
// (x) and from the top of its band (y).
inline constexpr double kLarguraPagina = 210, kAlturaPagina = 297;
inline constexpr double kMargemEsquerda = 30, kMargemDireita = 25, kMargemTopo = 5, kMargemFundo = 10;
inline constexpr double kLarguraUtil = kLarguraPagina - kMargemEsquerda - kMargemDireita; // 155

enum class Familia
{
    Serifa, // Times New Roman, or a metric-compatible serif
    Arial,  // Arial, or a metric-compatible sans serif
};

struct Fonte
{
    double pontos = 11;
    bool negrito = false;
    bool sublinhado = false;
    Familia familia = Familia::Serifa;
};

enum class Alinhamento
{
    Esquerda,
    Centro,
    Direita
};

enum class TipoObjeto
{
    Texto,  // fixed or named text; a named one is filled by the print command
    Caixa,  // check box: a framed square, ticked or not
    Imagem, // one of the two logos, by name
};

// How a cell of the shareholder table shows its field.
enum class FormatoCampo
{
    Texto,
    Geral, // general number form: 25 as 25, 12.5 as 12,5 under Portuguese settings
};

struct Objeto
{
    TipoObjeto tipo = TipoObjeto::Texto;
    QString nome; // empty for fixed texts
    QString texto;
    QRectF rect; // mm
    Fonte fonte;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    bool moldura = false;
    bool oculto = false;  // filled but never printed
    bool quebra = true;   // wraps at word boundaries, or anywhere in a word longer than the box
    double tabulacao = 0; // tab stop in mm, for the headings' number and text
    bool marcado = false;
    // Cells of the shareholder rows: the field of the row and how it is shown.
    QString campo;
    FormatoCampo formatoCampo = FormatoCampo::Texto;
};

// Which of the two type E sections a band belongs to.
enum class Seccao
{
    Sempre,
    Empresa,
    Associacao
};

struct Banda
{
    double altura = 0; // mm, before any of its objects grows
    QList<Objeto> objetos;
    Seccao seccao = Seccao::Sempre;
    // A heading stays on the page of the band that follows it.
    bool comSeguinte = false;
    // A table bound to an in-memory table: the band's objects are the header row, repeated on
    // every page the table reaches; `linha` is one row's cells, one per row of `dados`.
    QString dados;
    QList<Objeto> linha;
    double alturaLinha = 0;
    QList<QStringList> linhas; // the rows' cell texts, bound by the preparation
};

struct Pagina
{
    QList<Banda> bandas;
};

// The paper of a layout and its margins, in millimetres: A4 portrait with the margins above
// unless the layout says otherwise. Positions stay measured from the left and top margins.
struct Papel
{
    double largura = kLarguraPagina, altura = kAlturaPagina;
    double margemEsquerda = kMargemEsquerda, margemTopo = kMargemTopo, margemFundo = kMargemFundo;
};

struct Relatorio
{
    QString nome;
    Papel papel;
    QList<Pagina> paginas;
    // Drawn on every page: the logos at the top and the page footer. "[Page]" and
    // "[TotalPages#]" in a text stand for the page number and the number of pages.
    Banda cabecalho;
    Banda rodape;
    // The object whose trimmed text chooses the type E section ("E" = company); empty when the
    // layout has no sections.
    QString objetoSeccao;
};

// The layouts of types E, S and N, as designed.
const Relatorio &frxReport1();
const Relatorio &frxReport2();
const Relatorio &frxReport3();
// The layout of the entity list (A4 landscape): a header band of four column titles and one
// table bound to the list's rows ("CLSEntidades", fields NIF, NomeEntidade, Ultima_Utilizacao,
// Ultima_Submissao).
const Relatorio &relatorioEntidades();

// The layout of an applicant type (0 = E, 1 = S, 2 = N); nullptr for any other position.
const Relatorio *relatorioDoTipo(int tipo);

// The object of that name, ignoring letter case; nullptr when the layout has none. Looks in the
// pages' bands and in the header and footer.
Objeto *procuraObjeto(Relatorio &relatorio, const QString &nome);
const Objeto *procuraObjeto(const Relatorio &relatorio, const QString &nome);
// Every named object of the layout, in layout order.
QStringList nomesObjetos(const Relatorio &relatorio);

// Placeholders of the texts, replaced when the pages are laid out.
inline const QString kMarcaData = QStringLiteral("[Date]");
inline const QString kMarcaPagina = QStringLiteral("[Page]");
inline const QString kMarcaTotalPaginas = QStringLiteral("[TotalPages#]");
// The names of the two logos.
inline const QString kLogoOrvela = QStringLiteral("LogoOrvela");
inline const QString kLogoMunicipio = QStringLiteral("LogoMunicipio");

} // namespace Impressao
