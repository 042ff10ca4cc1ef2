// The main window's back-office commands: the entity list and the tools window.

#include "Dialogs.h"
#include "UEntidades.h"
#include "UFerramentas.h"
#include "UVestralOrvela.h"

#include <QLabel>
#include <QLineEdit>

void TFVestralOrvela::MostraEntidades()
{
    Dialogs::exec(FEntidades);
    // Closed without a choice: the opening emptied the session NIF.
    if (LContribuinte->text().isEmpty()) return;
    vLe = true;
    LeEntidade(LContribuinte->text());
    LEntidade->setText(EDesignacaoSocial->text());
}

void TFVestralOrvela::Image9Click()
{
    Dialogs::exec(FFerramentas);
}
