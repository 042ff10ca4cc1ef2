// The main window to a screen reader and a keyboard: its fields named by their captions and
// the names no caption gives, its red marks, its toolbar, its tab order kept as layouts move
// fields, the keys of its pages and of its error list, and its dialogs.
#pragma once

#include <QList>

class QWidget;
class TFVestralOrvela;

namespace Acessibilidade {

// Names, descriptions, marks and the told outcome of a validation. Runs on the places as
// drawn: a caption is found by its distance from its field.
void prepara(TFVestralOrvela &janela);

// The tab order, the keys of the pages and of the error list, and the dialogs. Runs after
// prepara, on the places as the window will show them (scaled for a large font).
void prepareKeyboard(TFVestralOrvela &janela);

// The pages of the form in order, the inner pages of a page with tabs of its own in its place;
// only those shown.
QList<QWidget *> paginasVisiveis(const TFVestralOrvela &janela);

} // namespace Acessibilidade
