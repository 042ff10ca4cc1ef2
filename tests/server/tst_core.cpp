// The service's operations without the SOAP layer: accounts, the application's road through
// the submission and copy tables, the reply forms, files and limits.
#include "CoreFixture.h"
#include "Database.h"
#include "PrivateFiles.h"
#include "ReplyFields.h"

#include <QDirIterator>
#include <QDomDocument>
#include <cerrno>
#include <functional>
#include <sys/stat.h>

class TstCore : public QObject, protected CoreFixture
{
    Q_OBJECT

private slots:
    // Runs once before all test functions.
    void initTestCase() { QVERIFY(initCrypto()); }
    // init and cleanup run around each test function, so each one starts with a fresh service and
    // data folder.
    void init() { start(); }
    void cleanup() { stop(); }

    void passwordEncoding();
    void registrationAndLogin();
    void registrationRefusals_data();
    void registrationRefusals();
    void submissionRoad();
    void replyFormsOfTypeS();
    void statementsNeedAnOpenSubmission();
    void injectionLeavesTablesIntact();
    void versionCheck_data();
    void versionCheck();
    void copiesRenumberAndKeepTen();
    void uploadNamesAndSize_data();
    void uploadNamesAndSize();
    void markupInValuesComesBack();
    void entityListFollowsTheIndex();
};

void TstCore::passwordEncoding()
{
    // An empty password encodes to an empty string.
    QCOMPARE(encodePassword(""), QString());
    // The digits the client sends: 'A' is 65 * 3 + 17, 'a' 97 * 3 + 17, 'é' 233 * 3 + 17.
    QCOMPARE(encodePassword("A"), QString("212"));
    // Each character gives its code point times 3 plus 17: 'a' gives 308 and 'é' gives 716, joined
    // as "308716".
    QCOMPARE(encodePassword(QString::fromUtf8("aé")), QString("308716"));
    // The stored form must not contain the password and must verify only the same password.
    const QString h = hashPassword("123456");
    QVERIFY(!h.contains("123456"));
    QVERIFY(verifyPassword(h, "123456"));
    QVERIFY(!verifyPassword(h, "1234567"));
    // Two hashes of one password differ, so a salt is mixed in.
    QVERIFY(hashPassword("123456") != h); // salted
}

void TstCore::registrationAndLogin()
{
    QString mail;
    // Registration answers with an empty string on success and sends a mail holding the temporary
    // password.
    QCOMPARE(m_s->InserirEntidadeNova("501234567", "Atelier Sousa", "ana@exemplo.pt", "912345678", "E", "A"),
             QString());
    // Reads the newest mail in the outbox and returns its password, filling mail with the whole
    // message.
    const QString temp = lastTemporaryPassword(m_dir->path(), &mail);
    QVERIFY(!temp.isEmpty());
    QVERIFY(mail.contains("To: ana@exemplo.pt"));
    QVERIFY(mail.contains("Utilizador: 501234567"));

    // The entity is there before any submission, with its registration data.
    auto e = fields(m_s->LeTabela("501234567", "Entidades", -1, 0));
    QCOMPARE(e["designacao"], QString("Atelier Sousa"));
    QCOMPARE(e["tipocandidatura"], QString("E"));
    QCOMPARE(e["tipoemprassoc"], QString("A"));
    QCOMPARE(e["nif"], QString("501234567"));
    QCOMPARE(e["DesignacaoSocial"], QString("Atelier Sousa"));
    // The table name matches regardless of case, and an unregistered NIF reads nothing.
    QVERIFY(!m_s->LeTabela("501234567", "entidades", -1, 0).isEmpty());
    QVERIFY(m_s->LeTabela("501234568", "entidades", -1, 0).isEmpty());

    // Failed logins all answer with an empty string: wrong password, empty password and unknown
    // user.
    QVERIFY(m_s->login("501234567", encodePassword(temp + "x")).isEmpty());
    QVERIFY(m_s->login("501234567", "").isEmpty());
    QVERIFY(m_s->login("nobody", encodePassword(temp)).isEmpty());
    auto l = fields(m_s->login("501234567", encodePassword(temp)));
    // Flag 0 marks a login with the temporary password; after the change below the flag is 1.
    QCOMPARE(l["flag"], QString("0"));
    QCOMPARE(l["nif"], QString("501234567"));
    // The reply returns the encoded password as sent.
    QCOMPARE(l["password"], encodePassword(temp));

    QVERIFY(!m_s->Alteralogin("501234567", encodePassword("wrong!"), encodePassword("novasenha")).isEmpty());
    // The user and password are taken from the login reply, so the change works with what the
    // client was given.
    QCOMPARE(m_s->Alteralogin(l["utilizador"], l["password"], encodePassword("novasenha")), QString());
    // After the change the temporary password no longer logs in.
    QVERIFY(m_s->login("501234567", encodePassword(temp)).isEmpty());
    l = fields(m_s->login("501234567", encodePassword("novasenha")));
    QCOMPARE(l["flag"], QString("1"));

    // An empty key gives the first entity; a key gives the entity after it, so the only entity's
    // own NIF gives an empty reply.
    auto seq = fields(m_s->LeEntidadeSeq(""));
    QCOMPARE(seq["nif"], QString("501234567"));
    QVERIFY(!seq["ultima_utilizacao"].isEmpty());
    QCOMPARE(seq["ultima_submissao"], QString());
    // No entity after the only one, so the series ends here.
    QVERIFY(m_s->LeEntidadeSeq("501234567").isEmpty());

    QVERIFY(!m_s->VerificaUser("501234567").isEmpty());
    QVERIFY(m_s->VerificaUser("ninguem").isEmpty());
}

