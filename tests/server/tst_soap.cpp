// The service over real SOAP, started as its own process: the road of an entity from
// registration to submission and copies, statements, documents, concurrent clients,
// limits, a restart, its data folder, IPv6 and mail.
#include "SmtpTestServer.h"
#include "SoapFixture.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QRegularExpression>
#include <atomic>
#include <sys/stat.h>
#include <thread>

// Drives the service, run as its own process by SoapFixture from initTestCase to cleanupTestCase,
// through SoapClient objects and the GetIOrvelaData() proxy. Most tests follow one sequence:
// registerAndActivate yields a password, openAndSend opens a submission and inserts statements
// into the _Tmp tables, uploads add files with matching document rows, Submeter submits, and
// LeTabela reads the rows back. All slots share one running service and data folder, so what one
// test leaves stays for the next, and each test keeps to its own NIFs. The slot order matters:
// restartKeepsDataAndStopsCleanly restarts the service with maintenance and plain SMTP allowed,
// and dataFolderIsOwnerOnly expects the files that earlier tests left behind.
class TstSoap : public QObject, protected SoapFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startService(); }
    void cleanupTestCase() { stopService(); }

    void road_data();
    void road();
    void copiesAreNumberedNewestFirst();
    void entityListInOrder();
    void statements_data();
    void statements();
    void pathTraversalRefused();
    void concurrentSubmissions();
    void limitsAndFaults();
    void restartKeepsDataAndStopsCleanly();
    void dataFolderIsOwnerOnly();
    void ipv6Loopback();
    void mailThroughSmtpOrOutbox_data();
    void mailThroughSmtpOrOutbox();
};

// One row per candidature type, each with its own NIF; type E sends the most tables.
void TstSoap::road_data()
{
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("tipo");
    QTest::newRow("type E") << "501000001"
                            << "E";
    QTest::newRow("type S") << "501000002"
                            << "S";
    QTest::newRow("type N") << "501000003"
                            << "N";
}

