// Accessible interfaces where Qt's own tell a screen reader the wrong thing on Linux: a combo box
// named by its choice instead of its caption, a label whose changing text renames it, tab bars
// that expose hidden tabs as shown and do not say which tab is selected.
#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QTabBar;

namespace InterfacesAcessiveis {

// The combo box is named `nome`; its choice is its value.
void nomeiaSeletor(QComboBox *combo, const QString &nome);

// The label keeps the name `nome` however its text changes (its text is its description, read
// when asked, never announced as a new name).
void nomeEstavel(QLabel *rotulo, const QString &nome);

// The tab bar exposes a hidden tab as hidden, and the current one as selected.
void separadoresVisiveis(QTabBar *barra);

} // namespace InterfacesAcessiveis
