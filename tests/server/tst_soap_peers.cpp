// The service over real SOAP against its peers: hostile messages, upload names and framings,
// slow and many connections, sessions across addresses, and stopping whatever peers do.
#include "SmtpTestServer.h"
#include "SoapFixture.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QProcess>
#include <QRegularExpression>
#include <atomic>
#include <sys/stat.h>
#include <thread>

// Inherits SoapFixture for the running service (m_service) and its request helpers. QtTest runs
// the slots in the order declared, so later slots meet the accounts and rows that earlier ones
// left behind.
class TstSoapPeers : public QObject, protected SoapFixture
{
    Q_OBJECT

private slots:
    // One service process serves every slot. The last slot restarts it, so cleanupTestCase still
    // has a running service to stop.
    void initTestCase() { startService(); }
    void cleanupTestCase() { stopService(); }

    void hostileMessages_data();
    void hostileMessages();
    void hostileUploadNames_data();
    void hostileUploadNames();
    void httpLeniencies_data();
    void httpLeniencies();
    void unterminatedMimeRefusedAtOnce();
    void slowClientsHoldNoWorker();
    void connectionsBoundedPerAddress();
    void sessionsAcrossAddresses_data();
    void sessionsAcrossAddresses();
    void sessionFollowsTheLogIn();
    // Declared last because it stops the service and starts it again; every other slot has already
    // used the first instance by then.
    void stopsWithinTwoSecondsWhateverPeersDo();
};

// Each row gives an operation, its parameter XML, an optional Header element and a word the
// refusal must contain. Almost every row carries the wipe statement inside Texto. If the service
// cut the text at the bad character and ran what was left, the rows set up beforehand would be
// deleted, and hostileMessages would see them gone.
void TstSoapPeers::hostileMessages_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("refusal");
    // The account that hostileMessages registers and fills before each row.
    const QByteArray nif = "507000001";
    // What a shortened text would leave: a statement that wipes the rows sent before.
    const QByteArray wipe = QString(deleteFrom("EntidadesCAE_Tmp", nif)).toHtmlEscaped().toUtf8();
    // The wipe statement followed by the hostile tail. An empty tail leaves a well-formed
    // statement, which the Header row uses so that only its Header is hostile.
    auto texto = [&](const QByteArray &tail) { return "<Texto>" + wipe + tail + "</Texto>"; };
    // Builds 20,000 space-separated copies of the pattern with each % replaced by the index. For
    // "a%=\"1\"" the first two are a0="1" a1="1", so every name is distinct and no
    // duplicate-attribute error can be what refuses the message.
    auto attributes = [](const char *pattern) {
        QByteArray a;
        for (int i = 0; i < 20000; ++i)
            a += ' ' + QByteArray(pattern).replace("%", QByteArray::number(i));
        return a;
    };
    // deep opens 100,000 nested a elements and shallow closes them all, so the nesting is well
    // formed and only its depth is at fault.
    const QByteArray deep = QByteArray("<a>").repeated(100000), shallow = QByteArray("</a>").repeated(100000);
    // The words that the refusal text must contain: one for bad characters, one for too many
    // attributes and one for too many levels.
    const QString character = "carácter", attrs = "atributos", levels = "níveis";
    // The explicit length of 9 keeps the NUL and the text after it; built from a char pointer
    // alone, the array would stop at the NUL.
    QTest::newRow("raw NUL") << QByteArray("InserirTabela") << texto(QByteArray("\0 and 1=1", 9))
                             << QByteArray() << character;
    // XML 1.0 allows no character reference to NUL, whether written in decimal or in hexadecimal.
    QTest::newRow("NUL reference") << QByteArray("InserirTabela") << texto("&#0; and 1=1") << QByteArray()
                                   << character;
    QTest::newRow("hexadecimal NUL reference")
        << QByteArray("InserirTabela") << texto("&#x0000;") << QByteArray() << character;
    // A reference to a surrogate code point names no XML character.
    QTest::newRow("lone surrogate") << QByteArray("InserirTabela") << texto("&#xD800;") << QByteArray()
                                    << character;
    QTest::newRow("encoded lone surrogate")
        << QByteArray("InserirTabela") << texto("\xED\xB0\x80") << QByteArray() << character;
    QTest::newRow("escape character")
        << QByteArray("InserirTabela") << texto("&#x1B;") << QByteArray() << character;
    // The NIF rows use InicioSubmissao, so the character check is shown to cover parameters other
    // than Texto.
    QTest::newRow("NUL in a NIF") << QByteArray("InicioSubmissao")
                                  << "<NIF>" + nif + "&#0;x</NIF><Versao>2.0.0.2</Versao>" << QByteArray()
                                  << character;
    QTest::newRow("raw NUL in a NIF")
        << QByteArray("InicioSubmissao")
        << "<NIF>" + nif + QByteArray("\0x", 2) + "</NIF><Versao>2.0.0.2</Versao>" << QByteArray()
        << character;
    // Both attribute rows expect the "atributos" refusal, whether the attributes are plain or
    // namespace declarations.
    QTest::newRow("20,000 attributes")
        << QByteArray("InserirTabela") << "<Texto" + attributes("a%=\"1\"") + ">" + wipe + "</Texto>"
        << QByteArray() << attrs;
    QTest::newRow("20,000 namespace declarations")
        << QByteArray("InserirTabela") << "<Texto" + attributes("xmlns:n%='urn:%'") + ">" + wipe + "</Texto>"
        << QByteArray() << attrs;
    QTest::newRow("100,000 levels in a string parameter")
        << QByteArray("InserirTabela") << "<Texto>" + deep + wipe + shallow + "</Texto>" << QByteArray()
        << levels;
    // Depth placed in the SOAP Header, ahead of the Body, with a harmless Texto.
    QTest::newRow("100,000 levels in the Header") << QByteArray("InserirTabela") << texto({})
                                                  << "<e:Header>" + deep + shallow + "</e:Header>" << levels;
}

