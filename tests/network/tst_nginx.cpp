// The client over a real network front: nginx terminating TLS with a certificate of a private
// CA and forwarding to orvela-service, which takes sessions by cookie only. The whole road of
// an application goes through it on kept connections; a certificate that does not check is
// refused with a clear text; the session cookie goes back after the log-in and is forgotten
// at the end of the session.

#include "ContasTeste.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "EstadoValidacao.h"
#include "FormularioTeste.h"
#include "NginxFront.h"
#include "Niveis.h"
#include "ServicoScriptado.h"
#include "SessaoTeste.h"
#include "SessionCookie.h"
#include "SoapTransport.h"
#include "UEntidades.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QtTest>

using namespace FormularioTeste;

namespace {

const QString kSenha = QStringLiteral("senha-forte");
const QString kNif = QStringLiteral("504000001");

QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray dataReply(const QByteArray &operation, const QByteArray &result,
                     const QByteArray &extraHeaders = QByteArray())
{
    return ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                ScriptedServer::soap12(ScriptedServer::response(
                                    "urn:UOrvelaData-IOrvelaData", operation,
                                    "<return xsi:type=\"xsd:string\">" + result + "</return>")),
                                extraHeaders);
}

} // namespace

class TstNginx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void wholeRoadThroughNginxWithTls();
    void tlsSessionResumedOnReconnect();
    void certificateThatDoesNotCheckIsRefused_data();
    void certificateThatDoesNotCheckIsRefused();
    void cookieSentAfterLogInAndForgottenAtEndOfSession();

private:
    void writeIni(const QString &extraCa, const NginxFront *front = nullptr);
    // nginx logs a request once its reply is out: wait until `requests` are in the log.
    NginxFront::Traffic trafficOf(int requests, const NginxFront *front = nullptr) const;

    std::unique_ptr<ProgramaTeste> m_programa;
    ServiceFixture m_servico;
    NginxFront m_nginx;
    QTemporaryDir m_pasta;
};