void TstSoap::road()
{
    QFETCH(QString, nif);
    QFETCH(QString, tipo);
    const SoapClient c = client();

    // The mail count is taken before registering, so the check can show that registration adds
    // exactly one mail.
    const int mails = m_service.mailCount();
    const QString pwd = registerAndActivate(nif, tipo);
    QVERIFY(!pwd.isEmpty());
    QCOMPARE(m_service.mailCount(), mails + 1);
    QVERIFY(m_service.lastMail().contains("To: geral@exemplo.pt"));
    // An activated entity's own log-in answers flag 1 and echoes its NIF.
    auto l = fields(c.login(nif, pwd));
    QCOMPARE(l["flag"], QString("1"));
    QCOMPARE(l["nif"], nif);
    // A wrong password gives an empty reply, not a fault.
    QVERIFY(c.login(nif, encodePassword("errada")).isEmpty());

    // The registered row before any submission.
    auto e = fields(c.LeTabela(nif, "Entidades", -1, 0));
    QCOMPARE(e["designacao"], "Entidade " + nif);
    QCOMPARE(e["tipocandidatura"], tipo);
    // No Submissao row exists before the first submission.
    QVERIFY(c.LeTabela(nif, "Submissao", -1, 0).isEmpty());

    // Every list begins by clearing the entity's Entidades_Tmp rows. Type E then adds three CAE
    // rows (90001 to 90003), shareholders at 75 and 25, and six prospect rows sent as 1000*i+0.5
    // and 10.4.
    QStringList st{deleteFrom("Entidades_Tmp", nif)};
    if (tipo == "E") {
        st << entityE(nif, "Projeto " + nif) << deleteFrom("EntidadesCAE_Tmp", nif);
        for (int i = 1; i <= 3; ++i)
            st << cae(nif, i, QString("9000%1").arg(i));
        st << deleteFrom("EntidadesEstruturaSociataria_Tmp", nif) << shareholder(nif, 1, 75)
           << shareholder(nif, 2, 25) << deleteFrom("ProspetivaEconomica_Tmp", nif);
        for (int i = 1; i <= 6; ++i)
            st << prospect(nif, i, 1000 * i + 0.5, 10.4, 0);
    } else {
        st << (tipo == "S" ? entityS(nif, "Projeto " + nif) : entityN(nif, "Projeto " + nif));
    }
    openAndSend(nif, st);

    const QByteArray binary = allBytes(4096); // 1 MiB, every byte value
    // Type N sends no documents. The others upload one T001 file under a long accented name and
    // two T006 CVs whose contents are "0" and "1", each upload followed by its document row.
    if (tipo != "N") {
        const QString name =
            QString::fromUtf8("Cartão de cidadão ou bilhete de identidade do representante do projeto0.pdf");
        QVERIFY(c.upload(name, nif, "T001", binary));
        QCOMPARE(c.InserirTabela(document(nif, "T001", 0, name)), QString());
        for (int i = 0; i < 2; ++i) {
            const QString cv = QString("Curriculum Vitae do candidato%1.docx").arg(i);
            QVERIFY(c.upload(cv, nif, "T006", QByteArray::number(i)));
            QCOMPARE(c.InserirTabela(document(nif, "T006", i, cv)), QString());
        }
    }

    const QString reply = GetIOrvelaData()->Submeter(nif, nif);
    // A successful submission's reply begins with the 9-digit NIF.
    QCOMPARE(reply.left(9), nif);

    // The table name is given in lower case here and is still read.
    e = fields(c.LeTabela(nif, "entidades", -1, 0));
    QCOMPARE(e["designacao"], "Projeto " + nif);
    QCOMPARE(e["morada"], QString("Rua d'Ouro, 12"));
    // The CRLF inside the value comes back unchanged.
    QCOMPARE(e["situacaoprofissionalactual"], QString("Designer\r\nfreelancer"));
    QCOMPARE(e["tipocandidatura"], tipo);
    if (tipo == "E") {
        QCOMPARE(e["datainicioatividade"], QString("2017-01-15"));
        // Decimals come back with a comma and two places, e.g. 5000 as "5000,00".
        QCOMPARE(e["capitalsocial"], QString("5000,00"));
        QCOMPARE(e["capitaisproprios"], QString("1500,50"));
        QCOMPARE(e["caeprincipal"], QString("12"));
        QCOMPARE(e["tipoemprassoc"], QString("A"));
        QCOMPARE(fields(c.LeTabela(nif, "EntidadesCAE", 3, 0))["cae"], QString("90003"));
        QVERIFY(c.LeTabela(nif, "EntidadesCAE", 4, 0).isEmpty());
        QCOMPARE(fields(c.LeTabela(nif, "EntidadesEstruturaSociataria", 1, 0))["participacao"],
                 QString("75,00"));
        QVERIFY(c.LeTabela(nif, "EntidadesEstruturaSociataria", 3, 0).isEmpty());
        for (int i = 1; i <= 6; ++i) {
            const auto pe = fields(c.LeTabela(nif, "ProspetivaEconomica", i, 0));
            // Sent values come back as whole numbers: for i = 1, 1000.5 reads as "1001", and 10.4
            // reads as "10".
            QCOMPARE(pe["ano"], QString::number(1000 * i + 1));
            QCOMPARE(pe["ano1"], QString("10"));
            QCOMPARE(pe["ano2"], QString("0"));
        }
    } else if (tipo == "S") {
        // Markup, ampersand and quotes in a value survive the round trip as text.
        QCOMPARE(e["descricaoresumida"], QString("Descrição <breve> & \"curta\""));
        QCOMPARE(e["anual"], QString("1"));
    } else {
        QCOMPARE(e["dias"], QString("12"));
        QCOMPARE(e["outra"], QString("Fotografia"));
    }
    auto sub = fields(c.LeTabela(nif, "Submissao", -1, 0));
    QCOMPARE(sub["utilizador"], nif);
    QVERIFY(!sub["data"].isEmpty());

    // Reads the file name of document k under the given code.
    auto docs = [&](const QString &code, int k) {
        return fields(GetIOrvelaData()->LeDocumentos(nif, code, k))["nomeficheiro"];
    };
    if (tipo != "N") {
        QCOMPARE(docs("T006", 1), QString("Curriculum Vitae do candidato1.docx"));
        QVERIFY(docs("T006", 2).isEmpty());
        // The name read from the document row downloads the full 1 MiB of every byte value.
        QCOMPARE(c.download(docs("T001", 0), nif, "T001"), binary);
        QCOMPARE(c.download("Curriculum Vitae do candidato1.docx", nif, "T006"), QByteArray("1"));
    } else {
        QVERIFY(docs("T001", 0).isEmpty());
    }
    // The list keeps the registered name; it is the back office's.
    staffLogin();
    // LeEntidadeSeq returns the next entity after its key, so NIF minus one, e.g. 501000000, gives
    // this entity. It still shows the registered "Entidade" name, not the submitted "Projeto" one.
    QCOMPARE(fields(GetIOrvelaData()->LeEntidadeSeq(QString::number(nif.toLongLong() - 1)))["designacao"],
             "Entidade " + nif);
}

