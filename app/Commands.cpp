#include "Commands.h"

#include "Dialogs.h"
#include "OperacaoLonga.h"

void runCommand(QWidget *parent, const std::function<void()> &handler)
{
    // A long operation processes events between its steps; a second command started then
    // would interleave with it.
    if (OperacaoLonga::emCurso()) return;
    try {
        handler();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        Dialogs::error(parent, errorText(e));
    }
}