// Makes sure the entity exists, sends a known row set (CAE 90001 in row 1), then posts the hostile
// envelope. The reply must be an actual non-200 HTTP answer naming the refusal. Afterwards it
// submits and reads the CAE row back to prove nothing from the message ran.
void TstSoapPeers::hostileMessages()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, header);
    QFETCH(QString, refusal);
    const QString nif = "507000001";
    const SoapClient c = client();
    // Registers the account as type E only when VerificaUser finds nothing, so every data row
    // after the first reuses it.
    if (GetIOrvelaData()->VerificaUser(nif).isEmpty()) QVERIFY(!registerAndActivate(nif, "E").isEmpty());
    // Clears the entity row of an earlier data row, then inserts the entity and CAE row 1 with
    // code 90001. This row is the one read back at the end.
    openAndSend(nif, {deleteFrom("Entidades_Tmp", nif), entityE(nif), cae(nif, 1, "90001")});

    QByteArray body = envelope12(operation, params);
    // The Header, when given, goes just before the Body element, where SOAP envelopes carry it.
    if (!header.isEmpty()) body.replace("<e:Body>", header + "<e:Body>");
    // r.first holds the part checked for the status code and r.second the body that replyText
    // reads.
    const auto r = exchange(m_service.port(), httpPost(kDataPath, kSoap12, body));
    // An empty head would mean the connection closed with no answer; this also fails, so the
    // refusal must be an actual HTTP response.
    QVERIFY2(!r.first.isEmpty() && !r.first.contains("200"), r.first);
    QVERIFY2(replyText(r.second).contains(refusal), qPrintable(replyText(r.second)));
    // Nothing of it ran: the rows sent before are all there once submitted.
    QCOMPARE(GetIOrvelaData()->Submeter(nif, nif).left(9), nif);
    // Row 1 of the submitted EntidadesCAE still holds 90001; had the wipe run, the row would be
    // gone.
    QCOMPARE(fields(c.LeTabela(nif, "EntidadesCAE", 1, 0))["cae"], QString("90001"));
}