void TstSoap::copiesAreNumberedNewestFirst()
{
    const QString nif = "502000001";
    QVERIFY(!registerAndActivate(nif, "E").isEmpty());
    const SoapClient c = client();
    // Each pass opens a copy and writes into it through toCopy, with designation, CAE and file
    // contents all carrying the pass number.
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(GetIOrvelaData()->InicioCopia(nif, "2.0.0.2"), QString());
        QCOMPARE(c.InserirTabela(toCopy(entityE(nif, QString("Cópia %1").arg(n)))), QString());
        QCOMPARE(c.InserirTabela(toCopy(cae(nif, 1, QString::number(n)))), QString());
        QVERIFY(c.upload("Estatutos0.pdf", nif, "T003", QByteArray::number(n), 1));
        QCOMPARE(c.InserirTabela(toCopy(document(nif, "T003", 0, "Estatutos0.pdf"))), QString());
    }
    for (int k = 1; k <= 3; ++k) {
        const auto copy = fields(c.LeTabela(nif, "Copias", k, 0));
        QCOMPARE(copy["id"], QString::number(k));
        QVERIFY(!copy["data"].isEmpty());
        // Copy 1 is the newest: k = 1 holds pass 3's "Cópia 3", and k = 3 holds pass 1's.
        QCOMPARE(fields(c.LeTabela(nif, "Entidades", -1, k))["designacao"], QString("Cópia %1").arg(4 - k));
        QCOMPARE(fields(c.LeTabela(nif, "EntidadesCAE", 1, k))["cae"], QString::number(4 - k));
        const QString name = fields(GetIOrvelaData()->LeDocumentosCopia(nif, "T003", 0, k))["nomeficheiro"];
        QCOMPARE(c.download(name, nif, "T003", k), QByteArray::number(4 - k));
    }
    // Only three copies exist, so a fourth is empty.
    QVERIFY(c.LeTabela(nif, "Copias", 4, 0).isEmpty());
    // Copies never touch the submitted application.
    QCOMPARE(fields(c.LeTabela(nif, "Entidades", -1, 0))["designacao"], "Entidade " + nif);
}

void TstSoap::entityListInOrder()
{
    const SoapClient c = client();
    // Inserted out of order; the walk below must still return them ascending.
    for (const char *nif : {"509000003", "509000001", "509000002"}) {
        QCOMPARE(
            GetIOrvelaData()->InserirEntidadeNova(nif, QString("Lista ") + nif, "l@exemplo.pt", "1", "N", ""),
            QString());
    }
    staffLogin();
    QStringList seen;
    QString key = "509000000";
    // Each step asks for the entity after the last NIF seen, starting below the range, and stops
    // at the first empty row.
    for (;;) {
        const auto row = fields(GetIOrvelaData()->LeEntidadeSeq(key));
        if (row.isEmpty()) break;
        seen << row["nif"];
        key = row["nif"];
        QCOMPARE(row["designacao"], "Lista " + key);
        // No log-in has been made with these entities, so their last-use field is empty.
        QCOMPARE(row["ultima_utilizacao"], QString());
    }
    QCOMPARE(seen, QStringList({"509000001", "509000002", "509000003"}));
}

// Rows run in order and share one NIF. The accepted ones are single inserts into the entity's own
// CAE table, even with quotes, markup or lower-case keywords. The refused ones delete beyond the
// entity, chain statements, end in a comment, nest a select, touch the accounts table, drop a
// table or name another NIF.
void TstSoap::statements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const QString nif = "503000001";
    QTest::newRow("activity code") << cae(nif, 1, "90001") << true;
    QTest::newRow("quotes and markup in a value") << cae(nif, 2, "<b>&'", "x' or 1=1 --") << true;
    QTest::newRow("lower-case keywords")
        << "insert into dbo.entidadescae_tmp (nif,cae,descricao,id) values('" + nif + "','90003','x',3)"
        << true;
    QTest::newRow("delete everything")
        << "Delete dbo.EntidadesCAE_Tmp where NIF='" + nif + "' or 1=1" << false;
    QTest::newRow("stacked statement") << cae(nif, 4) + "; delete from EntidadesCAE_Tmp" << false;
    QTest::newRow("comment") << "Delete dbo.EntidadesCAE_Tmp where NIF='" + nif + "' --" << false;
    QTest::newRow("sub-select") << "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values('" + nif +
                                       "',(select Hash from Utilizadores),'x',5)"
                                << false;
    QTest::newRow("accounts table") << "insert into dbo.Utilizadores_Tmp (NIF) Values('" + nif + "')"
                                    << false;
    QTest::newRow("drop") << "drop table EntidadesCAE_Tmp" << false;
    QTest::newRow("another NIF") << cae("599999999", 1) << false;
}