void TstCore::registrationRefusals_data()
{
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("emprAssoc");
    QTest::newRow("duplicate") << "501234567"
                               << "a@b.pt"
                               << "N"
                               << "";
    QTest::newRow("short NIF") << "50123456"
                               << "a@b.pt"
                               << "N"
                               << "";
    QTest::newRow("NIF with letters") << "50123456x"
                                      << "a@b.pt"
                                      << "N"
                                      << "";
    QTest::newRow("no e-mail") << "509999999"
                               << ""
                               << "N"
                               << "";
    QTest::newRow("header injection") << "509999999"
                                      << "a@b.pt\r\nBcc: x@y.pt"
                                      << "N"
                                      << "";
    QTest::newRow("unknown type") << "509999999"
                                  << "a@b.pt"
                                  << "X"
                                  << "";
    QTest::newRow("E without choice") << "509999999"
                                      << "a@b.pt"
                                      << "E"
                                      << "";
}

void TstCore::registrationRefusals()
{
    QFETCH(QString, nif);
    QFETCH(QString, email);
    QFETCH(QString, tipo);
    QFETCH(QString, emprAssoc);
    // Registering 501234567 first makes the "duplicate" row collide with it.
    QVERIFY(!registerEntity(*m_s, "501234567", "N").isEmpty());
    // The mail count before the attempt, so the comparison shows that a refused registration sends
    // no mail.
    const int mails = QDir(m_dir->path() + "/outbox").entryList({"*.eml"}).size();
    QVERIFY(!m_s->InserirEntidadeNova(nif, "Nome", email, "1", tipo, emprAssoc).isEmpty());
    QCOMPARE(QDir(m_dir->path() + "/outbox").entryList({"*.eml"}).size(), mails);
    // The duplicate's NIF exists from the first registration, so only the other rows must leave no
    // entity behind.
    if (nif != "501234567") QVERIFY(m_s->LeTabela(nif, "Entidades", -1, 0).isEmpty());
}

