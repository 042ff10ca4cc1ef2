// What the suites of the service over real SOAP share: the service started as its own
// process once per suite, the client pointed at it, staff accounts, raw requests and peers.
#pragma once

#include "ClientStatements.h"
#include "Endpoints.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "ServiceFixture.h"
#include "SessionCookie.h"
#include "SoapClient.h"
#include "WireClient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

using namespace client_statements;
using orvela::server::encodePassword;
using wire::envelope12;
using wire::kDataPath;
using wire::kFilePath;
using wire::kSoap12;

inline QByteArray allBytes(int repeat)
{
    QByteArray b;
    for (int r = 0; r < repeat; ++r)
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
    return b;
}

// One HTTP exchange on a fresh connection; returns the status line and body.
inline QPair<QByteArray, QByteArray> rawPost(int port, const QByteArray &path, const QByteArray &contentType,
                                             const QByteArray &body)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", quint16(port));
    if (!s.waitForConnected(5000)) return {};
    s.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
            "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
    s.write(body);
    while (s.bytesToWrite() > 0 && s.waitForBytesWritten(10000)) {
    }
    QByteArray reply;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(10000))
        reply += s.readAll();
    if (s.isOpen()) reply += s.readAll();
    const int eol = reply.indexOf("\r\n");
    const int sep = reply.indexOf("\r\n\r\n");
    return {reply.left(eol), sep >= 0 ? reply.mid(sep + 4) : QByteArray()};
}

// One request sent whole from a chosen loopback address; the status line and the body of the
// reply, or an empty status when none came within `waitMs` (no request here should take long).
inline QPair<QByteArray, QByteArray> exchange(int port, const QByteArray &request,
                                              const QString &from = "127.0.0.1", int waitMs = 5000)
{
    QTcpSocket s;
    if (!s.bind(QHostAddress(from))) return {};
    s.connectToHost("127.0.0.1", quint16(port));
    if (!s.waitForConnected(5000)) return {};
    s.write(request);
    while (s.bytesToWrite() > 0 && s.waitForBytesWritten(waitMs)) {
    }
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (s.state() == QAbstractSocket::ConnectedState && timer.elapsed() < waitMs &&
           s.waitForReadyRead(int(waitMs - timer.elapsed())))
        reply += s.readAll();
    reply += s.readAll();
    const int eol = reply.indexOf("\r\n");
    const int sep = reply.indexOf("\r\n\r\n");
    return {reply.left(eol), sep >= 0 ? reply.mid(sep + 4) : QByteArray()};
}

inline QByteArray httpPost(const QByteArray &path, const QByteArray &contentType, const QByteArray &body,
                           const QByteArray &lengthHeaders = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType + "\r\n" +
           (lengthHeaders.isNull() ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                                   : lengthHeaders) +
           "Connection: close\r\n\r\n" + body;
}

// A file-service request with its document as a MIME attachment, as the client sends it.
inline QByteArray uploadRequest(const QByteArray &operation, const QByteArray &params,
                                const QByteArray &content, bool closed = true)
{
    const QByteArray envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
                                "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><fs:" +
                                operation + " xmlns:fs=\"urn:OrvelaIntf-IOrvela\">" + params +
                                "<afile href=\"cid:doc\"/></fs:" + operation + "></s:Body></s:Envelope>";
    const QByteArray body =
        "--fronteira\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-ID: <root>\r\n\r\n" + envelope +
        "\r\n--fronteira\r\nContent-Type: application/octet-stream\r\n"
        "Content-ID: <doc>\r\n\r\n" +
        content + (closed ? "\r\n--fronteira--\r\n" : "");
    return "POST /Orvela.dll/soap/IOrvela HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/related; "
           "type=\"text/xml\"; start=\"<root>\"; boundary=\"fronteira\"\r\nSOAPAction: "
           "\"urn:OrvelaIntf-IOrvela#" +
           operation + "\"\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

class SoapFixture
{
protected:
    // For initTestCase() and cleanupTestCase().
    void startService()
    {
        QVERIFY(orvela::server::initCrypto());
        // These cases are a peer that ignores cookies: sessions go by address, and the accounts
        // logged in from it add up.
        setSessionCookiesEnabled(false);
        // The test SMTP server offers no STARTTLS.
        QVERIFY2(m_service.start({"--smtp-allow-plain"}), qPrintable(m_service.log()));
        QVERIFY(m_programFolder.isValid());
        setProgramFolder(m_programFolder.path());
        QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
        QVERIFY(m_service.addUser("balcao", "senha-balcao", 2));
        QVERIFY(m_service.addUser("chefe", "senha-chefe", 3));
    }

    void stopService() { QCOMPARE(m_service.stop(), 0); }

    SoapClient client() const { return SoapClient(); }
    // Registers, changes the temporary password and returns the new encoded one.
    QString registerAndActivate(const QString &nif, const QString &tipo)
    {
        const SoapClient c = client();
        const QString r = GetIOrvelaData()->InserirEntidadeNova(nif, "Entidade " + nif, "geral@exemplo.pt",
                                                                "912345678", tipo, tipo == "E" ? "A" : "");
        if (!r.isEmpty()) return {};
        const QString temp = m_service.lastTemporaryPassword();
        const auto l = fields(c.login(nif, encodePassword(temp)));
        if (l["flag"] != "0") return {};
        const QString fresh = encodePassword("nova-" + nif);
        GetIOrvelaData()->Alteralogin(l["utilizador"], l["password"], fresh);
        return fresh;
    }

    void openAndSend(const QString &nif, const QStringList &statements)
    {
        const SoapClient c = client();
        QCOMPARE(GetIOrvelaData()->InicioSubmissao(nif, "2.0.0.2"), QString());
        for (const QString &st : statements)
            QCOMPARE(c.InserirTabela(st), QString());
    }

    // A back-office log-in from the tests' address: the entity list needs one.
    void staffLogin() const
    {
        QCOMPARE(fields(client().login("balcao", encodePassword("senha-balcao")))["flag"], QString("2"));
    }

    // Connections from `from` that stay open for the test's duration.
    std::vector<std::unique_ptr<QTcpSocket>> openConnections(int count, const QString &from,
                                                             const QByteArray &send = {}) const
    {
        std::vector<std::unique_ptr<QTcpSocket>> list;
        for (int i = 0; i < count; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->bind(QHostAddress(from));
            s->connectToHost("127.0.0.1", quint16(m_service.port()));
            if (!s->waitForConnected(5000)) break;
            if (!send.isEmpty()) {
                s->write(send);
                s->waitForBytesWritten(5000);
            }
            list.push_back(std::move(s));
        }
        return list;
    }

    // The victim of the sessions tests: registered, logged in from 127.0.0.1, submitted once.
    QString victim()
    {
        const QString nif = "508000001";
        if (m_victimPassword.isEmpty()) {
            m_victimPassword = registerAndActivate(nif, "N");
            openAndSend(nif, {entityN(nif, "Vítima")});
            GetIOrvelaData()->Submeter(nif, nif);
        }
        return m_victimPassword.isEmpty() ? QString() : nif;
    }

    ServiceFixture m_service;
    QString m_victimPassword;
    QTemporaryDir m_programFolder;
};
