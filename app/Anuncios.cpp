/*
 * Tells assistive technology about outcomes and hides password text. Labels given kAlerta by
 * tornaAlerta get an alert interface from a factory, and anuncia raises name-change and alert
 * events for them. protegeSenhas installs filtro as Qt's update handler. For line edits whose echo
 * mode is not Normal, the filter rebuilds insert, removal and update events with bullets in place
 * of the text. entrega then hands each event to a test destination or back to Qt's own delivery.
 */
#include "Anuncios.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>

namespace Anuncios {

namespace {

const char *const kAlerta = "orvelaAlerta";

// A label that tells an outcome: an alert, named by its text.
class RotuloAlerta : public QAccessibleWidget
{
public:
    explicit RotuloAlerta(QWidget *w) : QAccessibleWidget(w, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return static_cast<QLabel *>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *fabrica(const QString &classe, QObject *objeto)
{
    // Matched by class name and by the property, so the property must be set before Qt first
    // builds the label's interface.
    if (classe == QLatin1String("QLabel") && objeto && objeto->property(kAlerta).toBool())
        return new RotuloAlerta(static_cast<QWidget *>(objeto));
    return nullptr;
}

std::function<void(QAccessibleEvent *)> &destinoAtual()
{
    static std::function<void(QAccessibleEvent *)> d;
    return d;
}

bool ehSenha(QObject *o)
{
    auto *e = qobject_cast<QLineEdit *>(o);
    // Any echo mode other than Normal counts as a password field.
    return e && e->echoMode() != QLineEdit::Normal;
}

QString tapado(const QString &texto)
{
    // The same length in bullets: "abc" becomes three U+2022 characters.
    return QString(texto.size(), QChar(0x2022));
}

void entrega(QAccessibleEvent *evento);

void filtro(QAccessibleEvent *evento)
{
    if (!ehSenha(evento->object())) {
        entrega(evento);
        return;
    }
    switch (evento->type()) {
    case QAccessible::TextInserted: {
        auto *e = static_cast<QAccessibleTextInsertEvent *>(evento);
        // Position and cursor are copied, so only the text differs from the original event.
        QAccessibleTextInsertEvent limpo(evento->object(), e->changePosition(), tapado(e->textInserted()));
        limpo.setCursorPosition(e->cursorPosition());
        entrega(&limpo);
        return;
    }
    case QAccessible::TextRemoved: {
        auto *e = static_cast<QAccessibleTextRemoveEvent *>(evento);
        QAccessibleTextRemoveEvent limpo(evento->object(), e->changePosition(), tapado(e->textRemoved()));
        limpo.setCursorPosition(e->cursorPosition());
        entrega(&limpo);
        return;
    }
    case QAccessible::TextUpdated: {
        auto *e = static_cast<QAccessibleTextUpdateEvent *>(evento);
        QAccessibleTextUpdateEvent limpo(evento->object(), e->changePosition(), tapado(e->textRemoved()),
                                         tapado(e->textInserted()));
        limpo.setCursorPosition(e->cursorPosition());
        entrega(&limpo);
        return;
    }
    // Events of other kinds from a password field pass unchanged.
    default:
        entrega(evento);
        return;
    }
}

// To the test's destination, or to the platform's bridge: the filter steps aside while Qt
// passes the event on, and comes back.
void entrega(QAccessibleEvent *evento)
{
    if (destinoAtual()) {
        destinoAtual()(evento);
        return;
    }
    // With no handler installed, updateAccessibility takes Qt's default path; leaving filtro
    // installed would send the event back into it. The handler is installed again afterwards, even
    // when protegeSenhas was never called.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(evento);
    QAccessible::installUpdateHandler(filtro);
}

} // namespace

void tornaAlerta(QLabel *rotulo)
{
    static bool instalada = false;
    if (!instalada) {
        instalada = true;
        QAccessible::installFactory(fabrica);
    }
    rotulo->setProperty(kAlerta, true);
    // An interface made for the label before it became an alert is made again.
    if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(rotulo);
        i && i->role() != QAccessible::AlertMessage)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}

void anuncia(QLabel *rotulo, const QString &texto)
{
    rotulo->setText(texto);
    // A label shown again is an alert shown again: read even when its text did not change.
    if (rotulo->isVisible()) rotulo->hide();
    rotulo->show();
    QAccessibleEvent nome(rotulo, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nome);
    QAccessibleEvent alerta(rotulo, QAccessible::Alert);
    QAccessible::updateAccessibility(&alerta);
}

void protegeSenhas()
{
    static bool instalado = false;
    if (instalado) return;
    instalado = true;
    QAccessible::installUpdateHandler(filtro);
}

// Takes the same path as the installed handler; with a destination set, nothing reaches the
// platform.
void filtra(QAccessibleEvent *evento)
{
    filtro(evento);
}

void setDestino(const std::function<void(QAccessibleEvent *)> &destino)
{
    destinoAtual() = destino;
}

} // namespace Anuncios