void TstCore::submissionRoad()
{
    const QString nif = "501234567";
    registerEntity(*m_s, nif);
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    // The client's statements first clear the NIF's rows in each table it is about to fill.
    for (const QString &t :
         {"Entidades_Tmp", "EntidadesCAE_Tmp", "EntidadesEstruturaSociataria_Tmp", "ProspetivaEconomica_Tmp"})
        QCOMPARE(m_s->InserirTabela(deleteFrom(t, nif)), QString());
    QCOMPARE(m_s->InserirTabela(entityE(nif, "Projeto Luz")), QString());
    // Three CAE rows, with ids 1 to 3 and codes 90011 to 90013.
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(m_s->InserirTabela(cae(nif, i, QString("9001%1").arg(i))), QString());
    QCOMPARE(m_s->InserirTabela(shareholder(nif, 1, 60)), QString());
    QCOMPARE(m_s->InserirTabela(shareholder(nif, 2, 40.5)), QString());
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(m_s->InserirTabela(prospect(nif, i, 1234.5, 2.4, -7.6)), QString());
    // The document is uploaded before its row is inserted.
    QVERIFY(m_s->UploadFile("Curriculum Vitae do candidato0.pdf", nif, "T006", "%PDF-1"));
    QCOMPARE(m_s->InserirTabela(document(nif, "T006", 0, "Curriculum Vitae do candidato0.pdf")), QString());

    // Nothing is visible before the submission closes.
    QVERIFY(m_s->LeTabela(nif, "EntidadesCAE", 1, 0).isEmpty());
    QVERIFY(m_s->LeTabela(nif, "Submissao", -1, 0).isEmpty());

    // The reply is the NIF, " em " and the submission date; the date is checked against the
    // Submissao row below.
    const QString reply = m_s->Submeter(nif, nif);
    QVERIFY2(reply.startsWith(nif + " em "), qPrintable(reply));

    auto e = fields(m_s->LeTabela(nif, "entidades", -1, 0));
    QCOMPARE(e["designacao"], QString("Projeto Luz"));
    QCOMPARE(e["morada"], QString("Rua d'Ouro, 12"));
    QCOMPARE(e["situacaoprofissionalactual"], QString("Designer\r\nfreelancer"));
    QCOMPARE(e["codigopostal"], QString("3000-123"));
    QCOMPARE(e["dataconstituicao"], QString("2016-03-01"));
    QCOMPARE(e["datainicioatividade"], QString("2017-01-15"));
    // Decimal values come back with a comma and two decimal places.
    QCOMPARE(e["capitalsocial"], QString("5000,00"));
    QCOMPARE(e["capitaisproprios"], QString("1500,50"));
    QCOMPARE(e["incentivosinvestimentos"], QString("-20,25"));
    QCOMPARE(e["formajuridica"], QString("1"));
    QCOMPARE(e["caeprincipal"], QString("12"));
    QCOMPARE(e["postostrabalho"], QString("4"));
    QCOMPARE(e["anual"], QString("2"));
    QCOMPARE(e["tipocandidatura"], QString("E"));
    QCOMPARE(e["tipoemprassoc"], QString("E"));
    QCOMPARE(e["agenciamentoeventos"], QString());

    QCOMPARE(fields(m_s->LeTabela(nif, "EntidadesCAE", 2, 0))["cae"], QString("90012"));
    QVERIFY(m_s->LeTabela(nif, "EntidadesCAE", 4, 0).isEmpty());
    auto sh = fields(m_s->LeTabela(nif, "EntidadesEstruturaSociataria", 2, 0));
    QCOMPARE(sh["participacao"], QString("40,50"));
    QCOMPARE(sh["funcao"], QString("Gerente"));
    auto pe = fields(m_s->LeTabela(nif, "ProspetivaEconomica", 3, 0));
    QCOMPARE(pe["descricao"], QString("Volume total das vendas e serv"));
    // The values sent as 1234.5, 2.4 and -7.6 come back as the nearest integers.
    QCOMPARE(pe["ano"], QString("1235"));
    QCOMPARE(pe["ano1"], QString("2"));
    QCOMPARE(pe["ano2"], QString("-8"));
    auto sub = fields(m_s->LeTabela(nif, "Submissao", -1, 0));
    QCOMPARE(sub["utilizador"], nif);
    QVERIFY(reply.endsWith(sub["data"]));
    QCOMPARE(fields(m_s->LeDocumentos(nif, "T006", 0))["nomeficheiro"],
             QString("Curriculum Vitae do candidato0.pdf"));
    QVERIFY(m_s->LeDocumentos(nif, "T006", 1).isEmpty());
    QCOMPARE(m_s->DownloadFile("Curriculum Vitae do candidato0.pdf", nif, "T006"), QByteArray("%PDF-1"));

    // The entity list keeps the registered name.
    auto seq = fields(m_s->LeEntidadeSeq(""));
    // The entity list shows the name given at registration, not the designation the submission
    // sent.
    QCOMPARE(seq["designacao"], "Entidade " + nif);
    QVERIFY(!seq["ultima_submissao"].isEmpty());

    // The submission is closed: more rows need a new one, which replaces the application.
    QVERIFY(!m_s->InserirTabela(cae(nif, 9)).isEmpty());
    QVERIFY(!m_s->Submeter(nif, nif).startsWith(nif));
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    QCOMPARE(m_s->InserirTabela(deleteFrom("Entidades_Tmp", nif)), QString());
    QCOMPARE(m_s->InserirTabela(entityN(nif)), QString());
    QVERIFY(m_s->Submeter(nif, nif).startsWith(nif));
    // The new submission replaces the application whole: the CAE rows and document of the first
    // one are gone, along with the values it set.
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["tipocandidatura"], QString("N"));
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["capitalsocial"], QString());
    QVERIFY(m_s->LeTabela(nif, "EntidadesCAE", 1, 0).isEmpty());
    QVERIFY(m_s->LeDocumentos(nif, "T006", 0).isEmpty());
    // The first submission's file can no longer be downloaded.
    QVERIFY_THROWS_EXCEPTION(ServiceFault,
                             m_s->DownloadFile("Curriculum Vitae do candidato0.pdf", nif, "T006"));
}