// Only the plain name is stored. Every other row puts a bad character in the file name, the NIF or
// the code and expects a "carácter" refusal.
void TstSoapPeers::hostileUploadNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("nif");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("stored");
    const QByteArray nif = "507000002", code = "T003";
    QTest::newRow("plain name") << QByteArray("Estatutos0.pdf") << nif << code << true;
    // Length 19 is the 14 characters of the name, the NUL and ".exe", all kept.
    QTest::newRow("raw NUL") << QByteArray("Estatutos1.pdf\0.exe", 19) << nif << code << false;
    QTest::newRow("NUL reference") << QByteArray("Estatutos2.pdf&#0;.exe") << nif << code << false;
    QTest::newRow("lone surrogate") << QByteArray("Estatutos3&#xDC00;.pdf") << nif << code << false;
    // The last two rows pair a good name with a bad NIF or a bad Tipo, so each parameter is
    // checked on its own.
    QTest::newRow("NUL in the NIF") << QByteArray("Estatutos4.pdf") << nif + "&#0;x" << code << false;
    QTest::newRow("NUL in the code") << QByteArray("Estatutos5.pdf") << nif << code + QByteArray("\0x", 2)
                                     << false;
}

// Creates the type S entity once, then compares the number of files under its folder before and
// after the upload.
void TstSoapPeers::hostileUploadNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, nif);
    QFETCH(QByteArray, code);
    QFETCH(bool, stored);
    const QString entity = "507000002";
    if (GetIOrvelaData()->VerificaUser(entity).isEmpty()) {
        QVERIFY(!registerAndActivate(entity, "S").isEmpty());
        openAndSend(entity, {entityS(entity)});
    }
    // Counts every regular file, hidden ones included, in all subfolders of the entity's folder.
    auto files = [&] {
        int n = 0;
        QDirIterator it(m_service.dataDir() + "/files/" + entity, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        for (; it.hasNext(); it.next())
            ++n;
        return n;
    };
    const int before = files();
    // The third argument of uploadRequest is the file's content.
    const auto r = exchange(m_service.port(), uploadRequest("UploadFile",
                                                            "<afilename>" + name + "</afilename><NIF>" + nif +
                                                                "</NIF><Tipo>" + code + "</Tipo>",
                                                            "documento"));
    // Status 200 exactly when the row expects the file to be stored.
    QCOMPARE(r.first.contains("200"), stored);
    if (stored)
        QCOMPARE(replyText(r.second), QString("true"));
    else
        QVERIFY2(replyText(r.second).contains("carácter"), qPrintable(replyText(r.second)));
    // A refused upload leaves no file behind, not even a hidden one; a stored upload adds exactly
    // one.
    QCOMPARE(files(), before + (stored ? 1 : 0));
}

// Rows give the framing headers, whether the body itself is sent chunked, and the expected status.
// n is the byte length of the unchunked body.
void TstSoapPeers::httpLeniencies_data()
{
    QTest::addColumn<QByteArray>("lengthHeaders");
    QTest::addColumn<bool>("chunkedBody");
    QTest::addColumn<QByteArray>("status");
    const QByteArray n = QByteArray::number(envelope12("VerificaUser", "<Utilizador>x</Utilizador>").size());
    // Only a single Content-Length or chunked encoding alone is accepted. Any repeat or mix is
    // 400, even two lengths that agree.
    QTest::newRow("one length") << "Content-Length: " + n + "\r\n" << false << QByteArray("200");
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n") << true << QByteArray("200");
    QTest::newRow("two equal lengths") << "Content-Length: " + n + "\r\nContent-Length: " + n + "\r\n"
                                       << false << QByteArray("400");
    QTest::newRow("two lengths") << "Content-Length: " + n + "\r\nContent-Length: 5\r\n"
                                 << false << QByteArray("400");
    QTest::newRow("negative length") << QByteArray("Content-Length: -1\r\n") << false << QByteArray("400");
    // Both headers appear in either order, once with a chunked body and once with a plain one, so
    // 400 is expected whichever framing the body would fit.
    QTest::newRow("chunked and length") << "Transfer-Encoding: chunked\r\nContent-Length: " + n + "\r\n"
                                        << true << QByteArray("400");
    QTest::newRow("length and chunked") << "Content-Length: " + n + "\r\nTransfer-Encoding: chunked\r\n"
                                        << false << QByteArray("400");
}