void TstSoap::statements()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const QString nif = "503000001";
    const SoapClient c = client();
    // Only the first row registers the entity and opens a submission; later rows rely on the
    // reopen at the end of the row before.
    if (QTest::currentDataTag() == QLatin1String("activity code")) {
        QVERIFY(!registerAndActivate(nif, "E").isEmpty());
        openAndSend(nif, {deleteFrom("Entidades_Tmp", nif), entityE(nif)});
    }
    const QString reply = c.InserirTabela(text);
    // An empty reply means the statement was accepted.
    QCOMPARE(reply.isEmpty(), accepted);
    // Whatever was refused, the rows sent so far are all there, and the accounts too.
    GetIOrvelaData()->Submeter(nif, nif);
    QCOMPARE(fields(c.LeTabela(nif, "EntidadesCAE", 1, 0))["cae"], QString("90001"));
    // For a refused row, the 90003 row restored by the previous row's reopen must still be there.
    if (!accepted) QCOMPARE(fields(c.LeTabela(nif, "EntidadesCAE", 3, 0))["cae"], QString("90003"));
    // A non-empty reply shows the account still exists.
    QVERIFY(!GetIOrvelaData()->VerificaUser(nif).isEmpty());
    // Reopen with the same rows for the next case.
    openAndSend(
        nif, {entityE(nif), cae(nif, 1, "90001"), cae(nif, 2, "<b>&'", "x' or 1=1 --"),
              "insert into dbo.entidadescae_tmp (nif,cae,descricao,id) values('" + nif + "','90003','x',3)"});
}

void TstSoap::pathTraversalRefused()
{
    const QString nif = "504000001";
    QVERIFY(!registerAndActivate(nif, "S").isEmpty());
    openAndSend(nif, {entityS(nif)});
    const SoapClient c = client();
    // Names with parent steps, separators of either kind or an absolute path are refused.
    for (const QString &name : {"../../orvela.db", "..", "a/b.pdf", "..\\x.pdf", "/etc/passwd"})
        QVERIFY2(!c.upload(name, nif, "T001", "x"), qPrintable(name));
    // Parent steps in the NIF or the document code are refused as well.
    QVERIFY(!c.upload("x.pdf", "../" + nif, "T001", "x"));
    QVERIFY(!c.upload("x.pdf", nif, "../../..", "x"));
    QVERIFY_THROWS_EXCEPTION(ServiceError, c.download("../../orvela.db", nif, "T001"));
    QVERIFY_THROWS_EXCEPTION(ServiceError, c.download("orvela.db", "..", ".."));
    // No stray upload reached the top of the data folder.
    QVERIFY(!QFileInfo::exists(m_service.dataDir() + "/x.pdf"));
}

