/*
 * Draws every image of the program with QPainter, with no image files: toolbar icons on a 40 × 40
 * transparent pixmap, the crest and the mark recorded as QPicture drawings, and the program icon
 * as a rounded tile. The icons share one white round-capped pen and the page, folder and arrow
 * helpers. The logos write their text through textoEmContorno, so the letters are filled paths
 * rather than font text. brasao and marca replay the recorded pictures into pixmaps sized by the
 * bounding rectangles set on the pictures, and iconePrograma reuses the mark's rings through
 * aneis.
 */
#include "Logotipos.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace Logotipos {
namespace {

// Side of every toolbar icon in pixels; all icon coordinates below are laid out in this 40-unit
// box.
constexpr int kSize = 40;

// The transparent fill is needed because a new QPixmap holds undefined content and the icons only
// stroke lines over it.
QPixmap canvas(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

// White lines with round caps and joins; icone sets this pen once before its switch, so every case
// without its own pen uses it.
QPen pen(qreal width = 2.4)
{
    return QPen(QColor(255, 255, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet with its top-right corner folded: the outline cuts the corner from (24, 5) to (31, 12),
// and the polyline draws the fold's inner edges.
void page(QPainter &p)
{
    QPainterPath path;
    path.moveTo(10, 5);
    path.lineTo(24, 5);
    path.lineTo(31, 12);
    path.lineTo(31, 35);
    path.lineTo(10, 35);
    path.closeSubpath();
    p.drawPath(path);
    p.drawPolyline(QPolygonF({QPointF(24, 5), QPointF(24, 12), QPointF(31, 12)}));
}

// A folder with a tab, rising from (15, 11) to (18, 14); Abrir and AbrirPasta both start from it
// and add their own lines.
void folder(QPainter &p)
{
    QPainterPath path;
    path.moveTo(5, 11);
    path.lineTo(15, 11);
    path.lineTo(18, 14);
    path.lineTo(35, 14);
    path.lineTo(35, 32);
    path.lineTo(5, 32);
    path.closeSubpath();
    p.drawPath(path);
}

// Three overlapping rings: people sharing one space. They fill the box (33, 10)–(113, 50).
void aneis(QPainter &p)
{
    const QColor cores[] = {QColor(255, 193, 7), QColor(0, 188, 212), QColor(233, 30, 99)};
    // Circles at x = 33, 55 and 77, each 40 across, so neighbours overlap by 18 units; each ring
    // sets its own pen, leaving the painter with the last ring's colour.
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(cores[i], 5));
        p.drawEllipse(QRectF(33 + i * 22, 10, 40, 40));
    }
}

// A vertical arrow on x = 20 over a base line at y = 34: up puts the tip at 6 with the head's
// wings back at 14 (Submeter); down puts the tip at 28 with the wings at 20 (Importar).
void arrow(QPainter &p, bool up)
{
    const qreal tip = up ? 6 : 28, base = up ? 28 : 6, head = up ? 14 : 20;
    p.drawLine(QPointF(20, base), QPointF(20, tip));
    p.drawPolyline(QPolygonF({QPointF(12, head), QPointF(20, tip), QPointF(28, head)}));
    p.drawLine(QPointF(8, 34), QPointF(32, 34));
}

} // namespace

QPixmap icone(Icone which)
{
    // Each call draws a new pixmap; nothing is cached.
    QPixmap pm = canvas(kSize, kSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen());
    p.setBrush(Qt::NoBrush);
    // Every Icone value has a case, and each only strokes, since the brush is NoBrush.
    switch (which) {
    case Novo:
        page(p);
        // A plus sign inside the page.
        p.drawLine(QPointF(15, 24), QPointF(26, 24));
        p.drawLine(QPointF(20.5, 18.5), QPointF(20.5, 29.5));
        break;
    case Abrir:
        folder(p);
        // The open flap: three lines from the folder's bottom-left corner up to y = 20, across,
        // and back down, drawn over the folder.
        p.drawLine(QPointF(5, 32), QPointF(11, 20));
        p.drawLine(QPointF(11, 20), QPointF(38, 20));
        p.drawLine(QPointF(38, 20), QPointF(35, 32));
        break;
    case Gravar:
        // The body, the shutter along the top edge and the label at the bottom.
        p.drawRoundedRect(QRectF(7, 7, 26, 26), 3, 3);
        p.drawRect(QRectF(13, 7, 14, 9));
        p.drawRect(QRectF(12, 22, 16, 11));
        break;
    case Imprimir:
        // Paper on top, the rounded body, and the sheet below it, which overlaps the body from y =
        // 23 to 28.
        p.drawRect(QRectF(12, 6, 16, 9));
        p.drawRoundedRect(QRectF(6, 15, 28, 13), 3, 3);
        p.drawRect(QRectF(12, 23, 16, 11));
        break;
    case Validar:
        // A circle with a check mark inside it.
        p.drawEllipse(QRectF(6, 6, 28, 28));
        p.drawPolyline(QPolygonF({QPointF(13, 20), QPointF(18, 26), QPointF(28, 14)}));
        break;
    case AbrirPasta:
        folder(p);
        // A right-pointing arrow inside the folder.
        p.drawLine(QPointF(14, 23), QPointF(26, 23));
        p.drawPolyline(QPolygonF({QPointF(22, 19), QPointF(26, 23), QPointF(22, 27)}));
        break;
    case Submeter:
        arrow(p, true);
        break;
    case Importar:
        arrow(p, false);
        break;
    case Entidades:
        // Two heads and two half-ellipse shoulders; drawArc counts in sixteenths of a degree, so
        // 180 * 16 is a half turn from 3 o'clock over the top.
        p.drawEllipse(QRectF(9, 7, 9, 9));
        p.drawEllipse(QRectF(22, 7, 9, 9));
        p.drawArc(QRectF(5, 19, 17, 16), 0, 180 * 16);
        p.drawArc(QRectF(18, 19, 17, 16), 0, 180 * 16);
        break;
    case Opcoes: {
        p.drawEllipse(QRectF(14, 14, 12, 12));
        // Eight spokes at 45° steps (π/4) from radius 10 to 15 around (20, 20), outside the circle
        // of radius 6.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(QPointF(20 + 10 * qCos(a), 20 + 10 * qSin(a)),
                       QPointF(20 + 15 * qCos(a), 20 + 15 * qSin(a)));
        }
        break;
    }
    case Sair:
        // A frame open to the right, with an arrow leaving it.
        p.drawPolyline(QPolygonF({QPointF(22, 8), QPointF(9, 8), QPointF(9, 32), QPointF(22, 32)}));
        p.drawLine(QPointF(16, 20), QPointF(34, 20));
        p.drawPolyline(QPolygonF({QPointF(28, 14), QPointF(34, 20), QPointF(28, 26)}));
        break;
    }
    return pm;
}

