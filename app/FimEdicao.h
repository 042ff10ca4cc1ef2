// Finishing the editing of a field: the user leaves it or presses Enter in it.
#pragma once

#include <functional>

class QLineEdit;

// Runs handler whenever the user finishes editing the field, whether or not its text changed
// (leaving an unchanged field re-checks it too).
void aoTerminarEdicao(QLineEdit *edit, const std::function<void()> &handler);
