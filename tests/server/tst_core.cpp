// The service's operations without the SOAP layer: accounts, the application's road through
// the submission and copy tables, the reply forms, files, limits and rights.
#include "ClientStatements.h"
#include "Database.h"
#include "OrvelaService.h"
#include "Passwords.h"
#include "PrivateFiles.h"
#include "ReplyFields.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace orvela::server;
using namespace client_statements;

namespace {

QString lastTemporaryPassword(const QString &dataDir, QString *mailText = nullptr)
{
    QDir outbox(dataDir + "/outbox");
    const QStringList files = outbox.entryList({"*.eml"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return {};
    QFile f(outbox.filePath(files.last()));
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    if (mailText) *mailText = text;
    const auto m = QRegularExpression(QString::fromUtf8("Senha temporária: (\\S+)")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// An operation of an entity's own, called on its NIF.
using EntityCall = std::function<void(OrvelaService &, const QString &nif)>;

const QList<QPair<const char *, EntityCall>> &entityCalls()
{
    static const QList<QPair<const char *, EntityCall>> calls = {
        {"InicioSubmissao", [](OrvelaService &s, const QString &n) { s.InicioSubmissao(n, "2.0.0.2"); }},
        {"InicioCopia", [](OrvelaService &s, const QString &n) { s.InicioCopia(n, "2.0.0.2"); }},
        {"InserirTabela",
         [](OrvelaService &s, const QString &n) { s.InserirTabela(deleteFrom("EntidadesCAE_Tmp", n)); }},
        {"Submeter", [](OrvelaService &s, const QString &n) { s.Submeter(n, n); }},
        {"UploadFile", [](OrvelaService &s, const QString &n) { s.UploadFile("a0.pdf", n, "T001", "x"); }},
        {"UploadFileCopia",
         [](OrvelaService &s, const QString &n) { s.UploadFileCopia("a0.pdf", n, "T001", 1, "x"); }},
        {"Alteralogin", [](OrvelaService &s, const QString &n) { s.Alteralogin(n, "1", "2"); }},
        {"LeTabela rows", [](OrvelaService &s, const QString &n) { s.LeTabela(n, "EntidadesCAE", 1, 0); }},
        {"LeTabela submission",
         [](OrvelaService &s, const QString &n) { s.LeTabela(n, "Submissao", -1, 0); }},
        {"LeTabela copies", [](OrvelaService &s, const QString &n) { s.LeTabela(n, "Copias", 1, 0); }},
        {"LeTabela copy's entity",
         [](OrvelaService &s, const QString &n) { s.LeTabela(n, "Entidades", -1, 1); }},
        {"LeDocumentos", [](OrvelaService &s, const QString &n) { s.LeDocumentos(n, "T001", 0); }},
        {"LeDocumentosCopia",
         [](OrvelaService &s, const QString &n) { s.LeDocumentosCopia(n, "T001", 0, 1); }},
        {"DownloadFile",
         [](OrvelaService &s, const QString &n) {
             try {
                 s.DownloadFile("a0.pdf", n, "T001");
             } catch (const ServiceFault &e) {
                 // "not found" is an answer past the session check.
                 if (QString::fromUtf8(e.what()) == OrvelaService::sessionNeededText()) throw;
             }
         }},
        {"DownloadFileCopia",
         [](OrvelaService &s, const QString &n) {
             try {
                 s.DownloadFileCopia("a0.pdf", n, "T001", 1);
             } catch (const ServiceFault &e) {
                 if (QString::fromUtf8(e.what()) == OrvelaService::sessionNeededText()) throw;
             }
         }},
    };
    return calls;
}

bool needsSession(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ServiceFault &e) {
        return QString::fromUtf8(e.what()) == OrvelaService::sessionNeededText();
    }
    return false;
}

// Every folder and file under the data folder, with its permission bits.
QMap<QString, int> modes(const QString &root)
{
    QMap<QString, int> m;
    struct stat st
    {
    };
    stat(QFile::encodeName(root).constData(), &st);
    m["."] = int(st.st_mode & 07777);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        stat(QFile::encodeName(p).constData(), &st);
        m[QDir(root).relativeFilePath(p)] = int(st.st_mode & 07777);
    }
    return m;
}

} // namespace

class TstCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(initCrypto()); }
    void init();
    void cleanup();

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
    void adminOperationsByPeer();
    void maintenanceTools();
    void markupInValuesComesBack();
    void entityListFollowsTheIndex();
    void recovery();
    void dataKeptAcrossRestart();
    void sessionsByAddress_data();
    void sessionsByAddress();
    void openOperationsWithoutSession();
    void staffSessionsAndExpiry();
    void peersAndLoopback_data();
    void peersAndLoopback();
    void ownerOnlyWhateverTheUmask();
    void fullDiskLeavesNothing();
    void failedCommitLeavesNoMail();
    void loginThrottle();
    void throttleAttemptsCountedWhenTheyStart();

private:
    ServiceSettings settings(bool maintenance = false) const;
    QString registerEntity(OrvelaService &s, const QString &nif, const QString &tipo = "E");

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OrvelaService> m_s;
};

