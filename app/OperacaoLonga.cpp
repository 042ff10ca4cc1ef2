#include "OperacaoLonga.h"

#include "Dialogs.h"
#include "Erros.h"
#include "SoapTransport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace OperacaoLonga {

namespace {

bool g_emCurso = false;
QList<std::function<void()>> g_depois;

// One worker that stays alive: the entity list makes thousands of calls. Its queue is a plain
// mutex and condition, so that what a call hands over is ordered for the thread checkers too.
class Trabalhador
{
public:
    Trabalhador()
    {
        // Never joined: it lives as long as the program, like the connections it uses.
        std::thread([this] { corre(); }).detach();
    }

    void start(std::function<void()> tarefa)
    {
        {
            std::lock_guard lock(m_m);
            m_fila.push_back(std::move(tarefa));
        }
        m_cv.notify_one();
    }

private:
    void corre()
    {
        for (;;) {
            std::function<void()> tarefa;
            {
                std::unique_lock lock(m_m);
                m_cv.wait(lock, [this] { return !m_fila.empty(); });
                tarefa = std::move(m_fila.front());
                m_fila.pop_front();
            }
            tarefa();
        }
    }

    std::mutex m_m;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_fila;
};

Trabalhador &trabalhador()
{
    static auto *t = new Trabalhador;
    return *t;
}

void esperaResposta(const std::function<void()> &chamada)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        chamada();
        return;
    }
    // What the worker hands back goes under a lock the window's thread takes too. After setting
    // `fim` the worker touches nothing of this frame: it only wakes the window's thread.
    struct Fim
    {
        std::mutex m;
        bool fim = false;
        std::exception_ptr erro;
    };
    auto estado = std::make_shared<Fim>();
    QAbstractEventDispatcher *despertador = QAbstractEventDispatcher::instance(app->thread());
    trabalhador().start([estado, despertador, &chamada] {
        std::exception_ptr erro;
        try {
            chamada();
        } catch (...) {
            // Carried over to the window's thread and thrown there.
            erro = std::current_exception();
        }
        {
            std::lock_guard lock(estado->m);
            estado->erro = erro;
            estado->fim = true;
        }
        if (despertador) despertador->wakeUp();
    });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    for (;;) {
        {
            std::lock_guard lock(estado->m);
            if (estado->fim) break;
        }
        // Paints, timers and the service's other answers go on; the user's input waits.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    QApplication::restoreOverrideCursor();
    std::lock_guard lock(estado->m);
    if (estado->erro) std::rethrow_exception(estado->erro);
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
