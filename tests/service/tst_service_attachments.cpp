// Attachments through the service layer, against a scripted HTTP server: files up as MIME
// parts, byte for byte and large; one attachment object over several uploads; files down.
#include "IOrvela1.h"
#include "ScriptedSuite.h"

#include <QDir>
#include <QTest>

// Each test queues its replies on m_server before making the call and then inspects what m_server
// recorded; files to upload or download live in m_folder.
class TstServiceAttachments : public ScriptedSuite
{
    Q_OBJECT

private slots:
    void attachmentsUp_data();
    void attachmentsUp();
    void attachmentObjectReusedAcrossUploads();
    void attachmentsDown_data();
    void attachmentsDown();
};

// The copy flag picks UploadFileCopia over UploadFile. The rows cover every byte value, a
// zero-length file, and 12 * 1024 * 1024 = 12,582,912 random bytes through the copy variant.
void TstServiceAttachments::attachmentsUp_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("all byte values") << false << allByteValues();
    QTest::newRow("empty file") << false << QByteArray();
    QTest::newRow("12 MiB, copy") << true << randomBytes(12 * 1024 * 1024);
}

void TstServiceAttachments::attachmentsUp()
{
    QFETCH(bool, copy);
    QFETCH(QByteArray, content);

    // The attachment reads from a file on disk, so the content is written there before
    // SetSourceFile points at it.
    const QString local = QDir(m_folder.path()).filePath(QStringLiteral("documento.bin"));
    writeFile(local, content);
    // Queued before the call: the scripted server answers the next request with this boolean true,
    // which is what makes stored true.
    m_server->reply(
        fileReply(copy ? "UploadFileCopia" : "UploadFile", "<return xsi:type=\"xsd:boolean\">true</return>"));
    SoapAttachment afile;
    afile.SetSourceFile(local);
    // UploadFileCopia takes one more argument, Copia, passed as 1; the other four arguments match
    // UploadFile.
    const bool stored = copy ? GetIOrvela()->UploadFileCopia("Doc_1.bin", "501234567", "T004", 1, afile)
                             : GetIOrvela()->UploadFile("Doc_1.bin", "501234567", "T004", afile);
    QVERIFY(stored);

    const RecordedRequest request = m_server->lastRequest();
    // The SOAPAction value keeps its double quotes, for example
    // "urn:OrvelaIntf-IOrvela#UploadFile" including the quote marks.
    QCOMPARE(request.header("soapaction"),
             QByteArray("\"urn:OrvelaIntf-IOrvela#") + (copy ? "UploadFileCopia" : "UploadFile") + "\"");
    const QByteArray contentType = request.header("content-type");
    QVERIFY2(contentType.startsWith("multipart/related"), contentType);
    QVERIFY2(contentType.contains("type=\"text/xml\""), contentType);
    // Exactly two MIME parts are expected: the SOAP envelope first, then the file.
    const QList<MimePart> parts = splitMultipart(contentType, request.body);
    QCOMPARE(parts.size(), 2);
    const Rpc rpc = parseRpc(parts[0].content);
    QCOMPARE(rpc.envelopeNs, Soap11Env);
    QCOMPARE(rpc.operation.local, QString::fromLatin1(copy ? "UploadFileCopia" : "UploadFile"));
    // The file parameter is the last one carrying an href, and that href must be a cid: reference
    // to another MIME part.
    const QString href = rpc.hrefs.last();
    QVERIFY2(href.startsWith(QLatin1String("cid:")), qPrintable(href));
    // Each recorded parameter has the form name:type:value, so the text before the first colon is
    // the parameter name.
    QCOMPARE(rpc.params.last().section(QLatin1Char(':'), 0, 0), QStringLiteral("afile"));
    QStringList names;
    for (const QString &p : rpc.params)
        names << p.section(QLatin1Char(':'), 0, 0);
    // Order matters: the copy variant places Copia between Tipo and afile.
    QCOMPARE(names, copy ? QStringList({"afilename", "NIF", "Tipo", "Copia", "afile"})
                         : QStringList({"afilename", "NIF", "Tipo", "afile"}));
    // The second part's Content-ID is the href without its four-character cid: prefix, wrapped in
    // angle brackets; cid:x must match <x>.
    QCOMPARE(parts[1].headers.value("content-id"), "<" + href.mid(4).toLatin1() + ">");
    QVERIFY(parts[1].content == content); // QCOMPARE would print 12 MiB
}