ServiceSettings TstCore::settings(bool maintenance) const
{
    ServiceSettings st;
    st.dataDir = m_dir->path();
    st.maintenance = maintenance;
    st.defaultVersion = "2.0.0.2";
    return st;
}

void TstCore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    OrvelaService::initialiseDataFolder(m_dir->path());
    m_s = std::make_unique<OrvelaService>(settings());
    m_s->setPeer({0x7F000001});
    // A back-office log-in from the tests' own address reaches every entity's data; the
    // session rules have their own test, from other addresses.
    QCOMPARE(m_s->addUser("balcao", "senha-balcao", 2), QString());
    QVERIFY(!m_s->login("balcao", encodePassword("senha-balcao")).isEmpty());
    // And an administrator's, for the configuration some tests change.
    QCOMPARE(m_s->addUser("chefe", "senha-chefe", 3), QString());
    QVERIFY(!m_s->login("chefe", encodePassword("senha-chefe")).isEmpty());
}

void TstCore::cleanup()
{
    m_s.reset();
    m_dir.reset();
}

QString TstCore::registerEntity(OrvelaService &s, const QString &nif, const QString &tipo)
{
    const QString r = s.InserirEntidadeNova(nif, "Entidade " + nif, "geral@exemplo.pt", "912345678", tipo,
                                            tipo == "E" ? "E" : "");
    if (!r.isEmpty()) return {};
    return lastTemporaryPassword(m_dir->path());
}

void TstCore::passwordEncoding()
{
    QCOMPARE(encodePassword(""), QString());
    // The digits the client sends: 'A' is 65 * 3 + 17, 'a' 97 * 3 + 17, 'é' 233 * 3 + 17.
    QCOMPARE(encodePassword("A"), QString("212"));
    QCOMPARE(encodePassword(QString::fromUtf8("aé")), QString("308716"));
    const QString h = hashPassword("123456");
    QVERIFY(!h.contains("123456"));
    QVERIFY(verifyPassword(h, "123456"));
    QVERIFY(!verifyPassword(h, "1234567"));
    QVERIFY(hashPassword("123456") != h); // salted
}

void TstCore::registrationAndLogin()
{
    QString mail;
    QCOMPARE(m_s->InserirEntidadeNova("501234567", "Atelier Sousa", "ana@exemplo.pt", "912345678", "E", "A"),
             QString());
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
    QVERIFY(!m_s->LeTabela("501234567", "entidades", -1, 0).isEmpty());
    QVERIFY(m_s->LeTabela("501234568", "entidades", -1, 0).isEmpty());

    QVERIFY(m_s->login("501234567", encodePassword(temp + "x")).isEmpty());
    QVERIFY(m_s->login("501234567", "").isEmpty());
    QVERIFY(m_s->login("nobody", encodePassword(temp)).isEmpty());
    auto l = fields(m_s->login("501234567", encodePassword(temp)));
    QCOMPARE(l["flag"], QString("0"));
    QCOMPARE(l["nif"], QString("501234567"));
    QCOMPARE(l["password"], encodePassword(temp));

    QVERIFY(!m_s->Alteralogin("501234567", encodePassword("wrong!"), encodePassword("novasenha")).isEmpty());
    QCOMPARE(m_s->Alteralogin(l["utilizador"], l["password"], encodePassword("novasenha")), QString());
    QVERIFY(m_s->login("501234567", encodePassword(temp)).isEmpty());
    l = fields(m_s->login("501234567", encodePassword("novasenha")));
    QCOMPARE(l["flag"], QString("1"));

    auto seq = fields(m_s->LeEntidadeSeq(""));
    QCOMPARE(seq["nif"], QString("501234567"));
    QVERIFY(!seq["ultima_utilizacao"].isEmpty());
    QCOMPARE(seq["ultima_submissao"], QString());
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
    QVERIFY(!registerEntity(*m_s, "501234567", "N").isEmpty());
    const int mails = QDir(m_dir->path() + "/outbox").entryList({"*.eml"}).size();
    QVERIFY(!m_s->InserirEntidadeNova(nif, "Nome", email, "1", tipo, emprAssoc).isEmpty());
    QCOMPARE(QDir(m_dir->path() + "/outbox").entryList({"*.eml"}).size(), mails);
    if (nif != "501234567") QVERIFY(m_s->LeTabela(nif, "Entidades", -1, 0).isEmpty());
}

