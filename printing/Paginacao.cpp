#include "Paginacao.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace Impressao {
namespace {

// Pages are laid out and drawn in units of 1/1200 inch whatever the device, so that a text
// breaks its lines in the same places on the preview, the printer and the PDF file.
constexpr double kUnidadesPorPolegada = 1200;
constexpr double kUnidadesPorMm = kUnidadesPorPolegada / 25.4;
constexpr double kFolgaH = 1.0;           // inner margin of framed texts, mm
constexpr double kFolgaV = 0.3;           // above and below every text, mm
constexpr double kTraco = 0.2;            // frames, mm
constexpr double kEspacoTabela = 2;       // after a table, mm
constexpr double kMinimoParaDividir = 20; // room below which a text box starts on the next page, mm

double un(double mm)
{
    return mm * kUnidadesPorMm;
}

double mm(double unidades)
{
    return unidades / kUnidadesPorMm;
}

QFont fonteQt(const Fonte &f)
{
    QFont font(familiaFonte(f.familia));
    font.setStyleHint(f.familia == Familia::Serifa ? QFont::Serif : QFont::SansSerif);
    font.setPixelSize(qRound(f.pontos * kUnidadesPorPolegada / 72));
    font.setBold(f.negrito);
    font.setUnderline(f.sublinhado);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Memo lines (CR LF) become line separators, which a text layout breaks on.
QString textoVisivel(QString t)
{
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return t;
}

double folgaH(bool moldura)
{
    return moldura ? kFolgaH : 0;
}

// A text broken into lines within a width. A heading's lines after the first start at its
// tab stop, under the heading's text rather than under its number.
class TextoComposto
{
public:
    TextoComposto(const QString &texto, const Fonte &fonte, Alinhamento alinhamento, double larguraMm,
                  double tabulacaoMm, bool quebra)
    {
        m_layout.setText(textoVisivel(texto));
        m_layout.setFont(fonteQt(fonte));
        QTextOption opcao;
        opcao.setAlignment(alinhamento == Alinhamento::Centro    ? Qt::AlignHCenter
                           : alinhamento == Alinhamento::Direita ? Qt::AlignRight
                                                                 : Qt::AlignLeft);
        opcao.setWrapMode(quebra ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        if (tabulacaoMm > 0) opcao.setTabStopDistance(un(tabulacaoMm));
        m_layout.setTextOption(opcao);
        const double largura = un(larguraMm), recuo = un(tabulacaoMm);
        double y = 0;
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            const bool pendente = recuo > 0 && line.lineNumber() > 0;
            line.setLineWidth(pendente ? largura - recuo : largura);
            line.setPosition(QPointF(pendente ? recuo : 0, y));
            y += line.height();
        }
        m_layout.endLayout();
    }

    int linhas() const { return m_layout.lineCount(); }
    double alturaLinha(int i) const { return mm(m_layout.lineAt(i).height()); }
    double altura(int de = 0, int ate = -1) const
    {
        if (ate < 0) ate = linhas();
        double h = 0;
        for (int i = de; i < ate; ++i)
            h += alturaLinha(i);
        return h;
    }
    // Draws lines [de, ate) with the first of them at `origem` (drawing units).
    void desenha(QPainter &painter, const QPointF &origem, int de, int ate) const
    {
        if (ate < 0) ate = linhas();
        if (de >= ate) return;
        const QPointF desvio = origem - QPointF(0, m_layout.lineAt(de).y());
        for (int i = de; i < ate; ++i)
            m_layout.lineAt(i).draw(&painter, desvio);
    }

private:
    QTextLayout m_layout;
};

std::unique_ptr<TextoComposto> compoeTexto(const Objeto &o)
{
    return std::make_unique<TextoComposto>(o.texto, o.fonte, o.alinhamento,
                                           o.rect.width() - 2 * folgaH(o.moldura), o.tabulacao, o.quebra);
}

// The height an object needs: its design height, or more for a text that does not fit.
double alturaNecessaria(const Objeto &o)
{
    if (o.tipo != TipoObjeto::Texto || o.oculto) return o.rect.height();
    return std::max(o.rect.height(), compoeTexto(o)->altura() + 2 * kFolgaV);
}

struct ObjetoColocado
{
    Objeto objeto;
    double y = 0; // from the band's top
    double altura = 0;
};

struct BandaMedida
{
    QList<ObjetoColocado> objetos;
    double altura = 0;
};

// A band with its objects grown: what lies below a grown object moves down by its growth,
// and the band grows with them.
BandaMedida mede(const QList<Objeto> &objetos, double alturaDesenho)
{
    BandaMedida m;
    QList<double> crescimentos;
    for (const Objeto &o : objetos) {
        const double h = alturaNecessaria(o);
        crescimentos << h - o.rect.height();
        m.objetos.append({o, o.rect.y(), h});
    }
    m.altura = alturaDesenho;
    for (int i = 0; i < objetos.size(); ++i) {
        double desvio = 0;
        for (int j = 0; j < objetos.size(); ++j)
            if (j != i && objetos[j].rect.bottom() <= objetos[i].rect.top() + 0.01) desvio += crescimentos[j];
        m.objetos[i].y += desvio;
        const double folgaFundo = std::max(0.0, alturaDesenho - objetos[i].rect.bottom());
        m.altura = std::max(m.altura, m.objetos[i].y + m.objetos[i].altura + folgaFundo);
    }
    return m;
}

Peca pecaEm(double margemEsquerda, const Objeto &o, double y, double altura, int de = 0, int ate = -1)
{
    Peca p;
    p.tipo = o.tipo;
    p.nome = o.nome;
    p.rect = QRectF(margemEsquerda + o.rect.x(), y, o.rect.width(), altura);
    p.texto = o.texto;
    p.fonte = o.fonte;
    p.alinhamento = o.alinhamento;
    p.moldura = o.moldura;
    p.quebra = o.quebra;
    p.tabulacao = o.tabulacao;
    p.marcado = o.marcado;
    p.primeiraLinha = de;
    p.ultimaLinha = ate;
    return p;
}

class Compositor
{
public:
    explicit Compositor(const Relatorio &r)
        : m_r(r), m_topo(r.papel.margemTopo + r.cabecalho.altura),
          m_fundo(r.papel.altura - r.papel.margemFundo - r.rodape.altura)
    {
    }

    QList<PaginaComposta> compoe()
    {
        for (const Pagina &pagina : m_r.paginas) {
            novaPagina();
            for (int i = 0; i < pagina.bandas.size(); ++i) {
                const Banda &b = pagina.bandas[i];
                if (!b.dados.isEmpty()) {
                    tabela(b);
                    continue;
                }
                double seguinte = 0;
                if (b.comSeguinte && i + 1 < pagina.bandas.size()) {
                    const Banda &s = pagina.bandas[i + 1];
                    seguinte = s.altura + (s.dados.isEmpty() || s.linhas.isEmpty() ? 0 : s.alturaLinha);
                }
                banda(b, seguinte);
            }
        }
        const int total = int(m_paginas.size());
        for (int k = 0; k < total; ++k) {
            for (const Objeto &o : m_r.cabecalho.objetos)
                m_paginas[k].pecas.prepend(peca(o, m_r.papel.margemTopo + o.rect.y(), o.rect.height()));
            for (Objeto o : m_r.rodape.objetos) {
                o.texto.replace(kMarcaPagina, QString::number(k + 1));
                o.texto.replace(kMarcaTotalPaginas, QString::number(total));
                m_paginas[k].pecas.append(peca(o, m_fundo + o.rect.y(), o.rect.height()));
            }
        }
        return m_paginas;
    }

private:
    Peca peca(const Objeto &o, double y, double altura, int de = 0, int ate = -1) const
    {
        return pecaEm(m_r.papel.margemEsquerda, o, y, altura, de, ate);
    }

    void novaPagina()
    {
        PaginaComposta pagina;
        pagina.papel = QSizeF(m_r.papel.largura, m_r.papel.altura);
        m_paginas.append(pagina);
        m_y = m_topo;
    }
    bool vazia() const { return m_y <= m_topo + 0.001; }
    void coloca(const Peca &p) { m_paginas.last().pecas.append(p); }

    void banda(const Banda &b, double seguinte)
    {
        const BandaMedida m = mede(b.objetos, b.altura);
        if (!vazia() && m_y + m.altura + seguinte > m_fundo) {
            // A box of text alone in its band starts where it stands and goes on over the
            // next page, rather than leave its heading alone above a blank.
            const bool soTexto = m.objetos.size() == 1 && m.objetos[0].objeto.tipo == TipoObjeto::Texto &&
                                 !m.objetos[0].objeto.oculto;
            if (soTexto && m_fundo - (m_y + m.objetos[0].y) >= kMinimoParaDividir) {
                flui(m.objetos[0].objeto, m_y + m.objetos[0].y);
                m_y += std::max(0.0, b.altura - m.objetos[0].objeto.rect.bottom());
                return;
            }
            novaPagina();
        }
        if (m_y + m.altura <= m_fundo) {
            for (const ObjetoColocado &c : m.objetos)
                if (!c.objeto.oculto) coloca(peca(c.objeto, m_y + c.y, c.altura));
            m_y += m.altura;
            return;
        }
        // Taller than a page: its tallest text goes on over the next pages, line by line.
        int maior = -1;
        for (int i = 0; i < m.objetos.size(); ++i)
            if (m.objetos[i].objeto.tipo == TipoObjeto::Texto && !m.objetos[i].objeto.oculto &&
                (maior < 0 || m.objetos[i].altura > m.objetos[maior].altura))
                maior = i;
        const double topo = m_y;
        for (int i = 0; i < m.objetos.size(); ++i)
            if (i != maior && !m.objetos[i].objeto.oculto)
                coloca(peca(m.objetos[i].objeto, topo + m.objetos[i].y, m.objetos[i].altura));
        const ObjetoColocado &c = m.objetos[maior];
        flui(c.objeto, topo + c.y);
        m_y += std::max(0.0, b.altura - c.objeto.rect.bottom());
    }

    void flui(const Objeto &o, double y)
    {
        const auto texto = compoeTexto(o);
        const int n = texto->linhas();
        int linha = 0;
        while (linha < n) {
            const double disponivel = m_fundo - y - 2 * kFolgaV;
            int ate = linha;
            double h = 0;
            while (ate < n && h + texto->alturaLinha(ate) <= disponivel) {
                h += texto->alturaLinha(ate);
                ++ate;
            }
            if (ate == linha) {
                // Not one line fits below: start the next page, or, on a page of its own,
                // print the line all the same rather than loop.
                if (y > m_topo + 0.001) {
                    novaPagina();
                    y = m_y;
                    continue;
                }
                h = texto->alturaLinha(ate++);
            }
            coloca(peca(o, y, h + 2 * kFolgaV, linha, ate));
            linha = ate;
            if (linha < n) {
                novaPagina();
                y = m_y;
            } else {
                m_y = y + h + 2 * kFolgaV;
            }
        }
    }

    void tabela(const Banda &b)
    {
        const BandaMedida cabecalho = mede(b.objetos, b.altura);
        auto poeCabecalho = [&] {
            for (const ObjetoColocado &c : cabecalho.objetos)
                coloca(peca(c.objeto, m_y + c.y, cabecalho.altura - c.y));
            m_y += cabecalho.altura;
        };
        QList<BandaMedida> linhas;
        for (const QStringList &textos : b.linhas) {
            QList<Objeto> celulas = b.linha;
            for (int i = 0; i < celulas.size(); ++i)
                celulas[i].texto = textos.value(i);
            linhas << mede(celulas, b.alturaLinha);
        }
        const double primeira = linhas.isEmpty() ? 0 : linhas.first().altura;
        if (!vazia() && m_y + cabecalho.altura + primeira > m_fundo) novaPagina();
        poeCabecalho();
        for (const BandaMedida &l : linhas) {
            if (m_y + l.altura > m_fundo) {
                novaPagina();
                poeCabecalho();
            }
            // Every cell of a row as tall as its tallest, so that the frames close.
            for (const ObjetoColocado &c : l.objetos)
                coloca(peca(c.objeto, m_y + c.y, l.altura - c.y));
            m_y += l.altura;
        }
        m_y += kEspacoTabela;
    }

    const Relatorio &m_r;
    const double m_topo, m_fundo;
    double m_y = 0;
    QList<PaginaComposta> m_paginas;
};

void desenhaPeca(QPainter &painter, const Peca &p, const Imagens &imagens)
{
    const QRectF r(un(p.rect.x()), un(p.rect.y()), un(p.rect.width()), un(p.rect.height()));
    painter.setPen(QPen(Qt::black, un(kTraco)));
    painter.setBrush(Qt::NoBrush);
    switch (p.tipo) {
    case TipoObjeto::Texto: {
        const TextoComposto texto(p.texto, p.fonte, p.alinhamento, p.rect.width() - 2 * folgaH(p.moldura),
                                  p.tabulacao, p.quebra);
        texto.desenha(painter, r.topLeft() + QPointF(un(folgaH(p.moldura)), un(kFolgaV)), p.primeiraLinha,
                      p.ultimaLinha);
        if (p.moldura) painter.drawRect(r);
        break;
    }
    case TipoObjeto::Caixa:
        painter.drawRect(r);
        if (p.marcado) {
            QPen traco(Qt::black, un(0.45), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(traco);
            const auto ponto = [&r](double fx, double fy) {
                return QPointF(r.left() + fx * r.width(), r.top() + fy * r.height());
            };
            painter.drawPolyline(QPolygonF({ponto(0.2, 0.55), ponto(0.42, 0.78), ponto(0.82, 0.22)}));
        }
        break;
    case TipoObjeto::Imagem: {
        const QPicture imagem = imagens.value(p.nome);
        const QRectF origem = imagem.boundingRect();
        if (origem.isEmpty()) break;
        QSizeF tamanho = origem.size();
        tamanho.scale(r.size(), Qt::KeepAspectRatio);
        painter.save();
        painter.translate(r.left() + (r.width() - tamanho.width()) / 2,
                          r.top() + (r.height() - tamanho.height()) / 2);
        painter.scale(tamanho.width() / origem.width(), tamanho.height() / origem.height());
        painter.translate(-origem.topLeft());
        // A picture replays scaled from its own resolution to the device's; the page is
        // already in its own units.
        const double dpi = painter.device()->logicalDpiX();
        if (dpi > 0) painter.scale(imagem.logicalDpiX() / dpi, imagem.logicalDpiY() / dpi);
        painter.drawPicture(0, 0, imagem);
        painter.restore();
        break;
    }
    }
}

} // namespace

QString familiaFonte(Familia familia)
{
    // Times New Roman and Arial where the system has them; otherwise the Liberation fonts,
    // which have the same metrics, so that lines break where they would.
    const QStringList candidatas =
        familia == Familia::Serifa
            ? QStringList{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")}
            : QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    for (const QString &f : candidatas)
        if (QFontDatabase::hasFamily(f)) return f;
    return familia == Familia::Serifa ? QStringLiteral("serif") : QStringLiteral("sans-serif");
}

QPageLayout paginaDoPapel(const QSizeF &papel)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       papel.width() > papel.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

QList<PaginaComposta> compoe(const Relatorio &preparado)
{
    return Compositor(preparado).compoe();
}

void desenha(QPainter &painter, QPagedPaintDevice &device, const QList<PaginaComposta> &paginas,
             const Imagens &imagens)
{
    // The layout's paper at the device's resolution; on other paper (a printer set to Letter,
    // or the other orientation chosen in the preview) the page shrinks to fit whole rather
    // than lose an edge.
    const QSizeF desenho = paginas.isEmpty() ? QSizeF(kLarguraPagina, kAlturaPagina) : paginas.first().papel;
    const QRectF papel = device.pageLayout().fullRectPixels(device.logicalDpiX());
    double escala = device.logicalDpiX() / kUnidadesPorPolegada;
    if (!papel.isEmpty())
        escala =
            std::min({escala, papel.width() / un(desenho.width()), papel.height() / un(desenho.height())});
    for (int i = 0; i < paginas.size(); ++i) {
        if (i > 0) device.newPage();
        painter.save();
        painter.scale(escala, escala);
        for (const Peca &p : paginas[i].pecas)
            desenhaPeca(painter, p, imagens);
        painter.restore();
    }
}

bool escrevePdf(const QString &ficheiro, const QList<PaginaComposta> &paginas, const Imagens &imagens,
                QString *erro)
{
    {
        // QPdfWriter does not say when it cannot create its file.
        QFile teste(ficheiro);
        if (!teste.open(QIODevice::WriteOnly)) {
            if (erro)
                *erro = QStringLiteral("Não foi possível escrever %1: %2").arg(ficheiro, teste.errorString());
            return false;
        }
    }
    QPdfWriter writer(ficheiro);
    writer.setResolution(int(kUnidadesPorPolegada));
    writer.setPageLayout(
        paginaDoPapel(paginas.isEmpty() ? QSizeF(kLarguraPagina, kAlturaPagina) : paginas.first().papel));
    writer.setCreator(QStringLiteral("Orvela"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (erro) *erro = QStringLiteral("Não foi possível escrever %1.").arg(ficheiro);
        return false;
    }
    desenha(painter, writer, paginas, imagens);
    painter.end();
    return true;
}

} // namespace Impressao
