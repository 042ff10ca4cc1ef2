// The keyboard shortcuts told to the user: F1 lists them, and each toolbar command says its own
// in its accessible description (not only in the tooltip a mouse shows).
#pragma once

#include <QString>

class TFVestralOrvela;

namespace Atalhos {

// The list F1 shows, one shortcut a line.
QString lista();

// The description of a toolbar command: "Atalho: " and its key; empty when it has none.
QString descricaoComando(const QString &imagem);

// F1 on the main window shows the list.
void prepara(TFVestralOrvela &janela);

} // namespace Atalhos
