// Long operations (submission, server copy, import, restore, document transfers) and the
// wait for a service reply.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace OperacaoLonga {

// Runs `operacao` as the one long operation of the program. Any error of the project's
// family, or any other standard exception, ends it and is shown in one message box as
// `prefixo` followed by the error's text; the silent abort shows its text "Operation
// aborted". True when the operation ran to its end. While it runs, em curso() is true: a
// second command does nothing and closing the window waits for it to end.
// `aoFalhar`, when given, runs after a failure and before the message (what it throws is not
// caught here).
bool executa(QWidget *parent, const QString &prefixo, const std::function<void()> &operacao,
             const std::function<void()> &aoFalhar = {});

bool emCurso();

// Runs `depois` once the running operation has ended, or at once when none runs.
void quandoTerminar(const std::function<void()> &depois);

// Between the steps of a long operation: the window repaints and the progress bar moves.
void processaEventos();

// Installs the wait for service replies: the exchange runs on a worker thread while the
// window's thread waits in a local event loop that repaints and shows a busy cursor but
// takes no user input. The command continues only after the reply, as before.
void instalaEsperaServico();

} // namespace OperacaoLonga
