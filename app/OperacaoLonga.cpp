#include "OperacaoLonga.h"

#include "Dialogs.h"
#include "Erros.h"
#include "SoapTransport.h"

#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <exception>

namespace OperacaoLonga {

namespace {

bool g_emCurso = false;
QList<std::function<void()>> g_depois;

// One worker that stays alive: the entity list makes thousands of calls.
QThreadPool &trabalhador()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

void esperaResposta(const std::function<void()> &chamada)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        chamada();
        return;
    }
    std::exception_ptr erro;
    QEventLoop espera;
    trabalhador().start([&] {
        try {
            chamada();
        } catch (...) {
            // Carried over to the window's thread and thrown there.
            erro = std::current_exception();
        }
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (erro) std::rethrow_exception(erro);
}

} // namespace

bool executa(QWidget *parent, const QString &prefixo, const std::function<void()> &operacao,
             const std::function<void()> &aoFalhar)
{
    if (g_emCurso) return false;
    g_emCurso = true;
    bool terminou = false;
    QString erro;
    try {
        operacao();
        terminou = true;
    } catch (const std::exception &e) {
        // The silent abort too: inside a long operation it is reported by its text.
        erro = errorText(e);
    }
    g_emCurso = false;
    // What waited for the end (a close of the window) runs even when the failure path throws.
    const QScopeGuard depois([] {
        for (const auto &f : std::exchange(g_depois, {}))
            f();
    });
    if (!terminou) {
        if (aoFalhar) aoFalhar();
        Dialogs::error(parent, prefixo + erro);
    }
    return terminou;
}

bool emCurso()
{
    return g_emCurso;
}

void quandoTerminar(const std::function<void()> &depois)
{
    if (g_emCurso)
        g_depois.append(depois);
    else
        depois();
}

void processaEventos()
{
    QCoreApplication::processEvents();
}

void instalaEsperaServico()
{
    setCallRunner(esperaResposta);
}

} // namespace OperacaoLonga
