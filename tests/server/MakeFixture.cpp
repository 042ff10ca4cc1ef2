// Makes a small data folder through the real service, as a release leaves it: accounts of every
// kind, sessions, the configuration, entities, a submitted application with documents, copies
// with documents, an application still open, and mail in the outbox.
//
//   orvela-make-fixture DEST
//
// The upgrade tests open such a folder with the current service, so the one kept under
// tests/server/fixtures/ was made by the release named in its folder's name (build that release,
// run this program from it, and copy DEST there).
#include "ClientStatements.h"
#include "DataFolder.h"
#include "Endpoints.h"
#include "IOrvelaData1.h"
#include "Passwords.h"
#include "ServiceFixture.h"
#include "SessionCookie.h"
#include "SoapClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace client_statements;
using orvela::server::encodePassword;

namespace {

[[noreturn]] void fail(const QString &what, const ServiceFixture &service)
{
    std::fprintf(stderr, "orvela-make-fixture: %s\n%s\n", qPrintable(what), qPrintable(service.log()));
    std::exit(1);
}

// A small document whose bytes tell where it belongs, with every byte value in it.
QByteArray documentBytes(const QString &tag)
{
    QByteArray b = tag.toUtf8() + '\n';
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 || !orvela::server::initCrypto()) {
        std::fputs("usage: orvela-make-fixture DEST\n", stderr);
        return 64;
    }
    const QString dest = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (QDir(dest).exists() && !QDir(dest).isEmpty()) {
        std::fputs("orvela-make-fixture: DEST must be empty\n", stderr);
        return 64;
    }

    ServiceFixture service;
    QTemporaryDir programFolder;
    if (!service.start()) fail("the service did not start", service);
    setProgramFolder(programFolder.path());
    if (!service.writeClientConfig(programFolder.path())) fail("no client configuration", service);
    // Sessions by address first; one cookie session at the end.
    setSessionCookiesEnabled(false);
    const SoapClient c;
    auto check = [&](const QString &reply, const QString &what) {
        if (!reply.isEmpty()) fail(what + ": " + reply, service);
    };
    auto logIn = [&](const QString &user, const QString &password) {
        if (c.login(user, encodePassword(password)).isEmpty()) fail("log-in of " + user, service);
    };

    if (!service.addUser("admin", "senha-admin", 3) || !service.addUser("balcao", "senha-balcao", 2))
        fail("user add", service);
    logIn("admin", "senha-admin");
    check(GetIOrvelaData()->InserirConfiguracoes("candidaturas@vestral.example",
                                                 "Documentos|*.pdf;*.jpg;*.png", "2.0.0.2", "2.0.0.1", "", "",
                                                 "", "", 8, 4, 25),
          "configuration");

    auto registerEntity = [&](const QString &nif, const QString &tipo) {
        check(GetIOrvelaData()->InserirEntidadeNova(nif, "Entidade " + nif, "geral@exemplo.pt", "912345678",
                                                    tipo, tipo == "E" ? "E" : ""),
              "registration of " + nif);
        const QString temp = encodePassword(service.lastTemporaryPassword());
        if (c.login(nif, temp).isEmpty()) fail("first log-in of " + nif, service);
        check(GetIOrvelaData()->Alteralogin(nif, temp, encodePassword("senha-" + nif)), "password of " + nif);
    };

    // A submitted application of type E, with documents.
    const QString e = "501000001";
    registerEntity(e, "E");
    logIn(e, "senha-" + e);
    check(GetIOrvelaData()->InicioSubmissao(e, "2.0.0.2"), "opening");
    QStringList st{deleteFrom("Entidades_Tmp", e),
                   entityE(e, "Projeto " + e),
                   deleteFrom("EntidadesCAE_Tmp", e),
                   cae(e, 1, "90010"),
                   cae(e, 2, "90020"),
                   deleteFrom("EntidadesEstruturaSociataria_Tmp", e),
                   shareholder(e, 1, 60),
                   shareholder(e, 2, 40),
                   deleteFrom("ProspetivaEconomica_Tmp", e)};
    for (int i = 1; i <= 6; ++i)
        st << prospect(e, i, 1000 * i + 0.5, 10.4, 0);
    for (const QString &s : st)
        check(c.InserirTabela(s), s);
    const QString t001 = QString::fromUtf8("Cartão de cidadão0.pdf");
    for (const auto &[code, name] :
         {std::pair{QString("T001"), t001}, {QString("T006"), QString("CV0.docx")}}) {
        if (!c.upload(name, e, code, documentBytes(e + ' ' + code))) fail("upload " + name, service);
        check(c.InserirTabela(document(e, code, 0, name)), "document " + name);
    }
    if (GetIOrvelaData()->Submeter(e, e).left(9) != e) fail("submission of " + e, service);

    // Two copies with a document each.
    for (int n = 1; n <= 2; ++n) {
        check(GetIOrvelaData()->InicioCopia(e, "2.0.0.2"), "copy");
        check(c.InserirTabela(toCopy(entityE(e, QString("Cópia %1").arg(n)))), "copy row");
        check(c.InserirTabela(toCopy(cae(e, 1, QString::number(n)))), "copy CAE");
        if (!c.upload("Estatutos0.pdf", e, "T003", documentBytes(QString("copia %1").arg(n)), 1))
            fail("copy upload", service);
        check(c.InserirTabela(toCopy(document(e, "T003", 0, "Estatutos0.pdf"))), "copy document");
    }

    // Type S: submitted without documents, and a password recovery under way.
    const QString s = "501000002";
    registerEntity(s, "S");
    logIn(s, "senha-" + s);
    check(GetIOrvelaData()->InicioSubmissao(s, "2.0.0.2"), "opening S");
    check(c.InserirTabela(entityS(s, "Projeto " + s)), "row S");
    if (GetIOrvelaData()->Submeter(s, s).left(9) != s) fail("submission of " + s, service);
    if (!GetIOrvelaData()->EnviamailPwd(s, "geral@exemplo.pt")) fail("recovery of " + s, service);

    // Type N: an application still open, with a document sent.
    const QString n = "501000003";
    registerEntity(n, "N");
    logIn(n, "senha-" + n);
    check(GetIOrvelaData()->InicioSubmissao(n, "2.0.0.2"), "opening N");
    check(c.InserirTabela(entityN(n, "Projeto " + n)), "row N");
    if (!c.upload("Outro0.pdf", n, "T010", documentBytes(n + " T010"))) fail("upload N", service);

    // A session held by a cookie.
    setSessionCookiesEnabled(true);
    logIn("balcao", "senha-balcao");

    if (service.stop() != 0) fail("the service did not stop cleanly", service);
    if (!data_folder::copyTree(service.dataDir(), dest)) fail("copy to " + dest, service);
    std::printf("%s\n", qPrintable(dest));
    return 0;
}
