// Finishing the editing of a field: the user leaves it or presses Enter in it.
#pragma once

#include <functional>

class QLineEdit;
class QWidget;

// Runs handler whenever the user finishes editing the field, whether or not its text changed
// (leaving an unchanged field re-checks it too).
void aoTerminarEdicao(QLineEdit *edit, const std::function<void()> &handler);

// Commits what the user is typing in the field of `janela` that has the focus, as leaving the
// field would: a command given by a shortcut, or by a click on a toolbar image (which takes no
// focus), reads the value on the screen, not the one from before the typing.
void terminaEdicaoEmCurso(QWidget *janela);

// After a command of `janela`: the focus goes back to `antes` when the command left it nowhere
// or on a toolbar image (where Qt puts it when the window comes back from a dialog with no
// field to return to). A command that moved it to a field keeps its choice.
void repoeFoco(QWidget *janela, QWidget *antes);
