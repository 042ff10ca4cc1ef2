// What assistive technologies are told without the focus moving: outcomes (a validation, a
// refused log-in, a registration) raised as alerts, and the events of password fields cleared
// of what is typed.
#pragma once

#include <QString>

#include <functional>

class QAccessibleEvent;
class QLabel;

namespace Anuncios {

// The label becomes an alert to a screen reader: whenever it is shown with a new text, that
// text is read at once. Call it where the label is made, before anything asks for its
// accessible interface.
void tornaAlerta(QLabel *rotulo);

// Shows `texto` in the alert label and raises the events a screen reader reads it from (even
// when the label was already shown, with the same text).
void anuncia(QLabel *rotulo, const QString &texto);

// Keeps every accessibility event of the program's password fields free of what is typed: the
// text of an insert, removal or update is replaced by as many "•". Installed once, at start.
void protegeSenhas();

// What the filter does with one event: a password field's text replaced, then passed on.
void filtra(QAccessibleEvent *evento);

// Tests: the events that would reach the platform's bridge go to `destino` instead (an empty
// function puts the bridge back).
void setDestino(const std::function<void(QAccessibleEvent *)> &destino);

} // namespace Anuncios
