/*
 * Gives read-only fields a flat look while keeping them focusable. Turning read-only copies the
 * window colour into the Base role of the three colour groups. It saves the editable palette once
 * in a dynamic property and moves line edits and spin boxes to a shared proxy style. That style
 * clears the focus state before drawing their frame or complex control. Turning editable restores
 * the saved palette, clears the property, and drops the proxy only if the field still uses it.
 */
#include "AspetoSoLeitura.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariant>

namespace {

// The palette the field had before it turned read-only, put back when it turns editable.
const char *const kPaletaEditavel = "orvelaPaletaEditavel";

bool soLeitura(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w)) return e->isReadOnly();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(w)) return s->isReadOnly();
    // Other widgets report false, so the proxy draws them unchanged.
    return false;
}

// The platform's own drawing, without the focus frame of a read-only field.
class EstiloSoLeitura : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w) const override
    {
        // The frame and panel of a line edit both carry the focus state.
        if (pe == PE_FrameLineEdit || pe == PE_PanelLineEdit) {
            const auto *quadro = qstyleoption_cast<const QStyleOptionFrame *>(opt);
            if (quadro && soLeitura(w)) {
                QStyleOptionFrame semFoco(*quadro);
                semFoco.state &= ~State_HasFocus;
                QProxyStyle::drawPrimitive(pe, &semFoco, p, w);
                return;
            }
        }
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                            const QWidget *w) const override
    {
        if (soLeitura(w)) {
            // Spin boxes are drawn from a spin-box option; other complex controls fall through
            // unchanged.
            if (const auto *caixa = qstyleoption_cast<const QStyleOptionSpinBox *>(opt)) {
                QStyleOptionSpinBox copia(*caixa);
                copia.state &= ~State_HasFocus;
                QProxyStyle::drawComplexControl(cc, &copia, p, w);
                return;
            }
            // A date box with a calendar is drawn as a combo box.
            if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(opt)) {
                QStyleOptionComboBox copia(*combo);
                copia.state &= ~State_HasFocus;
                QProxyStyle::drawComplexControl(cc, &copia, p, w);
                return;
            }
        }
        QProxyStyle::drawComplexControl(cc, opt, p, w);
    }
};

QStyle *estiloSoLeitura()
{
    static QPointer<QStyle> estilo;
    if (!estilo) {
        // Over the style the program runs with (a -style option included), not the default.
        estilo = new EstiloSoLeitura(QStyleFactory::create(QApplication::style()->name()));
        // Parented to the application; QPointer lets the style be rebuilt if it is deleted.
        estilo->setParent(qApp);
    }
    return estilo;
}

} // namespace

void aplicaAspetoSoLeitura(QWidget *campo, bool ro)
{
    if (ro) {
        QPalette p = campo->palette();
        // Saved only the first time, so repeated read-only calls keep the editable palette and not
        // the flattened one.
        if (!campo->property(kPaletaEditavel).isValid()) campo->setProperty(kPaletaEditavel, p);
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setBrush(g, QPalette::Base, p.brush(g, QPalette::Window));
        campo->setPalette(p);
        if (qobject_cast<QLineEdit *>(campo) || qobject_cast<QAbstractSpinBox *>(campo))
            campo->setStyle(estiloSoLeitura());
        return;
    }
    const QVariant antes = campo->property(kPaletaEditavel);
    // A field never made read-only is left as it is.
    if (!antes.isValid()) return;
    campo->setPalette(antes.value<QPalette>());
    campo->setProperty(kPaletaEditavel, QVariant());
    // Passing nullptr returns the field to the application's style.
    if (campo->style() == estiloSoLeitura()) campo->setStyle(nullptr);
}
