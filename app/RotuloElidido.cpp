/*
 * Draws a one-line label that cuts its text to the present width with a trailing "…", while text()
 * still returns the whole string. The paint and tooltip paths both call acertaDica first, so the
 * tooltip always carries the full text, and textoMostrado measures the same width that paintEvent
 * draws into.
 */
#include "RotuloElidido.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

RotuloElidido::RotuloElidido(QWidget *parent) : QLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    // Ignored horizontally lets layouts shrink the label below its text's width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString RotuloElidido::textoMostrado() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize RotuloElidido::minimumSizeHint() const
{
    const QSize base = QLabel::minimumSizeHint();
    // The narrowest width is a single "…" glyph; the height stays QLabel's own.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), base.height()};
}

void RotuloElidido::acertaDica()
{
    // setText() is not virtual: the tooltip follows the text when the label is painted or
    // asked for its tooltip.
    if (toolTip() != text()) setToolTip(text());
}

bool RotuloElidido::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) acertaDica();
    return QLabel::event(e);
}

void RotuloElidido::paintEvent(QPaintEvent *)
{
    acertaDica();
    QPainter p(this);
    drawFrame(&p);
    QStyleOption opcao;
    opcao.initFrom(this);
    // The margin is taken off every side, the same width textoMostrado subtracts, so the cut text
    // fits this area exactly.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, area, QStyle::visualAlignment(layoutDirection(), alignment()), opcao.palette,
                          isEnabled(), textoMostrado(), foregroundRole());
}