void TstCore::submissionRoad()
{
    const QString nif = "501234567";
    registerEntity(*m_s, nif);
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    for (const QString &t :
         {"Entidades_Tmp", "EntidadesCAE_Tmp", "EntidadesEstruturaSociataria_Tmp", "ProspetivaEconomica_Tmp"})
        QCOMPARE(m_s->InserirTabela(deleteFrom(t, nif)), QString());
    QCOMPARE(m_s->InserirTabela(entityE(nif, "Projeto Luz")), QString());
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(m_s->InserirTabela(cae(nif, i, QString("9001%1").arg(i))), QString());
    QCOMPARE(m_s->InserirTabela(shareholder(nif, 1, 60)), QString());
    QCOMPARE(m_s->InserirTabela(shareholder(nif, 2, 40.5)), QString());
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(m_s->InserirTabela(prospect(nif, i, 1234.5, 2.4, -7.6)), QString());
    QVERIFY(m_s->UploadFile("Curriculum Vitae do candidato0.pdf", nif, "T006", "%PDF-1"));
    QCOMPARE(m_s->InserirTabela(document(nif, "T006", 0, "Curriculum Vitae do candidato0.pdf")), QString());

    // Nothing is visible before the submission closes.
    QVERIFY(m_s->LeTabela(nif, "EntidadesCAE", 1, 0).isEmpty());
    QVERIFY(m_s->LeTabela(nif, "Submissao", -1, 0).isEmpty());

    const QString reply = m_s->Submeter(nif, nif);
    QVERIFY2(reply.startsWith(nif + " em "), qPrintable(reply));

    auto e = fields(m_s->LeTabela(nif, "entidades", -1, 0));
    QCOMPARE(e["designacao"], QString("Projeto Luz"));
    QCOMPARE(e["morada"], QString("Rua d'Ouro, 12"));
    QCOMPARE(e["situacaoprofissionalactual"], QString("Designer\r\nfreelancer"));
    QCOMPARE(e["codigopostal"], QString("3000-123"));
    QCOMPARE(e["dataconstituicao"], QString("2016-03-01"));
    QCOMPARE(e["datainicioatividade"], QString("2017-01-15"));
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
    QCOMPARE(seq["designacao"], "Entidade " + nif);
    QVERIFY(!seq["ultima_submissao"].isEmpty());

    // The submission is closed: more rows need a new one, which replaces the application.
    QVERIFY(!m_s->InserirTabela(cae(nif, 9)).isEmpty());
    QVERIFY(!m_s->Submeter(nif, nif).startsWith(nif));
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    QCOMPARE(m_s->InserirTabela(deleteFrom("Entidades_Tmp", nif)), QString());
    QCOMPARE(m_s->InserirTabela(entityN(nif)), QString());
    QVERIFY(m_s->Submeter(nif, nif).startsWith(nif));
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["tipocandidatura"], QString("N"));
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["capitalsocial"], QString());
    QVERIFY(m_s->LeTabela(nif, "EntidadesCAE", 1, 0).isEmpty());
    QVERIFY(m_s->LeDocumentos(nif, "T006", 0).isEmpty());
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
    QCOMPARE(e["descricaoresumida"], QString("Descrição <breve> & \"curta\""));
    QCOMPARE(e["empresavestral"], QString("S"));
    QCOMPARE(e["outra"], QString());
    QCOMPARE(e["agenciamentoeventos"], QString("S"));
}

void TstCore::statementsNeedAnOpenSubmission()
{
    const QString nif = "501234567";
    registerEntity(*m_s, nif);
    QVERIFY(m_s->InserirTabela(entityE(nif)).contains(nif));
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
    QVERIFY(!m_s->LeTabela(nif, "EntidadesCAE", 1, 0).isEmpty());
    QVERIFY(m_s->LeTabela(nif, "EntidadesCAE", 4, 0).isEmpty());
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
    QCOMPARE(m_s->InserirConfiguracoes("", "", "", minimum, "", "", "", "", 10, 5, 25), QString());
    QCOMPARE(m_s->InicioSubmissao(nif, version).isEmpty(), accepted);
    QCOMPARE(m_s->InicioCopia(nif, version).isEmpty(), accepted);
}

void TstCore::copiesRenumberAndKeepTen()
{
    const QString nif = "501234567";
    registerEntity(*m_s, nif);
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
    QCOMPARE(m_s->InserirConfiguracoes("", "", "2.0.0.2", "2.0.0.2", "", "", "", "", 1, 5, 25), QString());
    QCOMPARE(m_s->InicioSubmissao("501234567", "2.0.0.2"), QString());
    QCOMPARE(m_s->UploadFile(name, nif, code, QByteArray(size, 'x')), stored);
    // Nothing lands outside the store, whatever the name.
    const QStringList top = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &entry : top)
        QVERIFY2(
            QStringList({"files", "outbox", "orvela.db", "orvela.db-wal", "orvela.db-shm"}).contains(entry),
            qPrintable(entry));
}