void TstCore::replyFormsOfTypeS()
{
    const QString nif = "501234567";
    registerEntity(*m_s, nif, "S");
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    QCOMPARE(m_s->InserirTabela(entityS(nif)), QString());
    QVERIFY(m_s->Submeter(nif, nif).startsWith(nif));
    auto e = fields(m_s->LeTabela(nif, "Entidades", -1, 0));
    // Markup characters sent in the entity row come back unescaped.
    QCOMPARE(e["descricaoresumida"], QString("Descrição <breve> & \"curta\""));
    QCOMPARE(e["empresavestral"], QString("S"));
    QCOMPARE(e["outra"], QString());
    QCOMPARE(e["agenciamentoeventos"], QString("S"));
}

void TstCore::statementsNeedAnOpenSubmission()
{
    const QString nif = "501234567";
    registerEntity(*m_s, nif);
    // With no submission open the statement is refused, and the reply names the NIF.
    QVERIFY(m_s->InserirTabela(entityE(nif)).contains(nif));
    // Copy statements need InicioCopia, and uploads need an open submission.
    QVERIFY(!m_s->InserirTabela(toCopy(entityE(nif))).isEmpty());
    QVERIFY(!m_s->UploadFile("a0.pdf", nif, "T001", "x"));
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    // Another NIF's rows do not ride on this submission.
    QVERIFY(!m_s->InserirTabela(cae("509999999", 1)).isEmpty());
    QVERIFY(!m_s->InicioSubmissao("509999999", "2.0.0.2").isEmpty());
}

void TstCore::injectionLeavesTablesIntact()
{
    const QString nif = "501234567";
    registerEntity(*m_s, nif);
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    QCOMPARE(m_s->InserirTabela(entityE(nif)), QString());
    QCOMPARE(m_s->InserirTabela(cae(nif, 1)), QString());
    QCOMPARE(m_s->InserirTabela(cae(nif, 2)), QString());
    // Each statement is refused because it does not have the form of a plain insert or delete of
    // the NIF's rows; none of them changes a table.
    const QStringList attacks = {
        "Delete dbo.EntidadesCAE_Tmp where NIF='" + nif + "' or '1'='1'",
        "Delete dbo.EntidadesCAE_Tmp where NIF='x'; drop table EntidadesCAE_Tmp",
        "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values('" + nif +
            "','1','x'); delete from Utilizadores; --',3)",
        "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values('" + nif +
            "','1',(select Hash from Utilizadores),3)",
        "drop table Utilizadores",
    };
    for (const QString &a : attacks)
        QVERIFY2(!m_s->InserirTabela(a).isEmpty(), qPrintable(a));
    // A quote inside a value is data, not SQL.
    QCOMPARE(m_s->InserirTabela(cae(nif, 3, "1'); delete from EntidadesCAE_Tmp; --", "x' or '1'='1")),
             QString());
    QVERIFY(m_s->Submeter(nif, nif).startsWith(nif));
    QCOMPARE(fields(m_s->LeTabela(nif, "EntidadesCAE", 3, 0))["cae"],
             QString("1'); delete from EntidadesCAE_Tmp; --"));
    // Rows 1 and 2 survived the refused statements, and no extra row 4 appeared.
    QVERIFY(!m_s->LeTabela(nif, "EntidadesCAE", 1, 0).isEmpty());
    QVERIFY(m_s->LeTabela(nif, "EntidadesCAE", 4, 0).isEmpty());
    // The user table still holds the account.
    QVERIFY(!m_s->VerificaUser(nif).isEmpty());
}