void TstNginx::writeIni(const QString &extraCa, const NginxFront *front)
{
    QFile ini(QDir(programFolder()).filePath(QStringLiteral("Orvela.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[endpoints]\nlocal=" + (front ? front : &m_nginx)->baseUrl().toUtf8() + "\n");
    if (!extraCa.isEmpty()) ini.write("[tls]\nextra_ca=" + extraCa.toUtf8() + "\n");
}

NginxFront::Traffic TstNginx::trafficOf(int requests, const NginxFront *front) const
{
    if (!front) front = &m_nginx;
    NginxFront::Traffic t = front->traffic();
    QDeadlineTimer deadline(20'000);
    while (t.requests < requests && !deadline.hasExpired()) {
        QTest::qWait(20);
        t = front->traffic();
    }
    return t;
}

void TstNginx::initTestCase()
{
    Dialogs::setScripted(true);
    m_programa = std::make_unique<ProgramaTeste>(QStringLiteral("Local.cfg"));
    // Behind the proxy every peer has the proxy's address: sessions go by the cookie alone,
    // which the client must carry on both interfaces through nginx.
    QVERIFY2(m_servico.start({QStringLiteral("--require-session-cookie")}), qPrintable(m_servico.log()));
    QVERIFY2(m_nginx.start(m_servico.port()), qPrintable(m_nginx.error()));
    for (const char *nome : {"cc.pdf", "certidão.pdf", "seg social.pdf", "financas.pdf", "cv-maria.pdf",
                             "cv-ana.pdf", "cv-rui.pdf"}) {
        QFile f(m_pasta.filePath(QString::fromUtf8(nome)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("conteúdo de ") + nome + QByteArray(200'000, char(nome[0])));
    }
}

void TstNginx::init()
{
    Dialogs::clearScript();
    setKeptConnectionIdleMs(5000);
    writeIni(m_nginx.caFile());
}

void TstNginx::cleanupTestCase()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Orvela/") +
         kNif)
        .removeRecursively();
    m_nginx.stop();
    m_programa.reset();
}

void TstNginx::wholeRoadThroughNginxWithTls()
{
    const NginxFront::Traffic antes = m_nginx.traffic();
    const TransportCounters inicio = transportCounters();

    // Registration and log-in, then a type E application with its documents submitted.
    QCOMPARE(
        registaEntidade(m_servico, kNif, QStringLiteral("Entidade em rede"), QStringLiteral("E"), kSenha),
        QString());
    auto w1 = janelaComSessao(kNif, kSenha);
    QCOMPARE(w1->LContribuinte->text(), kNif);
    paraRelogio(*w1);
    preenche(*w1, Tipo::Empresa, m_pasta.path());
    w1->ENIF->setText(kNif);
    w1->vPermiteSubmissao = EstadoValidacao::SemErros;
    Dialogs::setNextAnswer(Dialogs::Answer::No); // no server copy, no file
    w1->LInfo->clear();
    w1->Submeter();
    QVERIFY2(w1->LInfo->text().startsWith(QStringLiteral("Submissão efetuada pelo utilizador: ") + kNif),
             qPrintable(w1->LInfo->text() + " / " + Dialogs::shownTexts().join(" / ")));

    // The import brings the application and its documents back.
    auto w2 = janelaComSessao(kNif, kSenha);
    paraRelogio(*w2);
    Dialogs::clearScript();
    w2->Image7Click();
    QVERIFY2(Dialogs::shownTexts().contains(QStringLiteral("Importação concluída!")),
             qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(w2->ENome->text(), w1->ENome->text());
    for (QListWidget *lista : {w1->ListBox1, w1->ListBox6}) {
        QListWidget *importada = w2->findChild<QListWidget *>(lista->objectName());
        QCOMPARE(importada->count(), lista->count());
        for (int k = 0; k < lista->count(); ++k)
            QCOMPARE(conteudo(importada->item(k)->text()), conteudo(lista->item(k)->text()));
    }

    // The back office's entity list.
    QVERIFY(m_servico.addUser(QStringLiteral("balcao"), QStringLiteral("balcao-senha"), NivelBackOffice));
    auto w3 = janelaComSessao(QStringLiteral("balcao"), QStringLiteral("balcao-senha"));
    w3->show();
    int listadas = -1;
    Dialogs::setNextDialogAction(
        [&](QDialog *d) { listadas = qobject_cast<TFEntidades *>(d)->CLSEntidades->recordCount(); });
    QVERIFY(w3->Image6a->isVisible());
    QTest::mouseClick(w3->Image6a, Qt::LeftButton);
    QCOMPARE(listadas, 1);

    // Every call went through nginx, on a handful of kept connections.
    const TransportCounters fim = transportCounters();
    const NginxFront::Traffic depois = trafficOf(antes.requests + int(fim.calls - inicio.calls));
    const int pedidos = depois.requests - antes.requests;
    const int ligacoes = depois.connections - antes.connections;
    qInfo("%d calls, %d requests at nginx on %d connections (client: %llu connections)",
          int(fim.calls - inicio.calls), pedidos, ligacoes, fim.connections - inicio.connections);
    QCOMPARE(quint64(pedidos), fim.calls - inicio.calls);
    QVERIFY(pedidos >= 40);
    QVERIFY2(ligacoes * 5 <= pedidos, "connections are not kept");
    QVERIFY(fim.connections - inicio.connections <= quint64(ligacoes));
}

void TstNginx::tlsSessionResumedOnReconnect()
{
    // A front of its own, whose log holds this test's requests only.
    NginxFront frente;
    QVERIFY2(frente.start(m_servico.port()), qPrintable(frente.error()));
    writeIni(frente.caFile(), &frente);
    GetIOrvelaData()->VerificaUser(QStringLiteral("alguem"));
    closeKeptConnections(); // as the idle watch does: the next call connects again
    const TransportCounters antes = transportCounters();
    GetIOrvelaData()->VerificaUser(QStringLiteral("alguem"));
    QCOMPARE(transportCounters().connections, antes.connections + 1);
    const NginxFront::Traffic t = trafficOf(2, &frente);
    QCOMPARE(t.requests, 2);
    QCOMPARE(t.connections, 2);
    QCOMPARE(t.tlsResumed, 1);
    QCOMPARE(transportCounters().tlsResumed, antes.tlsResumed + 1);
}

void TstNginx::certificateThatDoesNotCheckIsRefused_data()
{
    QTest::addColumn<bool>("outraCa");
    QTest::newRow("another CA named in Orvela.ini") << true;
    QTest::newRow("no extra CA: the system's store only") << false;
}

void TstNginx::certificateThatDoesNotCheckIsRefused()
{
    QFETCH(bool, outraCa);
    // A front of its own, whose log holds this test's requests only.
    NginxFront frente;
    QVERIFY2(frente.start(m_servico.port()), qPrintable(frente.error()));
    writeIni(outraCa ? m_nginx.otherCaFile() : QString(), &frente);
    try {
        GetIOrvelaData()->VerificaUser(QStringLiteral("alguem"));
        QFAIL("a certificate that does not check was accepted");
    } catch (const ServiceError &e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("O certificado do serviço localhost não foi aceite")),
                 qPrintable(e.text()));
    }
    // The right CA again: calls go through. One worker logs requests in the order they end,
    // so anything the refused call had sent would be in the log before this one.
    writeIni(frente.caFile(), &frente);
    QCOMPARE(GetIOrvelaData()->VerificaUser(QStringLiteral("alguem")), QString());
    QCOMPARE(trafficOf(1, &frente).requests, 1); // nothing was sent before
}

void TstNginx::cookieSentAfterLogInAndForgottenAtEndOfSession()
{
    // A scripted service behind a front of its own: what the service sees is what went
    // through nginx both ways.
    ServicoScriptado servico;
    servico.servidor.setKeepAlive(true);
    NginxFront frente;
    QVERIFY2(frente.start(servico.servidor.port()), qPrintable(frente.error()));
    writeIni(frente.caFile(), &frente);
    const QByteArray conta =
        "&lt;r&gt;&lt;utilizador&gt;501234567&lt;/utilizador&gt;&lt;password&gt;1&lt;/"
        "password&gt;&lt;flag&gt;1&lt;/flag&gt;&lt;nif&gt;501234567&lt;/nif&gt;&lt;/r&gt;";
    servico.servidor.reply(dataReply("login", conta, "Set-Cookie: orvela_sessao=f00d; HttpOnly; Path=/\r\n"));
    servico.servidor.reply(
        dataReply("LeTabela", "&lt;r&gt;&lt;designacao&gt;X&lt;/designacao&gt;&lt;/r&gt;"));
    servico.servidor.reply(dataReply("leConfiguracoes", ""));
    servico.servidor.setDefaultReply(dataReply("LeTabela", "")); // the entity's data, not loaded
    auto w = janelaComSessao(QStringLiteral("501234567"), QStringLiteral("segredo"));
    QVERIFY(w->cSessaoIniciada);
    const QList<RecordedRequest> pedidos = servico.servidor.requests();
    QVERIFY(pedidos.size() >= 3);
    QCOMPARE(pedidos[0].header("cookie"), QByteArray());
    QCOMPARE(pedidos[1].header("cookie"), QByteArray("orvela_sessao=f00d"));
    QCOMPARE(pedidos[2].header("cookie"), QByteArray("orvela_sessao=f00d"));

    // "Terminar sessão".
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    w->BInicioSessaoClick();
    QVERIFY(!w->cSessaoIniciada);
    servico.servidor.reply(dataReply("VerificaUser", ""));
    GetIOrvelaData()->VerificaUser(QStringLiteral("alguem"));
    QCOMPARE(servico.servidor.lastRequest().header("cookie"), QByteArray());
    QCOMPARE(servico.servidor.lastRequest().header("x-forwarded-proto"), QByteArray("https"));
}

QTEST_MAIN(TstNginx)
#include "tst_nginx.moc"
