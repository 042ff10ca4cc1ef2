// The service layer over HTTPS against a scripted server: the server's certificate verified
// before anything is sent, and the reasons a certificate is refused, in Portuguese.
#include "Endpoints.h"
#include "IOrvelaData1.h"
#include "MotivoCertificado.h"
#include "ScriptedSuite.h"

#include <QDir>
#include <QTest>
#include <openssl/x509_vfy.h>

// Each row runs the scripted server over TLS with a freshly made self-signed certificate.
class TstServiceHttps : public ScriptedSuite
{
    Q_OBJECT

private slots:
    void httpsVerifiesTheServer_data();
    void httpsVerifiesTheServer();
    void certificateReasonsInPortuguese_data();
    void certificateReasonsInPortuguese();
};

// certifiedHost is the name the certificate is issued for. trusted says whether the certificate is
// also given to the client as an extra CA, and works is the expected outcome. Trusted or not, a
// certificate for outro.exemplo.pt must be refused.
void TstServiceHttps::httpsVerifiesTheServer_data()
{
    QTest::addColumn<QByteArray>("certifiedHost");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("works");

    QTest::newRow("trusted certificate") << QByteArray("127.0.0.1") << true << true;
    QTest::newRow("unknown issuer") << QByteArray("127.0.0.1") << false << false;
    QTest::newRow("certificate for another host") << QByteArray("outro.exemplo.pt") << true << false;
}

void TstServiceHttps::httpsVerifiesTheServer()
{
    QFETCH(QByteArray, certifiedHost);
    QFETCH(bool, trusted);
    QFETCH(bool, works);

    QByteArray certificate, key;
    // The certificate is self-signed, so it serves as its own CA. Writing it to ca.pem and naming
    // that file as the extra CA is enough to make it trusted.
    ScriptedServer::selfSignedCertificate(certifiedHost, certificate, key);
    m_server->useTls(certificate, key);
    // Calls to the production endpoint now go to the TLS server's https address.
    pointProductionAt(m_server->baseUrl());
    QVERIFY(m_server->baseUrl().startsWith(QLatin1String("https://")));
    const QString ca = QDir(m_folder.path()).filePath(QStringLiteral("ca.pem"));
    writeFile(ca, certificate);
    // An empty path means no extra CA, which leaves the self-signed certificate with an unknown
    // issuer.
    setExtraCaFile(trusted ? ca : QString());
    m_server->reply(dataReply("LeTabela", stringResult("seguro")));
    // Success must coincide with works; failure must be a ServiceError while works is false.
    try {
        const QString value = GetIOrvelaData()->LeTabela("501234567", "Entidades", -1, 0);
        QVERIFY(works);
        QCOMPARE(value, QStringLiteral("seguro"));
        QCOMPARE(m_server->lastRequest().path, QByteArray("/Orvela.dll/soap/IOrvelaData"));
    } catch (const ServiceError &e) {
        QVERIFY2(!works, qPrintable(e.text()));
        QVERIFY(m_server->requests().isEmpty()); // nothing sent to an unverified peer
        // Said plainly, naming the service.
        QVERIFY2(e.text().contains(QStringLiteral("certificado")) &&
                     e.text().contains(QStringLiteral("127.0.0.1")),
                 qPrintable(e.text()));
    }
    // The extra CA is cleared at the end, so the setting does not carry into the next row.
    setExtraCaFile(QString());
}

// erro is an OpenSSL X509 verification code. Two different codes share the unknown-issuer text. A
// code without its own text falls back to a generic sentence carrying the number, here 25 for
// X509_V_ERR_PATH_LENGTH_EXCEEDED.
void TstServiceHttps::certificateReasonsInPortuguese_data()
{
    QTest::addColumn<int>("erro");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("self-signed") << int(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)
                                 << "emitido por uma entidade desconhecida";
    QTest::newRow("issuer not found")
        << int(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY) << "emitido por uma entidade desconhecida";
    QTest::newRow("expired") << int(X509_V_ERR_CERT_HAS_EXPIRED) << "o certificado expirou";
    QTest::newRow("not yet valid") << int(X509_V_ERR_CERT_NOT_YET_VALID)
                                   << "o certificado ainda não é válido";
    QTest::newRow("wrong name") << int(X509_V_ERR_HOSTNAME_MISMATCH) << "o certificado é de outro nome";
    QTest::newRow("anything else") << int(X509_V_ERR_PATH_LENGTH_EXCEEDED)
                                   << "o certificado não pôde ser verificado, código 25";
}

void TstServiceHttps::certificateReasonsInPortuguese()
{
    QFETCH(int, erro);
    QFETCH(QString, motivo);
    QCOMPARE(motivoCertificado(erro), motivo);
}

QTEST_GUILESS_MAIN(TstServiceHttps)
#include "tst_service_https.moc"