void TstCore::adminOperationsByPeer()
{
    m_s->setPeer({0xC0A80105}); // 192.168.1.5
    QVERIFY(!m_s->Crialogin("ana", "ana", encodePassword("segredo1"), 3).isEmpty());
    QVERIFY(!m_s->InserirConfiguracoes("", "", "", "", "", "", "", "", 1, 1, 25).isEmpty());
    QVERIFY(m_s->VerificaUser("ana").isEmpty());
    QCOMPARE(m_s->InserirConfiguracoes("", "", "", "", "", "", "", "", 1, 1, 25).isEmpty(), false);

    m_s->setPeer({0x7F000001});
    QCOMPARE(m_s->InserirConfiguracoes("n@x.pt", "*.pdf", "2.0.0.2", "2.0.0.2", "smtp.x.pt", "no@x.pt", "u",
                                       "segredo-smtp", 10, 5, 587),
             QString());
    // The mail password is write-only: no reply carries it, and an empty one keeps it.
    QVERIFY(!fields(m_s->leConfiguracoes()).contains("smtp_password"));
    QCOMPARE(fields(m_s->leConfiguracoes())["smtp_port"], QString("587"));
    QCOMPARE(fields(m_s->leConfiguracoes()).size(), 10);
    QCOMPARE(m_s->InserirConfiguracoes("n@x.pt", "*.pdf", "2.0.0.2", "2.0.0.2", "smtp.x.pt", "no@x.pt", "u",
                                       "", 10, 5, 587),
             QString());
    auto storedPassword = [&] {
        Database db;
        db.open(m_dir->path() + "/orvela.db");
        auto st = db.prepare("SELECT smtp_password FROM Configuracoes WHERE Id = 1");
        return st.step() ? st.text(0) : QString("?");
    };
    QCOMPARE(storedPassword(), QString("segredo-smtp"));
    QVERIFY(!m_s->Crialogin("ana", "ana", encodePassword("segredo1"), 1).isEmpty());
    QCOMPARE(m_s->Crialogin("ana", "ana", encodePassword("segredo1"), 3), QString());
    QVERIFY(!m_s->Crialogin("ana", "ana", encodePassword("outra"), 2).isEmpty());
    QCOMPARE(fields(m_s->login("ana", encodePassword("segredo1")))["flag"], QString("3"));

    // A remote peer sees no mail password either; an allowed network may administer, with an
    // administrator's session.
    m_s->setPeer({0xC0A80105});
    QVERIFY(!fields(m_s->leConfiguracoes()).contains("smtp_password"));
    QCOMPARE(fields(m_s->leConfiguracoes())["tipo_ficheiros"], QString("*.pdf"));
    ServiceSettings st = settings();
    Network n;
    QVERIFY(Network::parse("192.168.1.0/24", n));
    QVERIFY(!Network::parse("192.168.1.0/33", n) && !Network::parse("192.168.1", n));
    Network lan;
    Network::parse("192.168.1.0/24", lan);
    st.adminNetworks.push_back(lan);
    OrvelaService admin(st);
    admin.setPeer({0xC0A80105});
    QCOMPARE(admin.Crialogin("rui", "rui", encodePassword("segredo2"), 2),
             OrvelaService::administratorNeededText());
    QVERIFY(!admin.login("ana", encodePassword("segredo1")).isEmpty());
    QCOMPARE(admin.Crialogin("rui", "rui", encodePassword("segredo2"), 2), QString());
    admin.setPeer({0xC0A80205});
    QVERIFY(!admin.login("ana", encodePassword("segredo1")).isEmpty());
    QVERIFY(!admin.Crialogin("eva", "eva", encodePassword("segredo2"), 2).isEmpty());
}

void TstCore::maintenanceTools()
{
    QVERIFY(!m_s->QryDados("delete from Utilizadores", 0).isEmpty());
    QVERIFY(!m_s->CpBD(0).isEmpty());
    QVERIFY_THROWS_EXCEPTION(ServiceFault, m_s->DownloadFile("_DfOrvelaDB_.cfg", "0", "0"));

    OrvelaService maint(settings(true));
    maint.setPeer({0x7F000001});
    registerEntity(maint, "501234567");
    QCOMPARE(maint.QryDados("update Entidades set Telefone = '1' where NIF = '501234567'", 0), QString());
    QVERIFY(!maint.QryDados("this is not sql", 0).isEmpty());
    QVERIFY(!maint.QryDados("begin", 0).isEmpty()); // no transaction left open
    QCOMPARE(maint.CpBD(1), QString());
    const QByteArray backup = maint.DownloadFile("_DfOrvelaDB_.cfg", "0", "0");
    QVERIFY(backup.startsWith("SQLite format 3"));
    maint.setPeer({0xC0A80105});
    QVERIFY(!maint.CpBD(0).isEmpty());
    QVERIFY_THROWS_EXCEPTION(ServiceFault, maint.DownloadFile("_DfOrvelaDB_.cfg", "0", "0"));
    maint.setPeer({0x7F000001});
    QCOMPARE(maint.CpBD(3), QString());
    QVERIFY_THROWS_EXCEPTION(ServiceFault, maint.DownloadFile("_DfOrvelaDB_.cfg", "0", "0"));
    QCOMPARE(fields(maint.LeTabela("501234567", "Entidades", -1, 0))["telefone"], QString("1"));
}