void TstSoapPeers::httpLeniencies()
{
    QFETCH(QByteArray, lengthHeaders);
    QFETCH(bool, chunkedBody);
    QFETCH(QByteArray, status);
    QByteArray body = envelope12("VerificaUser", "<Utilizador>x</Utilizador>");
    if (chunkedBody) {
        // Splits the body into two chunks, each preceded by its size in hex, then ends with the
        // zero chunk and an empty trailer. For a 301-byte body, half is 150, giving a chunk of
        // size 96 (150 bytes) and one of size 97 (151 bytes).
        const qsizetype half = body.size() / 2;
        body = QByteArray::number(half, 16) + "\r\n" + body.left(half) + "\r\n" +
               QByteArray::number(body.size() - half, 16) + "\r\n" + body.mid(half) + "\r\n0\r\n\r\n";
    }
    const auto r = exchange(m_service.port(), httpPost(kDataPath, kSoap12, body, lengthHeaders));
    // Spaces around the code match it as a field of the status line, such as " 400 " in "HTTP/1.1
    // 400 Bad Request".
    QVERIFY2(r.first.contains(" " + status + " "), r.first);
}

void TstSoapPeers::unterminatedMimeRefusedAtOnce()
{
    // The whole body is there, by its length, but the closing boundary never comes: the
    // answer must not wait for more (the exchange gives up after five seconds).
    const auto r = exchange(
        m_service.port(),
        uploadRequest("UploadFile", "<afilename>a0.pdf</afilename><NIF>507000002</NIF><Tipo>T001</Tipo>",
                      "documento", false));
    QVERIFY2(!r.first.isEmpty() && !r.first.contains("200"), r.first);
    // The refusal must name MIME, so it is the unfinished multipart that was refused and not
    // something else.
    QVERIFY2(replyText(r.second).contains("MIME"), qPrintable(replyText(r.second)));
}

void TstSoapPeers::slowClientsHoldNoWorker()
{
    // Six times as many slow peers as workers: silent ones, and ones whose body trickles.
    auto idle = openConnections(24, "127.0.0.3");
    // Each trickling peer announces a 100,000-byte body but sends only "<".
    auto trickling = openConnections(24, "127.0.0.4",
                                     "POST " + kDataPath + " HTTP/1.1\r\nContent-Length: 100000\r\n\r\n<");
    // Every slow connection must be open before the normal requests go out.
    QCOMPARE(int(idle.size()), 24);
    QCOMPARE(int(trickling.size()), 24);
    const QByteArray request =
        httpPost(kDataPath, kSoap12, envelope12("VerificaUser", "<Utilizador>x</Utilizador>"));
    for (int i = 0; i < 8; ++i) {
        const auto r = exchange(m_service.port(), request, "127.0.0.1", 3000);
        QVERIFY2(r.first.contains("200"), r.first);
        for (auto &s : trickling) {
            s->write("a");
            s->flush();
        }
    }
    // The service closes them itself: the head must come within seconds and the body at a
    // minimum rate.
    for (auto *list : {&idle, &trickling})
        for (auto &s : *list)
            QVERIFY(s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(20000));
}

void TstSoapPeers::connectionsBoundedPerAddress()
{
    // 70 connections from one address, where the service is expected to keep 64 and close the
    // other 6.
    constexpr int kPerAddress = 64, kTried = 70;
    auto many = openConnections(kTried, "127.0.0.5");
    QCOMPARE(int(many.size()), kTried);
    // waitForDisconnected(1) gives each socket 1 ms to take in a close that is already pending; a
    // socket counts once if it is closed either way.
    auto closedCount = [&] {
        int n = 0;
        for (auto &s : many)
            n += s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(1) ? 1 : 0;
        return n;
    };
    QElapsedTimer timer;
    timer.start();
    // Polls every 50 ms for up to 20 s until the 6 extra connections are closed.
    while (closedCount() < kTried - kPerAddress && timer.elapsed() < 20000)
        QTest::qWait(50);
    // Exactly 6: more would mean connections within the limit were closed too.
    QCOMPARE(closedCount(), kTried - kPerAddress);
    const QByteArray request =
        httpPost(kDataPath, kSoap12, envelope12("VerificaUser", "<Utilizador>x</Utilizador>"));
    // While the 64 are held, a further request from the same address gets no answer at all, yet
    // another address is served.
    QVERIFY(exchange(m_service.port(), request, "127.0.0.5").first.isEmpty());
    QVERIFY(exchange(m_service.port(), request, "127.0.0.1").first.contains("200"));
    // Closed connections give their places back.
    many.clear();
    // Keeps the last reply so a failure shows what the service answered.
    QPair<QByteArray, QByteArray> r;
    timer.restart();
    while (!(r = exchange(m_service.port(), request, "127.0.0.5")).first.contains("200") &&
           timer.elapsed() < 20000)
        QTest::qWait(50);
    QVERIFY2(r.first.contains("200"), r.first);
}

