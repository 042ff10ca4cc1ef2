// Long operations and the wait for a service reply: the error report with its prefix, the
// guard against a second command, closing while one runs, and a window that keeps painting
// while a call waits.

#include "Commands.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "IOrvelaData1.h"
#include "OperacaoLonga.h"
#include "ProgramaTeste.h"
#include "ServiceError.h"
#include "SoapTransport.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>

class TstOperacoes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Dialogs::setScripted(true); }
    void init() { Dialogs::clearScript(); }

    void errorsShownWithThePrefix_data();
    void errorsShownWithThePrefix();
    void secondCommandDoesNothingWhileOneRuns();
    void closingWaitsForTheOperation();
    void callWaitsOffTheWindowThread();
    void callErrorReachesTheCaller();
};

void TstOperacoes::errorsShownWithThePrefix_data()
{
    QTest::addColumn<int>("erro");
    QTest::addColumn<QString>("texto"); // empty: nothing shown
    QTest::newRow("silent abort") << 0 << "Ocorreu um erro ao submeter: Operation aborted";
    QTest::newRow("service error") << 1 << "Ocorreu um erro ao submeter: Acesso negado";
    QTest::newRow("table error") << 2 << "Ocorreu um erro ao submeter: Fora do intervalo";
    QTest::newRow("standard exception") << 3 << "Ocorreu um erro ao submeter: bad things";
    QTest::newRow("no error") << 4 << "";
}

void TstOperacoes::errorsShownWithThePrefix()
{
    QFETCH(int, erro);
    QFETCH(QString, texto);
    const bool terminou =
        OperacaoLonga::executa(nullptr, QStringLiteral("Ocorreu um erro ao submeter: "), [&] {
            switch (erro) {
            case 0:
                Abort();
            case 1:
                throw ServiceError(QStringLiteral("Acesso negado"));
            case 2:
                throw DataSetError(QStringLiteral("Fora do intervalo"));
            case 3:
                throw std::runtime_error("bad things");
            default:
                break;
            }
        });
    QCOMPARE(terminou, texto.isEmpty());
    QCOMPARE(Dialogs::shownTexts(), texto.isEmpty() ? QStringList() : QStringList{texto});
    QVERIFY(!OperacaoLonga::emCurso());
}

void TstOperacoes::secondCommandDoesNothingWhileOneRuns()
{
    int segundo = 0, aninhado = 0;
    OperacaoLonga::executa(nullptr, QString(), [&] {
        QVERIFY(OperacaoLonga::emCurso());
        // A click processed between two steps.
        runCommand(nullptr, [&] { ++segundo; });
        QVERIFY(!OperacaoLonga::executa(nullptr, QString(), [&] { ++aninhado; }));
    });
    QCOMPARE(segundo, 0);
    QCOMPARE(aninhado, 0);
    runCommand(nullptr, [&] { ++segundo; });
    QCOMPARE(segundo, 1);
}

void TstOperacoes::closingWaitsForTheOperation()
{
    const ProgramaTeste programa;
    auto w = std::make_unique<TFVestralOrvela>();
    w->Abriu = false; // no closing question
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    bool visivelAoFechar = false;
    OperacaoLonga::executa(w.get(), QString(), [&] {
        w->close();
        OperacaoLonga::processaEventos();
        visivelAoFechar = w->isVisible();
    });
    QVERIFY(visivelAoFechar);
    QVERIFY(!w->isVisible());
}

void TstOperacoes::callWaitsOffTheWindowThread()
{
    OperacaoLonga::instalaEsperaServico();
    QWidget janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    std::atomic<int> batidas{0};
    std::atomic<bool> cursorOcupado{false};
    QTimer relogio;
    relogio.setInterval(10);
    connect(&relogio, &QTimer::timeout, this, [&] {
        ++batidas;
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor)
            cursorOcupado = true;
    });
    relogio.start();

    QThread *onde = nullptr;
    runCall([&] {
        onde = QThread::currentThread();
        // The call ends once the window's thread has gone on with its events meanwhile; one that
        // waited for the call would keep it here until the bound.
        QDeadlineTimer limite(30'000);
        while ((batidas < 3 || !cursorOcupado) && !limite.hasExpired())
            QThread::msleep(5);
    });
    QVERIFY(onde && onde != QThread::currentThread());
    QVERIFY2(batidas >= 3, "the window's thread must keep processing events");
    QVERIFY(cursorOcupado);
    QVERIFY(!QApplication::overrideCursor());
    setCallRunner({});
}

void TstOperacoes::callErrorReachesTheCaller()
{
    OperacaoLonga::instalaEsperaServico();
    // A real proxy against a port where nobody listens: the transport error arrives as a
    // ServiceError on the caller's thread.
    const QString url = QStringLiteral("http://127.0.0.1:9/Orvela.dll/soap/IOrvelaData");
    QVERIFY_THROWS_EXCEPTION(ServiceError, GetIOrvelaData(false, url)->leConfiguracoes());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, runCall([] { throw std::logic_error("x"); }));
    setCallRunner({});
}

QTEST_MAIN(TstOperacoes)
#include "tst_operacoes.moc"
