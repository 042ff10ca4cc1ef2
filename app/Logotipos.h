// The toolbar images and the two logos, drawn at start so that no image file is needed.
#pragma once

#include <QColor>
#include <QImage>
#include <QPicture>
#include <QPixmap>
#include <QRectF>

class QFont;
class QPainter;

namespace Logotipos {

enum Icone
{
    Novo,
    Abrir,
    Gravar,
    Imprimir,
    Validar,
    AbrirPasta,
    Submeter,
    Entidades,
    Importar,
    Opcoes,
    Sair
};

QPixmap icone(Icone which);
QPixmap brasao(); // the municipality's crest
QPixmap marca();  // the Orvela mark
// The program's icon: the rings of the mark on a square tile of lado × lado pixels.
QImage iconePrograma(int lado);

// The two logos as drawings (strokes, fills and text as outlines, no picture element), so
// that they print sharp at any size; their bounding rectangles are the window's pixmaps
// (crest 96 × 116, mark 150 × 116). `claro` is the colour of what the window draws white on
// the dark header: on paper it must be dark to show.
QPicture brasaoDesenho();
QPicture marcaDesenho(const QColor &claro = Qt::white);

// A text drawn as filled outlines within a rectangle (Qt::AlignLeft, AlignHCenter or
// AlignRight, and AlignTop, AlignVCenter or AlignBottom); lines break at "\n".
void textoEmContorno(QPainter &p, const QRectF &rect, int alinhamento, const QFont &fonte,
                     const QString &texto, const QColor &cor);

} // namespace Logotipos