// One request per operation that reads or writes an entity's data: data operations, both uploads
// and the file download. Sent from an address with no log-in, each must be refused with "sessão
// iniciada".
void TstSoapPeers::sessionsAcrossAddresses_data()
{
    QTest::addColumn<QByteArray>("request");
    const QByteArray n = "508000001";
    auto data = [](const QByteArray &op, const QByteArray &params) {
        return httpPost(kDataPath, kSoap12, envelope12(op, params));
    };
    const QByteArray file = "<afilename>a0.pdf</afilename><NIF>" + n + "</NIF><Tipo>T001</Tipo>";
    QTest::newRow("InicioSubmissao") << data("InicioSubmissao", "<NIF>" + n + "</NIF><Versao>9.9</Versao>");
    QTest::newRow("InicioCopia") << data("InicioCopia", "<NIF>" + n + "</NIF><Versao>9.9</Versao>");
    // An entity N row for the same NIF built with "Intruso"; afterwards the victim's designation
    // must still be "Vítima".
    QTest::newRow("InserirTabela") << data(
        "InserirTabela", "<Texto>" + QString(entityN(n, "Intruso")).toHtmlEscaped().toUtf8() + "</Texto>");
    QTest::newRow("Submeter") << data("Submeter", "<Utilizador>anonymous</Utilizador><NIF>" + n + "</NIF>");
    QTest::newRow("Alteralogin") << data(
        "Alteralogin",
        "<Utilizador>" + n + "</Utilizador><password>1</password><NovaPassord>2</NovaPassord>");
    QTest::newRow("LeTabela row") << data(
        "LeTabela", "<NIF>" + n + "</NIF><Tabela>Entidades</Tabela><id>-1</id><Copia>1</Copia>");
    QTest::newRow("LeTabela submission")
        << data("LeTabela", "<NIF>" + n + "</NIF><Tabela>Submissao</Tabela><id>-1</id><Copia>0</Copia>");
    QTest::newRow("LeTabela copies") << data(
        "LeTabela", "<NIF>" + n + "</NIF><Tabela>Copias</Tabela><id>1</id><Copia>0</Copia>");
    QTest::newRow("LeDocumentos") << data("LeDocumentos",
                                          "<NIF>" + n + "</NIF><id>T001</id><Contador>0</Contador>");
    QTest::newRow("LeDocumentosCopia") << data(
        "LeDocumentosCopia", "<NIF>" + n + "</NIF><id>T001</id><Contador>0</Contador><Copia>1</Copia>");
    // The empty NIF asks for the entity list, which no entity session opens either.
    QTest::newRow("LeEntidadeSeq") << data("LeEntidadeSeq", "<NIF></NIF>");
    QTest::newRow("UploadFile") << uploadRequest("UploadFile", file, "x");
    QTest::newRow("UploadFileCopia") << uploadRequest("UploadFileCopia", file + "<Copia>1</Copia>", "x");
    // The download goes to the file endpoint as a SOAP 1.1 envelope (text/xml and the
    // schemas.xmlsoap.org namespace), not through envelope12.
    QTest::newRow("DownloadFile") << httpPost(
        kFilePath, "text/xml; charset=utf-8",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<fs:DownloadFile xmlns:fs=\"urn:OrvelaIntf-IOrvela\">" +
            file + "</fs:DownloadFile></s:Body></s:Envelope>");
}

