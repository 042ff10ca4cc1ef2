// Use without a mouse and with a screen reader: every field named by its caption, every
// command reachable with Tab in reading order and given with Enter or Space, the main commands
// on keyboard shortcuts, required fields and the red marks told, and dialogs that answer Enter
// and Escape.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QDialog;
class QLabel;
class QWidget;
class TFVestralOrvela;

namespace Acessibilidade {

// What a screen reader adds to a field's name.
extern const QString kObrigatorio; // "Preenchimento obrigatório"
extern const QString kInvalido;    // "Valor inválido"

// The main window and every dialog it owns. Called once, when the window is built.
void prepara(TFVestralOrvela &janela);

// A dialog: fields named by their captions, Escape gives its cancel button, Enter on a button
// presses it, Tab in reading order. Runs again each time the dialog is shown.
void preparaDialogo(QDialog *dialogo);

// The keyboard shortcut of a toolbar command (by the image's name), empty for none.
QKeySequence atalho(const QString &imagem);

// The widgets under `raiz` that Tab reaches, in reading order: top to bottom, and left to
// right within a row.
QList<QWidget *> ordemLeitura(QWidget *raiz);

// The name a caption gives a field: without the mandatory mark " *" and a final colon.
QString nomeDaLegenda(const QString &legenda);

// The caption of a field among its siblings: the nearest caption to its left on its row, or
// else the one just above it; nullptr when there is none.
QWidget *legendaDe(const QWidget *campo);

// The pages of the form in order, the inner pages of a page with tabs of its own in its place;
// only those shown.
QList<QWidget *> paginasVisiveis(const TFVestralOrvela &janela);

} // namespace Acessibilidade