// One SoapAttachment serves three calls; each request must carry the file set just before it, not
// the first one.
void TstServiceAttachments::attachmentObjectReusedAcrossUploads()
{
    const QString first = QDir(m_folder.path()).filePath(QStringLiteral("a.bin"));
    const QString second = QDir(m_folder.path()).filePath(QStringLiteral("b.bin"));
    writeFile(first, "primeiro");
    writeFile(second, allByteValues());
    m_server->reply(fileReply("UploadFile", "<return xsi:type=\"xsd:boolean\">true</return>"));
    // Replies are used in the order queued, so the second upload gets false and must return false.
    m_server->reply(fileReply("UploadFile", "<return xsi:type=\"xsd:boolean\">false</return>"));

    SoapAttachment afile;
    afile.SetSourceFile(first);
    QVERIFY(GetIOrvela()->UploadFile("a_1.bin", "501234567", "T006", afile));
    afile.SetSourceFile(second);
    QVERIFY(!GetIOrvela()->UploadFile("a_2.bin", "501234567", "T006", afile));

    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    // QList::value(1) yields an empty MimePart when there are fewer than two parts, so a missing
    // attachment fails the comparison instead of indexing out of range.
    QCOMPARE(splitMultipart(requests[0].header("content-type"), requests[0].body).value(1).content,
             QByteArray("primeiro"));
    QCOMPARE(splitMultipart(requests[1].header("content-type"), requests[1].body).value(1).content,
             allByteValues());

    // A file that cannot be read fails before anything is sent.
    afile.SetSourceFile(QDir(m_folder.path()).filePath(QStringLiteral("nao-existe.bin")));
    // The source file does not exist, so the upload must raise ServiceError.
    QVERIFY_THROWS_EXCEPTION(ServiceError, GetIOrvela()->UploadFile("a_3.bin", "501234567", "T006", afile));
    // The count stays at two, showing the failed upload sent no request.
    QCOMPARE(m_server->requests().size(), 2);
}

// In the child template, %1 is replaced by href. The last row names the element result and gives
// it a foreign xsi:type, so the attachment has to be located through its href.
void TstServiceAttachments::attachmentsDown_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<QByteArray>("child"); // the response's child, %1 for the href

    const QByteArray plain = "<return href=\"%1\"/>";
    QTest::newRow("all byte values") << allByteValues() << QByteArray("cid:doc-1@test") << plain;
    QTest::newRow("12 MiB") << randomBytes(12 * 1024 * 1024) << QByteArray("cid:doc-2@test") << plain;
    QTest::newRow("href in angle brackets") << QByteArray("abc") << QByteArray("cid:<doc-3@test>") << plain;
    QTest::newRow("child under another name and type")
        << QByteArray("\0\r\n", 3) << QByteArray("cid:doc-4@test")
        << QByteArray("<result xmlns:ns2=\"urn:outro\" xsi:type=\"ns2:Anexo\" href=\"%1\"></result>");
}

void TstServiceAttachments::attachmentsDown()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, href);
    QFETCH(QByteArray, child);

    // Dropping the four-character cid: prefix, and then any angle brackets, gives the bare
    // Content-ID: cid:<doc-3@test> becomes <doc-3@test>, then doc-3@test.
    QByteArray id = href.mid(4);
    if (id.startsWith('<')) id = id.mid(1, id.size() - 2);
    // QByteArray::replace works in place, so the fetched template is copied first and only the
    // copy is changed.
    const QByteArray envelope = ScriptedServer::soap11(
        ScriptedServer::response(FileNs, "DownloadFile", QByteArray(child).replace("%1", href)));
    m_server->reply(ScriptedServer::mimeHttp(envelope, id, content));

    const QString target = QDir(m_folder.path()).filePath(QStringLiteral("recebido.bin"));
    GetIOrvela()->DownloadFile("Doc_1.pdf", "501234567", "T001").SaveToFile(target);
    // QVERIFY rather than QCOMPARE, so that a 12 MiB mismatch is not printed.
    QVERIFY(readFile(target) == content);
}

QTEST_GUILESS_MAIN(TstServiceAttachments)
#include "tst_service_attachments.moc"