// Builds one QPainterPath holding every line, then fills it with no pen, so the text is pure
// shape. The block's height is line height × line count: two lines of height 15 give 30, and with
// AlignVCenter the first line starts 15 above the rectangle's centre.
void textoEmContorno(QPainter &p, const QRectF &rect, int alinhamento, const QFont &fonte,
                     const QString &texto, const QColor &cor)
{
    const QFontMetricsF metricas(fonte);
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    const double altura = metricas.height() * linhas.size();
    double y = rect.top();
    // AlignVCenter wins when both vertical bits are set; with neither, the block starts at the top
    // even when it overflows the rectangle.
    if (alinhamento & Qt::AlignVCenter)
        y = rect.center().y() - altura / 2;
    else if (alinhamento & Qt::AlignBottom)
        y = rect.bottom() - altura;
    QPainterPath caminho;
    for (const QString &linha : linhas) {
        const double largura = metricas.horizontalAdvance(linha);
        double x = rect.left();
        // Placement is worked out per line, so centred lines of different widths each centre on
        // their own.
        if (alinhamento & Qt::AlignHCenter)
            x = rect.center().x() - largura / 2;
        else if (alinhamento & Qt::AlignRight)
            x = rect.right() - largura;
        // addText takes a baseline point, so the ascent moves each line down from its top.
        caminho.addText(QPointF(x, y + metricas.ascent()), fonte, linha);
        y += metricas.height();
    }
    // save and restore leave the caller's pen and brush as they were.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawPath(caminho);
    p.restore();
}

