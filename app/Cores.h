// Every colour the program draws text with, and the backgrounds it stands on, in one place so
// that their contrast can be checked as a table (4.5:1 for text, 3:1 for large text).
// Where a named colour was too light to read, its hue is kept and it is darkened until it
// reads on the lightest and darkest background it meets (a button's gradient included).
#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace Cores {

// Session button: "Iniciar sessão" sea green, "Terminar sessão" red.
QColor sessaoIniciar();
QColor sessaoTerminar();
// The mandatory-fields notice and the entity registration's warning (crimson).
QColor aviso();
// The red "!" marks of the fields and of the password dialogs.
QColor marcaErro();
// The result line of the whole-form validation, and the copies window's OK button.
QColor resultadoSemErros();
QColor resultadoComErros();
// Error lines of the log-in and password dialogs.
QColor textoErro();
// Header: a dark blue gradient with white text and the yellow environment tag over it.
QColor cabecalhoTopo();
QColor cabecalhoBase();
QColor cabecalhoTexto();
QColor etiquetaAmbiente(); // drawn with alpha over the header
// The backing of the session texts (NIF, name), which stand over the tag.
QColor fundoSessao();
// The strip of the notice, the progress bar and the status line.
QColor rodapeFundo();
QColor rodapeBorda();
// The focus mark of the toolbar commands, over the header.
QColor marcaFoco();
// The hint text of an empty selector (the palette's placeholder text).
QColor textoSugestao();
// A selected item under white text, where the platform's own is too light.
QColor selecao();

// "#rrggbb" for a style sheet.
QString css(const QColor &c);
// "rgba(r, g, b, a)" for a style sheet, alpha kept.
QString cssRgba(const QColor &c);

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminancia(const QColor &c);
double contraste(const QColor &a, const QColor &b);
// `frente` drawn with its alpha over the opaque `fundo`.
QColor sobre(const QColor &frente, const QColor &fundo);

// One text colour on one background, as the program draws it.
struct Par
{
    QString onde;
    QColor texto;
    QColor fundo;
    bool grande = false; // large text: 18 pt, or 14 pt bold
};
// Every pair the program draws: its own colours on its own backgrounds and on the backgrounds
// of the palette it runs with (window, base, button and the button's darker gradient end).
QList<Par> tabela(const QPalette &palette);

// The application's palette: placeholder texts and selections darker than the platform's,
// so that they read (4.5:1). Called once, when the main window is built.
void ajustaPaleta();

} // namespace Cores