void TstCore::markupInValuesComesBack()
{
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
    for (QString r; !(r = m_s->LeEntidadeSeq(key)).isEmpty();)
        lidos << (key = fields(r)["nif"]);
    QCOMPARE(lidos, (QStringList{"501000002", "505000003", "509000001"}));

    // Each step is one search down the NIF's index, never a scan or a sort of the table.
    Database db;
    db.open(m_dir->path() + "/orvela.db");
    auto plan = db.prepare("EXPLAIN QUERY PLAN " + OrvelaService::entitySeqSql());
    QStringList detail;
    while (plan.step())
        detail << plan.text(plan.columnCount() - 1);
    QVERIFY2(detail.size() == 1 && detail.first().startsWith("SEARCH") && detail.first().contains("INDEX"),
             qPrintable(detail.join(" | ")));
}

void TstCore::recovery()
{
    const QString nif = "501234567";
    const QString first = registerEntity(*m_s, nif);
    QVERIFY(!m_s->EnviamailPwd(nif, "outro@exemplo.pt"));
    QVERIFY(!m_s->EnviamailPwd("509999999", "geral@exemplo.pt"));
    QVERIFY(!m_s->login(nif, encodePassword(first)).isEmpty());
    QVERIFY(m_s->EnviamailPwd(nif, " GERAL@exemplo.pt "));
    const QString second = lastTemporaryPassword(m_dir->path());
    QVERIFY(second != first);
    // Nobody is locked out by a request: the current password works beside the new one
    // until the new one is used; then the new one is the account's, to be changed.
    QVERIFY(!m_s->login(nif, encodePassword(first)).isEmpty());
    QCOMPARE(fields(m_s->login(nif, encodePassword(second)))["flag"], QString("0"));
    QVERIFY(m_s->login(nif, encodePassword(first)).isEmpty());
    QCOMPARE(fields(m_s->login(nif, encodePassword(second)))["flag"], QString("0"));
    QCOMPARE(m_s->Alteralogin(nif, encodePassword(second), encodePassword("definitiva")), QString());
    QCOMPARE(fields(m_s->login(nif, encodePassword("definitiva")))["flag"], QString("1"));
    QVERIFY(m_s->login(nif, encodePassword(second)).isEmpty());

    // A temporary password not used within a day is gone; the account's own stays.
    QVERIFY(m_s->EnviamailPwd(nif, "geral@exemplo.pt"));
    const QString third = lastTemporaryPassword(m_dir->path());
    {
        Database db;
        db.open(m_dir->path() + "/orvela.db");
        db.exec("UPDATE SenhasTemporarias SET Validade = strftime('%s', 'now') - 1");
    }
    QVERIFY(m_s->login(nif, encodePassword(third)).isEmpty());
    QCOMPARE(fields(m_s->login(nif, encodePassword("definitiva")))["flag"], QString("1"));
}

void TstCore::dataKeptAcrossRestart()
{
    const QString nif = "501234567";
    const QString temp = registerEntity(*m_s, nif);
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    QCOMPARE(m_s->InserirTabela(entityN(nif)), QString());
    m_s.reset();
    m_s = std::make_unique<OrvelaService>(settings());
    m_s->setPeer({0x7F000001});
    // The open submission survives too.
    QVERIFY(m_s->Submeter(nif, nif).startsWith(nif));
    QVERIFY(!m_s->login(nif, encodePassword(temp)).isEmpty());
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["dias"], QString("12"));
}

void TstCore::sessionsByAddress_data()
{
    QTest::addColumn<int>("call");
    for (int i = 0; i < entityCalls().size(); ++i)
        QTest::newRow(entityCalls()[i].first) << i;
}

void TstCore::sessionsByAddress()
{
    QFETCH(int, call);
    const EntityCall &op = entityCalls()[call].second;
    const QString mine = "501000011", other = "501000012";
    const QString temp = registerEntity(*m_s, mine);
    registerEntity(*m_s, other);
    QCOMPARE(m_s->InicioSubmissao(mine, "2.0.0.2"), QString());
    QCOMPARE(m_s->InicioCopia(mine, "2.0.0.2"), QString());

    // Logged in with the temporary password from one address: its own data, there only.
    m_s->setPeer(Peer::fromText("10.0.0.1"));
    QVERIFY(!m_s->login(mine, encodePassword(temp)).isEmpty());
    QVERIFY(!needsSession([&] { op(*m_s, mine); }));
    QVERIFY(needsSession([&] { op(*m_s, other); }));
    m_s->setPeer(Peer::fromText("10.0.0.2"));
    QVERIFY(needsSession([&] { op(*m_s, mine); }));
    // A failed log-in opens nothing.
    QVERIFY(m_s->login(mine, encodePassword("errada")).isEmpty());
    QVERIFY(needsSession([&] { op(*m_s, mine); }));
}