QPicture brasaoDesenho()
{
    // Coordinates fit the 96 × 116 box set at the end: the shield runs from y = 8 down to its
    // point at (48, 110).
    QPicture picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shield;
    shield.moveTo(8, 8);
    shield.lineTo(88, 8);
    shield.lineTo(88, 58);
    // Two cubics, mirror images about x = 48, bring both sides down to the point.
    shield.cubicTo(88, 88, 60, 104, 48, 110);
    shield.cubicTo(36, 104, 8, 88, 8, 58);
    shield.closeSubpath();
    p.setPen(QPen(QColor(255, 215, 0), 3));
    p.setBrush(QColor(178, 34, 52));
    p.drawPath(shield);
    // A river and a tower: the town on its water.
    p.setPen(QPen(QColor(255, 255, 255), 3));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(22, 78), QPointF(74, 78));
    // Three wave crests below the river line, each 18 wide with 1 between them.
    p.drawArc(QRectF(20, 82, 18, 8), 0, 180 * 16);
    p.drawArc(QRectF(39, 82, 18, 8), 0, 180 * 16);
    p.drawArc(QRectF(58, 82, 18, 8), 0, 180 * 16);
    p.setBrush(QColor(255, 215, 0));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(38, 38, 20, 36));
    // Three merlons 6 wide and 9 apart along the tower's top, from y = 30 to 38.
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(36 + i * 9, 30, 6, 8));
    p.setBrush(QColor(178, 34, 52));
    // The door, painted in the shield's red over the gold tower.
    p.drawRoundedRect(QRectF(44, 56, 8, 18), 4, 4);
    QFont f;
    f.setBold(true);
    f.setPixelSize(13);
    textoEmContorno(p, QRectF(8, 10, 80, 18), Qt::AlignCenter, f, QStringLiteral("VESTRAL"), Qt::white);
    // The painter is ended before the bounding rectangle is set and the picture is returned, so
    // the recording is complete.
    p.end();
    // Sets the size pinta gives the pixmap; without it the picture would report only the bounds of
    // what was drawn.
    picture.setBoundingRect(QRect(0, 0, 96, 116));
    return picture;
}

QPicture marcaDesenho(const QColor &claro)
{
    QPicture picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    aneis(p);
    QFont f;
    f.setBold(true);
    f.setPixelSize(30);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    // The name and then the tagline, both centred across the 150-unit width under the rings, both
    // in claro.
    textoEmContorno(p, QRectF(0, 56, 150, 36), Qt::AlignCenter, f, QStringLiteral("ORVELA"), claro);
    f.setPixelSize(11);
    f.setBold(false);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    textoEmContorno(p, QRectF(0, 90, 150, 18), Qt::AlignCenter, f, QStringLiteral("espaço partilhado"),
                    claro);
    p.end();
    picture.setBoundingRect(QRect(0, 0, 150, 116));
    return picture;
}

namespace {

QPixmap pinta(const QPicture &desenho)
{
    // The pixmap takes the picture's bounding rectangle as its size, and the picture is then
    // played from its origin.
    QPixmap pm = canvas(desenho.boundingRect().width(), desenho.boundingRect().height());
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A picture replays scaled from its own resolution to the device's.
    p.scale(double(desenho.logicalDpiX()) / pm.logicalDpiX(),
            double(desenho.logicalDpiY()) / pm.logicalDpiY());
    p.drawPicture(0, 0, desenho);
    return pm;
}

} // namespace

QPixmap brasao()
{
    return pinta(brasaoDesenho());
}

QPixmap marca()
{
    return pinta(marcaDesenho());
}

QImage iconePrograma(int lado)
{
    // The premultiplied ARGB format and the transparent fill keep the corners outside the rounded
    // tile clear.
    QImage img(lado, lado, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The rings of the mark on the blue of the window's header, as a rounded tile.
    QLinearGradient fundo(0, 0, 0, lado);
    fundo.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    fundo.setColorAt(1, QColor(0x16, 0x3a, 0x5c));
    p.setPen(Qt::NoPen);
    p.setBrush(fundo);
    // The corner radius is 18 % of the side: 9.36 px on a 52 px tile.
    p.drawRoundedRect(QRectF(0, 0, lado, lado), lado * 0.18, lado * 0.18);
    // The rings with their pens span 85 × 45 units; they take 86 % of the width, centred.
    const qreal escala = lado * 0.86 / 85;
    // The transforms apply in reverse order: the ring point (73, 30) is moved to the origin,
    // scaled, then placed at the tile's centre.
    p.translate(lado / 2.0, lado / 2.0);
    p.scale(escala, escala);
    p.translate(-73, -30);
    aneis(p);
    return img;
}

} // namespace Logotipos