void TstSoapPeers::sessionsAcrossAddresses()
{
    QFETCH(QByteArray, request);
    // An empty NIF means the victim could not be set up.
    const QString nif = victim();
    QVERIFY(!nif.isEmpty());
    // From an address where nobody logged in.
    const auto r = exchange(m_service.port(), request, "127.0.0.2");
    QVERIFY2(replyText(r.second).contains("sessão iniciada"),
             qPrintable(r.first + ' ' + replyText(r.second)));
    // The victim's application is as it was.
    const SoapClient c = client();
    // Whatever operation was tried, the entity's designation and the submission's user are as they
    // were.
    QCOMPARE(fields(c.LeTabela(nif, "Entidades", -1, 0))["designacao"], QString("Vítima"));
    QCOMPARE(fields(c.LeTabela(nif, "Submissao", -1, 0))["utilizador"], nif);
}

// All calls go from 127.0.0.2. Before the victim logs in there, only registration and the
// configuration are visible; after that, the victim's own rows open, but neither another entity
// nor the list does.
void TstSoapPeers::sessionFollowsTheLogIn()
{
    const QString nif = victim();
    QVERIFY(!nif.isEmpty());
    const QByteArray n = nif.toUtf8();
    auto call = [&](const QByteArray &op, const QByteArray &params) {
        return replyText(
            exchange(m_service.port(), httpPost(kDataPath, kSoap12, envelope12(op, params)), "127.0.0.2")
                .second);
    };
    const QByteArray entity = "<NIF>" + n + "</NIF><Tabela>entidades</Tabela><id>-1</id><Copia>0</Copia>";
    // Before a log-in: whether the NIF is registered, and nothing more.
    QCOMPARE(fields(call("LeTabela", entity)), (QMap<QString, QString>{{"nif", nif}}));
    // An unregistered NIF yields an empty reply, so the two replies differ only in whether the NIF
    // exists.
    QCOMPARE(call("LeTabela", "<NIF>508999999</NIF><Tabela>entidades</Tabela><id>-1</id><Copia>0</Copia>"),
             QString());
    // The configuration that every start reads stays open.
    QVERIFY(fields(call("leConfiguracoes", {})).contains("ultima_versao"));
    // After one, from that address.
    QCOMPARE(fields(call("login", "<Utilizador>" + n + "</Utilizador><password>" + m_victimPassword.toUtf8() +
                                      "</password>"))["flag"],
             QString("1"));
    QCOMPARE(fields(call("LeTabela", entity))["designacao"], QString("Vítima"));
    QCOMPARE(fields(call("LeTabela",
                         "<NIF>" + n +
                             "</NIF><Tabela>Submissao</Tabela><id>-1</id><Copia>0</Copia>"))["utilizador"],
             nif);
    // An entity's log-in opens neither another entity nor the list.
    QVERIFY(call("LeTabela", "<NIF>507000001</NIF><Tabela>EntidadesCAE</Tabela><id>1</id><Copia>0</Copia>")
                .contains("sessão iniciada"));
    QVERIFY(call("LeEntidadeSeq", "<NIF></NIF>").contains("sessão iniciada"));
}

// Holds 32 connections in three states: 20 silent, 10 trickling toward a 5,000,000-byte body, and
// 2 halfway through a 4 MiB upload. Stopping must still return 0 in under 2000 ms.
void TstSoapPeers::stopsWithinTwoSecondsWhateverPeersDo()
{
    auto idle = openConnections(20, "127.0.0.6");
    auto trickling = openConnections(10, "127.0.0.7",
                                     "POST " + kDataPath + " HTTP/1.1\r\nContent-Length: 5000000\r\n\r\n<");
    const QByteArray upload =
        uploadRequest("UploadFile", "<afilename>a.pdf</afilename><NIF>1</NIF><Tipo>T001</Tipo>",
                      QByteArray(4 * 1024 * 1024, 'x'));
    // The first half of the whole upload request, so each of these peers is stopped roughly 2 MiB
    // into the body.
    auto halfway = openConnections(2, "127.0.0.8", upload.left(upload.size() / 2));
    QCOMPARE(int(idle.size() + trickling.size() + halfway.size()), 32);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(m_service.stop(), 0);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // Back for whatever runs after.
    QVERIFY2(m_service.start({"--smtp-allow-plain"}), qPrintable(m_service.log()));
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstSoapPeers)
#include "tst_soap_peers.moc"
