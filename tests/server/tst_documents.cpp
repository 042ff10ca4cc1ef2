// Documents through the service byte for byte: what the client uploads is what it downloads
// back after the submission, whatever the bytes and the size (around the engine's 2 KiB
// slices, text shaped like a MIME boundary or a part's head, several MiB, one after another in
// reused buffers), each one whole.
#include "ClientStatements.h"
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "OpenSubmission.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "ServiceFixture.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class TstDocuments : public QObject
{
    Q_OBJECT

private slots:
    void uploadedIsDownloaded();

private:
    ServiceFixture m_service;
    QTemporaryDir m_programFolder;
};

namespace {

QByteArray randomBytes(qsizetype n, quint32 seed = 7)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char &c : b)
        c = char(gen.bounded(256));
    return b;
}

QByteArray allByteValues()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

} // namespace

void TstDocuments::uploadedIsDownloaded()
{
    using namespace client_statements;
    QVERIFY(orvela::server::initCrypto());
    QVERIFY2(m_service.start(), qPrintable(m_service.log()));
    setProgramFolder(m_programFolder.path());
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));

    const QList<QPair<QString, QByteArray>> documents = {
        {"um-byte.pdf", "x"},
        {"todos-os-bytes.pdf", allByteValues().repeated(9)},
        {"2047.pdf", randomBytes(2047)},
        {"2048.pdf", randomBytes(2048)},
        {"2049.pdf", randomBytes(2049)},
        {"fronteira.pdf", "\r\n--==" + QByteArray(44, 'A') + "==\r\nContent-ID: <documento>\r\n\r\n--\r\n"},
        {"cr-no-fim.pdf", randomBytes(4095) + '\r'},
        {"5-mib.pdf", randomBytes(5 * 1024 * 1024 + 3)},
        // Read into the buffer of an earlier request, larger than they need.
        {"1-mib.pdf", randomBytes(1024 * 1024, 8)},
        {"300-kib.pdf", randomBytes(300 * 1024, 9)},
        {"200-kib.pdf", randomBytes(200 * 1024, 10)},
    };
    const QString nif = "522000001";
    QCOMPARE(openSubmission(m_service, nif), QString());
    int position = 0;
    for (const auto &[name, bytes] : documents) {
        SoapAttachment a;
        a.setData(bytes);
        QVERIFY2(GetIOrvela()->UploadFile(name, nif, "T001", a), qPrintable(name));
        QCOMPARE(GetIOrvelaData()->InserirTabela(document(nif, "T001", position++, name)), QString());
    }
    QCOMPARE(GetIOrvelaData()->Submeter(nif, nif).left(9), nif);
    for (const auto &[name, bytes] : documents) {
        const QByteArray back = GetIOrvela()->DownloadFile(name, nif, "T001").data();
        QVERIFY2(back == bytes,
                 qPrintable(QString("%1: %2 bytes back of %3").arg(name).arg(back.size()).arg(bytes.size())));
    }
}

QTEST_GUILESS_MAIN(TstDocuments)
#include "tst_documents.moc"