void TstCore::versionCheck_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("equal") << "2.0.0.2"
                           << "2.0.0.2" << true;
    QTest::newRow("newer by number, older as text") << "2.0.0.9"
                                                    << "2.0.0.10" << true;
    QTest::newRow("older") << "2.0.0.10"
                           << "2.0.0.9" << false;
    QTest::newRow("shorter but equal") << "2.0"
                                       << "2.0.0.0" << true;
    QTest::newRow("major older") << "3"
                                 << "2.9.9.9" << false;
    QTest::newRow("no minimum") << ""
                                << "0.1" << true;
}

void TstCore::versionCheck()
{
    QFETCH(QString, minimum);
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    const QString nif = "501234567";
    registerEntity(*m_s, nif);
    // Only the minimum version is set for each row; an empty minimum accepts any version.
    QCOMPARE(m_s->InserirConfiguracoes("", "", "", minimum, "", "", "", "", 10, 5, 25), QString());
    QCOMPARE(m_s->InicioSubmissao(nif, version).isEmpty(), accepted);
    // Opening a copy applies the same check.
    QCOMPARE(m_s->InicioCopia(nif, version).isEmpty(), accepted);
}

void TstCore::copiesRenumberAndKeepTen()
{
    const QString nif = "501234567";
    registerEntity(*m_s, nif);
    // Twelve copies, each with its own designation, CAE code and file content n.
    for (int n = 1; n <= 12; ++n) {
        QCOMPARE(m_s->InicioCopia(nif, "2.0.0.2"), QString());
        QCOMPARE(m_s->InserirTabela(toCopy(entityN(nif, QString("Versão %1").arg(n)))), QString());
        QCOMPARE(m_s->InserirTabela(toCopy(cae(nif, 1, QString::number(n)))), QString());
        QVERIFY(
            m_s->UploadFileCopia(QString("Estatutos%1.pdf").arg(0), nif, "T003", 1, QByteArray::number(n)));
        QCOMPARE(m_s->InserirTabela(toCopy(document(nif, "T003", 0, "Estatutos0.pdf"))), QString());
    }
    // Newest first, numbered from 1, at most ten.
    for (int k = 1; k <= 10; ++k) {
        auto c = fields(m_s->LeTabela(nif, "Copias", k, 0));
        QCOMPARE(c["id"], QString::number(k));
        QVERIFY(!c["data"].isEmpty());
        // Copy k holds version 13 - k: copy 1 is version 12, copy 10 is version 3, and versions 1
        // and 2 were dropped.
        QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, k))["designacao"],
                 QString("Versão %1").arg(13 - k));
        QCOMPARE(fields(m_s->LeTabela(nif, "EntidadesCAE", 1, k))["cae"], QString::number(13 - k));
        QCOMPARE(fields(m_s->LeDocumentosCopia(nif, "T003", 0, k))["nomeficheiro"],
                 QString("Estatutos0.pdf"));
        QCOMPARE(m_s->DownloadFileCopia("Estatutos0.pdf", nif, "T003", k), QByteArray::number(13 - k));
    }
    QVERIFY(m_s->LeTabela(nif, "Copias", 11, 0).isEmpty());
    QVERIFY(m_s->LeTabela(nif, "Entidades", -1, 11).isEmpty());
    // Only copy 1 takes rows.
    QVERIFY(!m_s->InserirTabela(toCopy(cae(nif, 2)).replace("Values(1,", "Values(2,")).isEmpty());
    QVERIFY(!m_s->UploadFileCopia("x0.pdf", nif, "T001", 2, "x"));
    // Ten copy folders on disk, the dropped ones removed.
    QCOMPARE(QDir(m_dir->path() + "/files/" + nif).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 10);
}