void TstCore::openOperationsWithoutSession()
{
    const QString nif = "501000021";
    m_s->setPeer(Peer::fromText("10.0.0.9"));
    // What the client needs before a log-in.
    QCOMPARE(m_s->InserirEntidadeNova(nif, "Oficina Norte", "norte@exemplo.pt", "1", "N", ""), QString());
    QVERIFY(!m_s->VerificaUser(nif).isEmpty());
    QVERIFY(m_s->EnviamailPwd(nif, "norte@exemplo.pt"));
    const auto config = fields(m_s->leConfiguracoes());
    QVERIFY(config.contains("ultima_versao"));
    QCOMPARE(config["smtp_password"], QString());
    // The registration dialog learns whether the NIF exists, and nothing of the row.
    QCOMPARE(fields(m_s->LeTabela(nif, "entidades", -1, 0)), (QMap<QString, QString>{{"nif", nif}}));
    QVERIFY(m_s->LeTabela("501000022", "entidades", -1, 0).isEmpty());
    QVERIFY(needsSession([&] { m_s->LeEntidadeSeq(""); }));

    QVERIFY(!m_s->login(nif, encodePassword(lastTemporaryPassword(m_dir->path()))).isEmpty());
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["designacao"], QString("Oficina Norte"));
    // An entity's log-in is not the back office's.
    QVERIFY(needsSession([&] { m_s->LeEntidadeSeq(""); }));
}

void TstCore::staffSessionsAndExpiry()
{
    const QString nif = "501000031";
    registerEntity(*m_s, nif);
    QCOMPARE(m_s->addUser("rita", "senha-rita", 3), QString());
    m_s->setPeer(Peer::fromText("10.0.0.3"));
    QVERIFY(needsSession([&] { m_s->LeTabela(nif, "EntidadesCAE", 1, 0); }));
    QCOMPARE(fields(m_s->login("rita", encodePassword("senha-rita")))["flag"], QString("3"));
    QVERIFY(!needsSession([&] { m_s->LeEntidadeSeq(""); }));
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["designacao"], "Entidade " + nif);
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());

    // Sessions are the database's: another worker, or the service after a restart, sees them;
    // past the session time they are gone.
    OrvelaService again(settings());
    again.setPeer(Peer::fromText("10.0.0.3"));
    QVERIFY(!needsSession([&] { again.LeEntidadeSeq(""); }));
    ServiceSettings expired = settings();
    expired.sessionSeconds = 0;
    OrvelaService later(expired);
    later.setPeer(Peer::fromText("10.0.0.3"));
    QVERIFY(needsSession([&] { later.LeEntidadeSeq(""); }));
    QVERIFY(needsSession([&] { later.InserirTabela(entityE(nif)); }));
}

void TstCore::peersAndLoopback_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<bool>("admin"); // with 192.168.1.0/24 allowed
    QTest::newRow("IPv4 loopback") << "127.0.0.1"
                                   << "127.0.0.1" << true << true;
    QTest::newRow("elsewhere in 127/8") << "127.9.8.7"
                                        << "127.9.8.7" << true << true;
    QTest::newRow("IPv6 loopback") << "::1"
                                   << "::1" << true << true;
    QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1"
                                          << "127.0.0.1" << true << true;
    QTest::newRow("IPv4-mapped, allowed network") << "::ffff:192.168.1.5"
                                                  << "192.168.1.5" << false << true;
    QTest::newRow("allowed network") << "192.168.1.5"
                                     << "192.168.1.5" << false << true;
    QTest::newRow("other network") << "192.168.2.5"
                                   << "192.168.2.5" << false << false;
    QTest::newRow("other IPv6") << "::2"
                                << "::2" << false << false;
    QTest::newRow("link-local IPv6") << "fe80::1"
                                     << "fe80::1" << false << false;
    QTest::newRow("IPv4-compatible, not mapped") << "::127.0.0.1"
                                                 << "::127.0.0.1" << false << false;
}

void TstCore::peersAndLoopback()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    QFETCH(bool, loopback);
    QFETCH(bool, admin);
    const Peer peer = Peer::fromText(address);
    QCOMPARE(peer.text(), text);
    QCOMPARE(peer.isLoopback(), loopback);
    ServiceSettings st = settings();
    Network lan;
    QVERIFY(Network::parse("192.168.1.0/24", lan));
    st.adminNetworks.push_back(lan);
    OrvelaService s(st);
    s.setPeer(peer);
    QVERIFY(!s.login("chefe", encodePassword("senha-chefe")).isEmpty());
    QCOMPARE(s.Crialogin("ana", "ana", encodePassword("segredo1"), 2).isEmpty(), admin);
    // Only loopback and the allowed networks see the mail password.
    QCOMPARE(s.InserirConfiguracoes("", "", "", "", "", "", "", "smtp-x", 1, 1, 25).isEmpty(), admin);
}

