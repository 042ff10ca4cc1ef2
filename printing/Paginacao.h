// The renderer: lays a prepared printout out on A4 pages (bands stacked down the page, objects
// growing with their text, tables continuing on the next page under their header) and draws
// the pages with QPainter on a printer or a PDF file.
#pragma once

#include "Relatorios.h"

#include <QList>
#include <QMap>
#include <QPageLayout>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace Impressao {

// The pictures of the image objects, by object name: drawings, replayed on the page as
// vectors so that they print sharp at any resolution. Each is fitted into its object's
// rectangle by its bounding rectangle, keeping its proportions.
using Imagens = QMap<QString, QPicture>;

// One thing drawn on a page, in millimetres from the paper's top-left corner.
struct Peca
{
    TipoObjeto tipo = TipoObjeto::Texto;
    QString nome; // of the object it comes from; empty for fixed texts and table cells
    QRectF rect;
    QString texto;
    Fonte fonte;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    bool moldura = false;
    bool quebra = true;
    double tabulacao = 0;
    bool marcado = false;
    // The lines of the text that this piece shows: a text longer than the page goes on over
    // several pieces. ultimaLinha -1: to the end.
    int primeiraLinha = 0;
    int ultimaLinha = -1;
};

struct PaginaComposta
{
    QList<Peca> pecas;
    QSizeF papel{kLarguraPagina, kAlturaPagina}; // mm
};

// The page of a printer or PDF writer for paper of this size (mm), without margins: A4 in
// the orientation that the size gives.
QPageLayout paginaDoPapel(const QSizeF &papel);

// Lays the prepared printout out on pages; footers carry their page numbers.
QList<PaginaComposta> compoe(const Relatorio &preparado);

// Draws every page on a device whose painter origin is the paper's corner (a printer in full
// page mode, or a PDF writer without margins), starting a new page between pages.
void desenha(QPainter &painter, QPagedPaintDevice &device, const QList<PaginaComposta> &paginas,
             const Imagens &imagens);

// Writes the pages to a PDF file; false with the reason in *erro.
bool escrevePdf(const QString &ficheiro, const QList<PaginaComposta> &paginas, const Imagens &imagens,
                QString *erro = nullptr);

// The font family that stands for the serif or sans serif of the layouts on this system.
QString familiaFonte(Familia familia);

} // namespace Impressao