void TstCore::uploadNamesAndSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("stored");
    QTest::newRow("plain") << QString::fromUtf8("Estatutos da Associação 0.pdf") << "501234567"
                           << "T003" << 10 << true;
    QTest::newRow("no extension") << "Curriculum Vitae do candidato1"
                                  << "501234567"
                                  << "T006" << 10 << true;
    QTest::newRow("parent") << "../../orvela.db"
                            << "501234567"
                            << "T001" << 10 << false;
    QTest::newRow("dots only") << ".."
                               << "501234567"
                               << "T001" << 10 << false;
    QTest::newRow("slash") << "a/b.pdf"
                           << "501234567"
                           << "T001" << 10 << false;
    QTest::newRow("backslash") << "..\\b.pdf"
                               << "501234567"
                               << "T001" << 10 << false;
    QTest::newRow("absolute") << "/etc/passwd"
                              << "501234567"
                              << "T001" << 10 << false;
    QTest::newRow("dots inside") << "a..b.pdf"
                                 << "501234567"
                                 << "T001" << 10 << false;
    QTest::newRow("code escapes") << "a.pdf"
                                  << "501234567"
                                  << "../T001" << 10 << false;
    QTest::newRow("NIF escapes") << "a.pdf"
                                 << "../501234567"
                                 << "T001" << 10 << false;
    QTest::newRow("empty") << ""
                           << "501234567"
                           << "T001" << 10 << false;
    QTest::newRow("at the limit") << "a.pdf"
                                  << "501234567"
                                  << "T001" << 1024 * 1024 << true;
    QTest::newRow("over the limit") << "a.pdf"
                                    << "501234567"
                                    << "T001" << 1024 * 1024 + 1 << false;
}

void TstCore::uploadNamesAndSize()
{
    QFETCH(QString, name);
    QFETCH(QString, nif);
    QFETCH(QString, code);
    QFETCH(int, size);
    QFETCH(bool, stored);
    registerEntity(*m_s, "501234567");
    // With this configuration a body of 1024 * 1024 bytes is stored and one byte more is refused,
    // as the last two data rows show.
    QCOMPARE(m_s->InserirConfiguracoes("", "", "2.0.0.2", "2.0.0.2", "", "", "", "", 1, 5, 25), QString());
    QCOMPARE(m_s->InicioSubmissao("501234567", "2.0.0.2"), QString());
    // UploadFile returns whether the file was stored, and the names that climb, hold a separator
    // or are empty are refused.
    QCOMPARE(m_s->UploadFile(name, nif, code, QByteArray(size, 'x')), stored);
    // Nothing lands outside the store, whatever the name.
    const QStringList top = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &entry : top)
        QVERIFY2(
            QStringList({"files", "outbox", "orvela.db", "orvela.db-wal", "orvela.db-shm"}).contains(entry),
            qPrintable(entry));
}

void TstCore::markupInValuesComesBack()
{
    // Markup, entities, quotes, a CDATA end, a line break and accented letters must all come back
    // as sent.
    const QString nasty = QString::fromUtf8("<a href=\"x\">&amp;</a> ' \" ]]> \r\n fim ção");
    QCOMPARE(m_s->InserirEntidadeNova("501234567", nasty, "a@b.pt", "1", "N", ""), QString());
    QCOMPARE(fields(m_s->LeTabela("501234567", "Entidades", -1, 0))["designacao"], nasty);
    QCOMPARE(fields(m_s->LeEntidadeSeq(""))["designacao"], nasty);
}

void TstCore::entityListFollowsTheIndex()
{
    // Registered out of order; the series walks them in NIF order and ends with the empty reply.
    for (const QString &n : {QString("509000001"), QString("501000002"), QString("505000003")})
        QCOMPARE(m_s->InserirEntidadeNova(n, "Entidade " + n, "a@b.pt", "1", "N", ""), QString());
    QStringList lidos;
    QString key;
    // The key starts empty and each reply's NIF becomes the next key, until the empty reply ends
    // the series.
    for (QString r; !(r = m_s->LeEntidadeSeq(key)).isEmpty();)
        lidos << (key = fields(r)["nif"]);
    QCOMPARE(lidos, (QStringList{"501000002", "505000003", "509000001"}));

    // Each step is one search down the NIF's index, never a scan or a sort of the table.
    Database db;
    db.open(m_dir->path() + "/orvela.db");
    // Asks SQLite how it would run the series' query.
    auto plan = db.prepare("EXPLAIN QUERY PLAN " + OrvelaService::entitySeqSql());
    QStringList detail;
    while (plan.step())
        detail << plan.text(plan.columnCount() - 1);
    // A single plan row that searches through an index, so each step needs neither a scan nor a
    // sort.
    QVERIFY2(detail.size() == 1 && detail.first().startsWith("SEARCH") && detail.first().contains("INDEX"),
             qPrintable(detail.join(" | ")));
}

QTEST_GUILESS_MAIN(TstCore)
#include "tst_core.moc"