void TstCore::ownerOnlyWhateverTheUmask()
{
    const mode_t saved = umask(0);
    QMap<QString, int> found;
    QTemporaryDir dir;
    const QString data = dir.filePath("dados");
    // Left by an older version with loose modes.
    QDir().mkpath(data + "/files/antigo");
    QFile old(data + "/files/antigo/velho.pdf");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QFile::setPermissions(old.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther);
    {
        OrvelaService::initialiseDataFolder(data);
        ServiceSettings st = settings(true);
        st.dataDir = data;
        OrvelaService s(st);
        s.setPeer({0x7F000001});
        QCOMPARE(s.addUser("balcao", "senha-balcao", 3), QString());
        QVERIFY(!s.login("balcao", encodePassword("senha-balcao")).isEmpty());
        const QString nif = "501000041";
        QCOMPARE(s.InserirEntidadeNova(nif, "Modos", "m@exemplo.pt", "1", "E", "E"), QString());
        QCOMPARE(s.InicioSubmissao(nif, "2.0.0.2"), QString());
        QVERIFY(s.UploadFile("a0.pdf", nif, "T001", "x"));
        QCOMPARE(s.InicioCopia(nif, "2.0.0.2"), QString());
        QVERIFY(s.UploadFileCopia("b0.pdf", nif, "T002", 1, "y"));
        QCOMPARE(s.CpBD(0), QString());
        found = modes(data); // while the database is open, with its journal files
    }
    umask(saved);
    int files = 0;
    for (auto it = found.begin(); it != found.end(); ++it) {
        const bool folder = QFileInfo(data + '/' + it.key()).isDir();
        files += folder ? 0 : 1;
        QVERIFY2(it.value() == (folder ? 0700 : 0600),
                 qPrintable(QString("%1: %2").arg(it.key()).arg(it.value(), 0, 8)));
    }
    for (const char *expected :
         {"orvela.db", "orvela.db-wal", "backup/OrvelaDB.bak", "files/antigo/velho.pdf"})
        QVERIFY2(found.contains(expected), expected);
    QVERIFY(files >= 7); // and the mail, the two documents
}

void TstCore::fullDiskLeavesNothing()
{
    struct Restore
    {
        ~Restore() { testing::failWritesWith(0); }
    } restore;
    const QString nif = "501000051";
    const QDir outbox(m_dir->path() + "/outbox");
    auto everything = [](const QDir &d) {
        return d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };

    testing::failWritesWith(ENOSPC);
    QCOMPARE(m_s->InserirEntidadeNova(nif, "Cheio", "c@exemplo.pt", "1", "N", ""), noSpaceText());
    QVERIFY(m_s->outcome().contains("sem espaço"));
    QCOMPARE(everything(outbox), QStringList());
    QVERIFY(m_s->LeTabela(nif, "Entidades", -1, 0).isEmpty()); // not registered without its mail

    testing::failWritesWith(0);
    QVERIFY(!registerEntity(*m_s, nif, "N").isEmpty());
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    const QStringList mails = everything(outbox);

    testing::failWritesWith(ENOSPC);
    try {
        m_s->UploadFile("a0.pdf", nif, "T001", QByteArray(4096, 'x'));
        QFAIL("stored on a full disk");
    } catch (const ServiceFault &e) {
        QCOMPARE(QString::fromUtf8(e.what()), noSpaceText());
    }
    QDirIterator it(m_dir->path() + "/files", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
    QVERIFY_THROWS_EXCEPTION(ServiceFault, m_s->EnviamailPwd(nif, "geral@exemplo.pt"));
    QCOMPARE(everything(outbox), mails);
    // Other failures are not reported as a full disk.
    testing::failWritesWith(EIO);
    QCOMPARE(m_s->UploadFile("a0.pdf", nif, "T001", "x"), false);
}

void TstCore::failedCommitLeavesNoMail()
{
    const QString nif = "501000061";
    QVERIFY(!registerEntity(*m_s, nif, "N").isEmpty());
    const QDir outbox(m_dir->path() + "/outbox");
    const QStringList before = outbox.entryList(QDir::Files);
    {
        // Rows that no commit accepts: a deferred reference to nothing, checked at COMMIT,
        // after the mail was written.
        Database db;
        db.open(m_dir->path() + "/orvela.db");
        db.exec("CREATE TABLE Nada (NIF TEXT PRIMARY KEY)");
        db.exec("CREATE TABLE Vigia (NIF TEXT REFERENCES Nada (NIF) DEFERRABLE INITIALLY DEFERRED)");
        db.exec("CREATE TRIGGER VigiaEntidades AFTER INSERT ON Entidades BEGIN INSERT INTO Vigia VALUES "
                "(NEW.NIF); END");
        db.exec("CREATE TRIGGER VigiaSenhas AFTER INSERT ON SenhasTemporarias BEGIN INSERT INTO Vigia "
                "VALUES (NEW.Utilizador); END");
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             m_s->InserirEntidadeNova("501000062", "Recusada", "r@exemplo.pt", "1", "N", ""));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_s->EnviamailPwd(nif, "geral@exemplo.pt"));
    QCOMPARE(outbox.entryList(QDir::Files), before);
    QVERIFY(m_s->LeTabela("501000062", "Entidades", -1, 0).isEmpty());
}