void TstSoap::concurrentSubmissions()
{
    constexpr int kClients = 8;
    QStringList pwds;
    for (int i = 0; i < kClients; ++i)
        pwds << registerAndActivate(QString("5050000%1").arg(i, 2, 10, QChar('0')), "E");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        // Every thread uses its own client and counts each non-empty reply, wrong flag or
        // exception in the shared atomic, so one check after the joins covers all eight.
        threads.emplace_back([&, i] {
            try {
                const QString nif = QString("5050000%1").arg(i, 2, 10, QChar('0'));
                const SoapClient c = client();
                auto ok = [&](const QString &r) {
                    if (!r.isEmpty()) failures++;
                };
                if (fields(c.login(nif, pwds[i]))["flag"] != "1") failures++;
                ok(GetIOrvelaData()->InicioSubmissao(nif, "2.0.0.2"));
                ok(c.InserirTabela(deleteFrom("Entidades_Tmp", nif)));
                ok(c.InserirTabela(entityE(nif, "Concorrente " + nif)));
                for (int k = 1; k <= 10; ++k)
                    ok(c.InserirTabela(cae(nif, k, nif + QString::number(k))));
                for (int k = 1; k <= 6; ++k)
                    ok(c.InserirTabela(prospect(nif, k, i, k, 0)));
                if (!c.upload("cv0.pdf", nif, "T006", nif.toUtf8())) failures++;
                ok(c.InserirTabela(document(nif, "T006", 0, "cv0.pdf")));
                if (GetIOrvelaData()->Submeter(nif, nif).left(9) != nif) failures++;
            } catch (...) {
                failures++;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
    const SoapClient c = client();
    for (int i = 0; i < kClients; ++i) {
        const QString nif = QString("5050000%1").arg(i, 2, 10, QChar('0'));
        QCOMPARE(fields(c.LeTabela(nif, "Entidades", -1, 0))["designacao"], "Concorrente " + nif);
        // Ten CAE rows per entity, with codes built from the NIF and the row number, and no
        // eleventh.
        QCOMPARE(fields(c.LeTabela(nif, "EntidadesCAE", 10, 0))["cae"], nif + "10");
        QVERIFY(c.LeTabela(nif, "EntidadesCAE", 11, 0).isEmpty());
        QCOMPARE(fields(c.LeTabela(nif, "ProspetivaEconomica", 6, 0))["ano"], QString::number(i));
        QCOMPARE(c.download("cv0.pdf", nif, "T006"), nif.toUtf8());
    }
}

void TstSoap::limitsAndFaults()
{
    const int port = m_service.port();
    const QByteArray soap12 = "application/soap+xml; charset=utf-8";
    // Any site folder; an unknown path is not served.
    auto r = rawPost(port, "/outra/pasta/Orvela.dll/soap/IOrvelaData", soap12,
                     envelope12("VerificaUser", "<Utilizador>x</Utilizador>"));
    QVERIFY2(r.first.contains("200"), r.first);
    r = rawPost(port, "/Orvela.dll/soap/Outra", soap12,
                envelope12("VerificaUser", "<Utilizador>x</Utilizador>"));
    QVERIFY2(r.first.contains("404"), r.first);
    // The generic data-provider operations answer a fault.
    const SoapClient c = client();
    QVERIFY_THROWS_EXCEPTION(ServiceError, GetIOrvelaData()->AS_GetProviderNames());
    // Deep nesting and oversized bodies are refused without harm.
    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    r = rawPost(port, "/Orvela.dll/soap/IOrvelaData", soap12,
                envelope12("VerificaUser", "<Utilizador>" + deep + "</Utilizador>"));
    QVERIFY2(!r.first.contains("200"), r.first);
    r = rawPost(port, "/Orvela.dll/soap/IOrvelaData", soap12,
                envelope12("InserirTabela", "<Texto>" + QByteArray(21 * 1024 * 1024, 'x') + "</Texto>"));
    QVERIFY2(!r.first.contains("200"), r.first);
    r = rawPost(port, "/Orvela.dll/soap/IOrvelaData", soap12, "<not xml");
    QVERIFY2(!r.first.contains("200"), r.first);
    // Maintenance tools are off unless asked for.
    QVERIFY(!GetIOrvelaData()->QryDados("delete from Utilizadores", 0).isEmpty());
    QVERIFY(!GetIOrvelaData()->CpBD(0).isEmpty());
    // Still serving.
    QVERIFY(GetIOrvelaData()->VerificaUser("ninguem").isEmpty());
}

void TstSoap::restartKeepsDataAndStopsCleanly()
{
    const QString nif = "506000001";
    const QString pwd = registerAndActivate(nif, "N");
    openAndSend(nif, {entityN(nif, "Antes do reinício")});
    QVERIFY(m_service.addUser("admin", "segredo-admin", 3));
    // A clean stop exits with code 0 and logs "a terminar".
    QCOMPARE(m_service.stop(), 0);
    QVERIFY(m_service.log().contains("a terminar"));
    // The flags given here stay in force for every later slot.
    QVERIFY2(m_service.start({"--maintenance", "--smtp-allow-plain"}), qPrintable(m_service.log()));
    QVERIFY(m_service.writeClientConfig(m_programFolder.path())); // the port may have changed
    const SoapClient c = client();
    QCOMPARE(fields(c.login(nif, pwd))["flag"], QString("1"));
    // The administrator added before the restart logs in with flag 3 afterwards.
    QCOMPARE(fields(c.login("admin", encodePassword("segredo-admin")))["flag"], QString("3"));
    // The open submission survived the restart.
    QCOMPARE(GetIOrvelaData()->Submeter(nif, nif).left(9), nif);
    QCOMPARE(fields(c.LeTabela(nif, "Entidades", -1, 0))["designacao"], QString("Antes do reinício"));
    // With maintenance, the backup is made and served under its fixed name.
    QCOMPARE(GetIOrvelaData()->CpBD(0), QString());
    // The backup is downloaded by its fixed name with "0" as NIF and code, and begins with the
    // SQLite file header.
    QVERIFY(c.download("_DfOrvelaDB_.cfg", "0", "0").startsWith("SQLite format 3"));
    QCOMPARE(GetIOrvelaData()->CpBD(2), QString());
    // The log names operations, never passwords or values.
    const QString log = m_service.log();
    QVERIFY(log.contains("IOrvelaData.login ok"));
    QVERIFY(!log.contains(pwd));
    QVERIFY(!log.contains("segredo-admin"));
    // The submitted designation text never reaches the log.
    QVERIFY(!log.contains("Antes do rein"));
}

void TstSoap::dataFolderIsOwnerOnly()
{
    // The fixture made the folder with this process's umask; the service narrowed it.
    QDirIterator it(m_service.dataDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QStringList seen;
    struct stat st
    {
    };
    // The data folder itself must be 0700.
    QCOMPARE(stat(QFile::encodeName(m_service.dataDir()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0700);
    while (it.hasNext()) {
        const QString p = it.next();
        QCOMPARE(stat(QFile::encodeName(p).constData(), &st), 0);
        // Under it, folders must be 0700 and files 0600.
        const int expected = S_ISDIR(st.st_mode) ? 0700 : 0600;
        QVERIFY2(int(st.st_mode & 07777) == expected, qPrintable(p));
        seen << QFileInfo(p).suffix();
    }
    // Database, outbox mail and uploaded files of each kind must all have been found, which holds
    // only after the earlier slots have run.
    for (const char *kind : {"db", "eml", "pdf", "docx"})
        QVERIFY2(seen.contains(kind), kind);
}

void TstSoap::ipv6Loopback()
{
    // The test is skipped when ::1 cannot be bound.
    if (QTcpSocket probe; probe.bind(QHostAddress::LocalHostIPv6) == false) QSKIP("no IPv6 loopback here");
    QTemporaryDir dir;
    ChildProcess service;
    ChildProcess::Streams serviceStreams;
    serviceStreams.errors = dir.filePath("service.log");
    // A second service with its own data folder on port 0; its port is taken from its log, polled
    // every 20 ms for up to 15 s.
    QVERIFY(service.start(ServiceFixture::serviceBinary(), {"--listen", "[::1]:0", "--data", dir.filePath("data")},
                          serviceStreams));
    int port = 0;
    QElapsedTimer timer;
    timer.start();
    while (port == 0 && timer.elapsed() < 15000) {
        QFile log(dir.filePath("service.log"));
        log.open(QIODevice::ReadOnly);
        const auto m = QRegularExpression("a escutar em ::1:(\\d+)").match(QString::fromUtf8(log.readAll()));
        if (m.hasMatch()) port = m.captured(1).toInt();
        QTest::qWait(20);
    }
    QVERIFY(port != 0);
    // Opens one connection per call and reads until the server closes or goes 5 s without data;
    // the answer is the body after the header end.
    auto call = [&](const QByteArray &op, const QByteArray &params) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHostIPv6, quint16(port));
        if (!s.waitForConnected(5000)) return QString("(no connection)");
        s.write(httpPost(kDataPath, kSoap12, envelope12(op, params)));
        QByteArray reply;
        while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
            reply += s.readAll();
        reply += s.readAll();
        return replyText(reply.mid(reply.indexOf("\r\n\r\n") + 4));
    };
    // ::1 is loopback: the administrator's operations are open to an administrator logged in there.
    ChildProcess add;
    ChildProcess::Streams addStreams;
    addStreams.input = true;
    // The administrator is added by the command line, which reads the password from standard
    // input.
    QVERIFY(add.start(ServiceFixture::serviceBinary(),
                      {"--data", dir.filePath("data"), "user", "add", "chefe", "--type", "3"}, addStreams));
    add.write("senha-chefe\n");
    add.closeInput();
    QVERIFY(add.waitForFinished(30000) && add.exitCode() == 0);
    QCOMPARE(fields(call("login", "<Utilizador>chefe</Utilizador><password>" +
                                      encodePassword("senha-chefe").toUtf8() + "</password>"))["flag"],
             QString("3"));
    // No cookie is sent, so the call relies on the administrator's log-in from ::1; an empty
    // answer means the account was made, which VerificaUser then confirms.
    QCOMPARE(
        call("Crialogin", "<NIF>1</NIF><Utilizador>ana6</Utilizador><password>123</password><Tipo>2</Tipo>"),
        QString());
    QVERIFY(!call("VerificaUser", "<Utilizador>ana6</Utilizador>").isEmpty());
    service.terminate();
    QVERIFY(service.waitForFinished(5000));
}

void TstSoap::mailThroughSmtpOrOutbox_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("nif");
    // Up points the service at the listening SMTP server; down points it at a closed port.
    QTest::newRow("SMTP server up") << true << "510000001";
    QTest::newRow("SMTP server down") << false << "510000002";
}

void TstSoap::mailThroughSmtpOrOutbox()
{
    QFETCH(bool, up);
    QFETCH(QString, nif);
    // This password must later be missing from the log.
    const QString smtpPassword = "Segredo-do-SMTP-soap";
    SmtpTestServer smtp;
    QVERIFY(smtp.listen());
    const int port = up ? smtp.port() : SmtpTestServer::closedPort();
    // The current settings are read so that only the mail fields change.
    auto config = fields(GetIOrvelaData()->leConfiguracoes());
    auto configure = [&](const QString &host, const QString &user, const QString &password, int smtpPort) {
        // The configuration is an administrator's, logged in just before.
        if (fields(client().login("chefe", encodePassword("senha-chefe")))["flag"] != "3")
            return QString("no");
        return GetIOrvelaData()->InserirConfiguracoes(
            config["mail_notificacao"], config["tipo_ficheiros"], config["ultima_versao"],
            config["versao_para_submissao"], host, "naoresponder@vestral.pt", user, password,
            config["tamanho_maximo_ficheiros_mb"].toInt(), config["numero_max_anexos"].toInt(), smtpPort);
    };
    // An empty answer means the settings were stored.
    QCOMPARE(configure("127.0.0.1", "orvela", smtpPassword, port), QString());
    const int mails = m_service.mailCount();

    QCOMPARE(GetIOrvelaData()->InserirEntidadeNova(nif, "Correio " + nif, "correio@exemplo.pt", "1", "N", ""),
             QString());
    QString temp;
    // With SMTP up, exactly one delivery reaches the entity's address, authenticated with the
    // configured password, and carries the temporary password. Nothing goes to the outbox.
    if (up) {
        const auto got = smtp.deliveries();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].to, QStringList{"correio@exemplo.pt"});
        QCOMPARE(got[0].password, smtpPassword);
        temp = QRegularExpression(QString::fromUtf8("Senha temporária: (\\S+)"))
                   .match(QString::fromUtf8(got[0].text))
                   .captured(1);
        QCOMPARE(m_service.mailCount(), mails);
    } else {
        // With SMTP down, the mail lands in the outbox instead.
        QCOMPARE(m_service.mailCount(), mails + 1);
        temp = m_service.lastTemporaryPassword();
    }
    // Log-in with the temporary password answers flag 0.
    QCOMPARE(fields(client().login(nif, encodePassword(temp)))["flag"], QString("0"));
    QCOMPARE(configure("", "", "", 25), QString()); // the outbox again for whatever runs after

    // The worker writes its log line once the reply is out.
    const QString line =
        up ? QString("IOrvelaData.InserirEntidadeNova ok; correio: enviado por SMTP 127.0.0.1")
           : QString("IOrvelaData.InserirEntidadeNova ok; correio: o envio falhou: SMTP "
                     "127.0.0.1 porta %1")
                 .arg(port);
    // The line may come after the reply, so it is polled. When SMTP is down it also names the
    // port.
    QTRY_VERIFY2(m_service.log().contains(line), qPrintable(m_service.log().right(2000)));
    QVERIFY(!m_service.log().contains(smtpPassword));
    // Neither the SMTP password nor the temporary one is logged.
    QVERIFY(!m_service.log().contains(temp));
}

QTEST_GUILESS_MAIN(TstSoap)
#include "tst_soap.moc"