void TstCore::loginThrottle()
{
    QCOMPARE(LoginThrottle::delayAfter(4, 5), qint64(0));
    QCOMPARE(LoginThrottle::delayAfter(5, 5), qint64(1000));
    QCOMPARE(LoginThrottle::delayAfter(6, 5), qint64(2000));
    QCOMPARE(LoginThrottle::delayAfter(14, 5), qint64(512000));
    QCOMPARE(LoginThrottle::delayAfter(15, 5), qint64(15 * 60 * 1000));
    QCOMPARE(LoginThrottle::delayAfter(500, 5), qint64(15 * 60 * 1000));

    LoginThrottle t;
    qint64 now = 1000000;
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(t.failed("10.0.0.1", "ana", now), qint64(0));
    QVERIFY(!t.blocked("10.0.0.1", "ana", now));
    QCOMPARE(t.failed("10.0.0.1", "Ana", now), qint64(1000)); // a back-off starts; names without case
    QVERIFY(t.blocked("10.0.0.1", "rui", now + 999));         // the address, for every account
    QVERIFY(!t.blocked("10.0.0.2", "ana", now + 999));
    QVERIFY(!t.blocked("10.0.0.1", "ana", now + 1000));
    QCOMPARE(t.failed("10.0.0.1", "ana", now + 1000), qint64(2000)); // each failure doubles the wait
    // A success does not wipe the address's count: another account's log-in is no reset.
    t.succeeded("10.0.0.1", "rui");
    QVERIFY(t.blocked("10.0.0.1", "rui", now + 2999));
    // After an hour without failures, the count starts again.
    now += LoginThrottle::kForgetMs + 5000;
    QCOMPARE(t.failed("10.0.0.1", "ana", now), qint64(0));

    // One account from many addresses: its guessers wait, others do not.
    LoginThrottle u;
    for (int i = 0; i < 10; ++i)
        u.failed(QString("10.1.0.%1").arg(i), "eva", now);
    QVERIFY(u.blocked("10.1.0.3", "eva", now + 500));
    QVERIFY(!u.blocked("10.1.0.3", "rui", now + 500));
    QVERIFY(!u.blocked("10.1.0.99", "eva", now + 500));

    HourlyLimit h;
    for (int i = 0; i < 5; ++i)
        QVERIFY(h.take("10.0.0.1", 5, now + i));
    QVERIFY(!h.take("10.0.0.1", 5, now + 10));
    QVERIFY(h.take("10.0.0.2", 5, now + 10));
    QVERIFY(h.take("10.0.0.1", 5, now + 3600 * 1000));
}

void TstCore::throttleAttemptsCountedWhenTheyStart()
{
    const qint64 now = 5000000;
    LoginThrottle t;
    // Eight attempts begin before any check ends: five may be checked, three wait.
    int started = 0;
    for (int i = 0; i < 8; ++i)
        started += t.begin("10.0.0.1", "ana", false, now) == 0 ? 1 : 0;
    QCOMPARE(started, 5);
    QCOMPARE(t.begin("10.0.0.1", "ana", false, now), qint64(1000));
    // The account's owner at that address is held back by its own failures only.
    LoginThrottle o;
    QCOMPARE(o.begin("10.0.0.2", "eva", false, now), qint64(0));
    o.accepted("10.0.0.2", "eva", now);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(o.begin("10.0.0.2", "rui", false, now), qint64(0)); // a colleague's typing errors
    QVERIFY(o.begin("10.0.0.2", "rui", false, now) > 0);
    QCOMPARE(o.begin("10.0.0.2", "eva", false, now), qint64(0));
    o.accepted("10.0.0.2", "eva", now);
    QCOMPARE(o.begin("10.0.0.2", "luis", true, now), qint64(0)); // a live session of its own
    // Strangers at one account: a burst, then one a second, whatever their addresses.
    LoginThrottle r;
    for (int i = 0; i < LoginThrottle::kStrangerBurst; ++i)
        QCOMPARE(r.begin(QString("10.9.%1.1").arg(i), "alvo", false, now), qint64(0));
    QCOMPARE(r.begin("10.9.99.1", "alvo", false, now), qint64(1000));
    QCOMPARE(r.begin("10.9.99.1", "alvo", false, now + 1000), qint64(0));
    QVERIFY(r.begin("10.9.99.2", "alvo", false, now + 1000) > 0);
    QCOMPARE(r.begin("10.9.99.3", "outra", false, now + 1000), qint64(0));
}

QTEST_GUILESS_MAIN(TstCore)
#include "tst_core.moc"
