// The tools window and the configuration dialog through the real windows: the buttons of each
// user level and the dialogs they open, the configuration's round trip and its conversion
// errors, the maintenance tools against a service with and without maintenance, and the
// database backup into a documents folder that did not exist.

#include "Configuracao.h"
#include "Dialogs.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "Niveis.h"
#include "ProgramaTeste.h"
#include "ReplyDocument.h"
#include "ScriptedServer.h"
#include "ServiceFixture.h"
#include "UConfiguracoes.h"
#include "UCriaEntidades.h"
#include "UCriaUtilizadores.h"
#include "UFerramentas.h"
#include "ULogin.h"
#include "UNovoAcesso.h"
#include "UPedidoNovaPassword.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

namespace {

// Both administrator users sign in with kSenha.
const QString kAdmin = QStringLiteral("chefe");
const QString kSenha = QStringLiteral("senha-chefe");

// Turns the reply's root children into a map from tag to text. Deeper levels are flattened into
// their parent's text. A repeated tag keeps its last value.
QMap<QString, QString> campos(const QString &resposta)
{
    ReplyDocument d;
    d.LoadFromXML(resposta);
    QMap<QString, QString> m;
    for (QDomElement e = d.DocumentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        m.insert(e.tagName(), e.text());
    return m;
}

// A scripted HTTP 200 SOAP 1.2 reply whose return string is `texto`. `texto` is HTML-escaped, so
// XML such as "<configuracoes>" travels as string content.
QByteArray respostaTexto(const QByteArray &operacao, const QString &texto)
{
    return ScriptedServer::http(
        200, "application/soap+xml; charset=utf-8",
        ScriptedServer::soap12(ScriptedServer::response("urn:UOrvelaData-IOrvelaData", operacao,
                                                        "<return xsi:type=\"xsd:string\">" +
                                                            texto.toHtmlEscaped().toUtf8() + "</return>")));
}

// The local endpoint of a program folder pointed at a scripted server.
void apontaPara(const ProgramaTeste &programa, const ScriptedServer &servidor)
{
    // Opened WriteOnly, so any earlier Orvela.ini in the program folder is replaced. The QVERIFY
    // only returns from this helper, so the caller runs on either way.
    QFile ini(QDir(programa.path()).filePath(QStringLiteral("Orvela.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[endpoints]\nlocal=" + servidor.baseUrl().toLatin1() + "\n");
}

QByteArray conteudo(const QString &ficheiro)
{
    QFile f(ficheiro);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstFerramentas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void buttonsByLevel_data();
    void buttonsByLevel();
    void buttonsOpenTheirDialogs();
    void configurationRoundTrip();
    void configurationErrors_data();
    void configurationErrors();
    void configurationReplyFromScriptedServer();
    void mailPasswordFromEitherKindOfService_data();
    void mailPasswordFromEitherKindOfService();
    void maintenanceTools();
    void backupIntoNewFolder();
    void failedDownloadKeepsThePreviousBackup();
    void maintenanceToolsWithoutMaintenance(); // restarts the service: last

private:
    // Signs in through the login dialog, driven by a scripted action, and returns the window
    // shown.
    std::unique_ptr<TFVestralOrvela> janelaCom(const QString &user, const QString &senha);
    // Opens the configuration from the tools window; `acao` runs while it is shown.
    void abreConfiguracao(TFVestralOrvela &w, const std::function<void(TFConfiguracoes &)> &acao);
    // <Documents>/Orvela, where the database backup is saved.
    QString pastaCopias() const;

    std::unique_ptr<ProgramaTeste> m_programa;
    ServiceFixture m_servico;
    // HOME points here, so the documents location sits inside it and is missing until a backup
    // creates it.
    QTemporaryDir m_casa; // the user's home: its documents folder does not exist at first
};

void TstFerramentas::initTestCase()
{
    // Both variables must be set before anything asks QStandardPaths. The two checks after them
    // confirm the documents folder is inside the temporary home and does not yet exist.
    qputenv("HOME", QFile::encodeName(m_casa.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_casa.filePath(QStringLiteral(".config"))));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).startsWith(m_casa.path()));
    QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));

    Dialogs::setScripted(true);
    m_programa = std::make_unique<ProgramaTeste>(QString());
    // Started with maintenance enabled. Only the last test restarts it and expects the maintenance
    // tools to be disabled.
    QVERIFY2(m_servico.start({QStringLiteral("--maintenance")}), qPrintable(m_servico.log()));
    QVERIFY(m_servico.writeClientConfig(m_programa->path()));
    QVERIFY(m_servico.addUser(kAdmin, kSenha, NivelAdministrador));
    // kNIFManutencao signs in as an administrator. Its NIF in LContribuinte is what the
    // configuration dialog answers with the taller maintenance layout.
    QVERIFY(m_servico.addUser(kNIFManutencao, kSenha, NivelAdministrador));
}

void TstFerramentas::init()
{
    Dialogs::clearScript();
}

void TstFerramentas::cleanupTestCase()
{
    m_programa.reset();
}

QString TstFerramentas::pastaCopias() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Orvela");
}

std::unique_ptr<TFVestralOrvela> TstFerramentas::janelaCom(const QString &user, const QString &senha)
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->versao = QStringLiteral("2.0.0.2");
    // The action captures `w` by reference; it only runs inside BInicioSessaoClick, while `w` is
    // alive.
    Dialogs::setNextDialogAction([&](QDialog *) {
        w->FLogin->EUser->setText(user);
        w->FLogin->EPwd->setText(senha);
        w->FLogin->BLoginOK->click();
    });
    w->BInicioSessaoClick();
    // Drops the login action if no dialog used it, so it cannot answer a later dialog.
    Dialogs::clearScript();
    w->show();
    return w;
}

// Two queued actions: the first answers the tools window by clicking Button6, and the second
// answers the configuration dialog. `aberta` fails the test when the click on Image9 never reached
// the second dialog.
void TstFerramentas::abreConfiguracao(TFVestralOrvela &w, const std::function<void(TFConfiguracoes &)> &acao)
{
    bool aberta = false;
    Dialogs::setNextDialogAction([&](QDialog *) { w.FFerramentas->Button6->click(); });
    Dialogs::setNextDialogAction([&](QDialog *d) {
        aberta = true;
        acao(*qobject_cast<TFConfiguracoes *>(d));
    });
    QTest::mouseClick(w.Image9, Qt::LeftButton);
    QVERIFY(aberta);
}

void TstFerramentas::buttonsByLevel_data()
{
    // Expected visible buttons in the order Button2, Button1, Button3, Button4, Button6, BSair:
    // every level sees the two password tools and Sair, and higher levels add more.
    QTest::addColumn<int>("nivel");
    QTest::addColumn<QStringList>("botoes");
    const QStringList todos = {QStringLiteral("Alterar senha"), QStringLiteral("Recuperação de senha")};
    QTest::newRow("applicant or no session")
        << int(NivelCandidato) << todos + QStringList{QStringLiteral("Sair")};
    QTest::newRow("back office") << int(NivelBackOffice)
                                 << todos +
                                        QStringList{QStringLiteral("Cria entidades"), QStringLiteral("Sair")};
    QTest::newRow("administrator") << int(NivelAdministrador)
                                   << todos + QStringList{QStringLiteral("Cria entidades"),
                                                          QStringLiteral("Cria utilizadores"),
                                                          QStringLiteral("Configurações"),
                                                          QStringLiteral("Sair")};
}

void TstFerramentas::buttonsByLevel()
{
    QFETCH(int, nivel);
    QFETCH(QStringList, botoes);
    TFVestralOrvela w;
    w.show();
    // The same window, shown again after the level changed, follows the new level.
    for (const int antes : {int(NivelAdministrador), int(NivelCandidato), nivel}) {
        w.TipoUser = qint16(antes);
        QStringList vistos;
        Dialogs::setNextDialogAction([&](QDialog *d) {
            QCOMPARE(d, static_cast<QDialog *>(w.FFerramentas));
            QCOMPARE(d->windowTitle(), QStringLiteral("Ferramentas"));
            for (QPushButton *b : {w.FFerramentas->Button2, w.FFerramentas->Button1, w.FFerramentas->Button3,
                                   w.FFerramentas->Button4, w.FFerramentas->Button6, w.FFerramentas->BSair})
                if (b->isVisible()) vistos << b->text();
            // Sair closes the tools window so that the click on Image9 returns.
            w.FFerramentas->BSair->click();
            QVERIFY(!d->isVisible());
        });
        QTest::mouseClick(w.Image9, Qt::LeftButton);
        // Only the last pass, at the level under test, is compared.
        if (antes == nivel) QCOMPARE(vistos, botoes);
    }
}

void TstFerramentas::buttonsOpenTheirDialogs()
{
    TFVestralOrvela w;
    w.show();
    w.TipoUser = NivelAdministrador;
    struct Caso
    {
        QPushButton *botao;
        QDialog *dialogo;
    };
    // Each tools button paired with the window's dialog it must open.
    const Caso casos[] = {
        {w.FFerramentas->Button2, w.FNovoAcesso},    {w.FFerramentas->Button1, w.FPedidoNovaPassword},
        {w.FFerramentas->Button3, w.FCriaEntidades}, {w.FFerramentas->Button4, w.FCriaUtilizadores},
        {w.FFerramentas->Button6, w.FConfiguracoes},
    };
    for (const Caso &c : casos) {
        QDialog *aberto = nullptr;
        Dialogs::setNextDialogAction([&](QDialog *) { c.botao->click(); });
        Dialogs::setNextDialogAction([&](QDialog *d) { aberto = d; });
        QTest::mouseClick(w.Image9, Qt::LeftButton);
        QCOMPARE(aberto, c.dialogo);
    }
    Dialogs::clearScript();

    // A successful password change from the tools window closes the tools window too.
    auto a = janelaCom(kAdmin, kSenha);
    bool ferramentasAbertaNoFim = true;
    Dialogs::setNextDialogAction([&](QDialog *) { a->FFerramentas->Button2->click(); });
    Dialogs::setNextDialogAction([&](QDialog *) {
        // The user edit is disabled because the session already names the user.
        QVERIFY(!a->FNovoAcesso->EUser->isEnabled());
        a->FNovoAcesso->EPasswordAnt->setText(kSenha);
        a->FNovoAcesso->EPasswordNova1->setText(kSenha);
        a->FNovoAcesso->EPasswordNova2->setText(kSenha);
        a->FNovoAcesso->BNovoAcessoOK->click();
        ferramentasAbertaNoFim = a->FFerramentas->isVisible();
    });
    QTest::mouseClick(a->Image9, Qt::LeftButton);
    // No message box may be shown, since any message would mean the change failed.
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QVERIFY(!ferramentasAbertaNoFim);
}

void TstFerramentas::configurationRoundTrip()
{
    auto w = janelaCom(kAdmin, kSenha);
    QCOMPARE(w->TipoUser, qint16(NivelAdministrador));
    const QMap<QString, QString> valores = {
        {QStringLiteral("EMailNot"), QStringLiteral("avisos@vestral.pt")},
        {QStringLiteral("ETipoFich"), QStringLiteral("Ficheiros |*.pdf;*.jpg")},
        {QStringLiteral("ETAmMax"), QStringLiteral("12")},
        {QStringLiteral("EUVer"), QStringLiteral("2.0.0.1")},
        {QStringLiteral("EUvpS"), QStringLiteral("2.0.0.2")},
        {QStringLiteral("ENumMax"), QStringLiteral("7")},
        {QStringLiteral("Esmtp_host"), QStringLiteral("smtp.vestral.pt")},
        {QStringLiteral("Esmtp_port"), QStringLiteral("587")},
        {QStringLiteral("Esmtp_noreply_address"), QStringLiteral("noreply@vestral.pt")},
        {QStringLiteral("Esmtp_username"), QStringLiteral("orvela")},
        {QStringLiteral("Esmtp_password"), QStringLiteral("pa ss&<word>")},
    };
    abreConfiguracao(*w, [&](TFConfiguracoes &c) {
        // kAdmin is not the maintenance NIF, so the dialog has the normal height and the
        // maintenance controls are hidden and disabled.
        QCOMPARE(c.height(), TFConfiguracoes::kAlturaNormal);
        for (QWidget *m : {static_cast<QWidget *>(c.EQuerys), static_cast<QWidget *>(c.BCpBD),
                           static_cast<QWidget *>(c.BQueryExecSQL)}) {
            QVERIFY(!m->isVisible());
            QVERIFY(!m->isEnabled());
        }
        QCOMPARE(c.ETipoFich->placeholderText(),
                 QStringLiteral("Exemplo (Ficheiros |*.pdf;*.bmp;*.txt;*.jpmg )"));
        QCOMPARE(c.ETipoFich->maxLength(), 200);
        QCOMPARE(c.Esmtp_port->maxLength(), 15);
        // The mail password is hidden until the toggle shows it.
        QCOMPARE(c.Esmtp_password->echoMode(), QLineEdit::Password);
        c.AMostraSenha->trigger();
        QCOMPARE(c.Esmtp_password->echoMode(), QLineEdit::Normal);
        c.AMostraSenha->trigger();
        QCOMPARE(c.Esmtp_password->echoMode(), QLineEdit::Password);
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            c.edit(it.key())->setText(QStringLiteral("  ") + it.value() + QStringLiteral(" "));
        c.ETAmMax->setText(valores.value(QStringLiteral("ETAmMax"))); // digits only
        c.BLoginOK->click();
        QVERIFY(!c.isVisible());
    });
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));

    // Every value comes back but the mail password, which the service keeps to itself.
    const QMap<QString, QString> lidos = campos(GetIOrvelaData()->leConfiguracoes());
    // The reply leaves out the mail password's element.
    QVERIFY(!lidos.contains(QString::fromLatin1(kElementoSenhaCorreio)));
    // camposConfiguracao pairs each reply element with the edit that shows it. Every pair but the
    // password must round-trip.
    for (const CampoConfiguracao &c : camposConfiguracao())
        if (qstrcmp(c.elemento, kElementoSenhaCorreio) != 0)
            QCOMPARE(lidos.value(QString::fromLatin1(c.elemento)),
                     valores.value(QString::fromLatin1(c.edit)));

    // Emptied edits come back from the service at the next opening; the password's edit is
    // empty and says that the stored one is kept.
    for (const CampoConfiguracao &c : camposConfiguracao())
        w->FConfiguracoes->edit(QString::fromLatin1(c.edit))->clear();
    abreConfiguracao(*w, [&](TFConfiguracoes &c) {
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            if (it.key() != QLatin1String("Esmtp_password")) QCOMPARE(c.edit(it.key())->text(), it.value());
        QCOMPARE(c.Esmtp_password->text(), QString());
        QCOMPARE(c.Esmtp_password->placeholderText(), kSenhaCorreioGuardada);
        // The statement is set and the dialog cancelled; the check after this call confirms that
        // closing empties it.
        c.EQuerys->setText(QStringLiteral("x"));
        c.BLoginCancela->click();
        QVERIFY(!c.isVisible());
    });
    QVERIFY(w->FConfiguracoes->EQuerys->text().isEmpty()); // closing empties the statement
}

void TstFerramentas::configurationErrors_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensagem");
    // Text that does not convert to an integer fails in the client with the same message form.
    // "70000" does convert, so its refusal comes from the service.
    QTest::newRow("empty port") << QStringLiteral("Esmtp_port") << QString()
                                << QStringLiteral(
                                       "Ocorreu um erro ao Gravar: '' não é um valor inteiro válido");
    QTest::newRow("attachments not a number")
        << QStringLiteral("ENumMax") << QStringLiteral("cinco")
        << QStringLiteral("Ocorreu um erro ao Gravar: 'cinco' não é um valor inteiro válido");
    QTest::newRow("empty maximum size")
        << QStringLiteral("ETAmMax") << QString()
        << QStringLiteral("Ocorreu um erro ao Gravar: '' não é um valor inteiro válido");
    QTest::newRow("port the service refuses")
        << QStringLiteral("Esmtp_port") << QStringLiteral("70000")
        << QStringLiteral("Ocorreu um erro ao Gravar: Valores numéricos inválidos.");
}

void TstFerramentas::configurationErrors()
{
    QFETCH(QString, edit);
    QFETCH(QString, texto);
    QFETCH(QString, mensagem);
    auto w = janelaCom(kAdmin, kSenha);
    // A snapshot to show that a refused save stores nothing.
    const QString antes = GetIOrvelaData()->leConfiguracoes();
    abreConfiguracao(*w, [&](TFConfiguracoes &c) {
        // A valid change made alongside the bad one; it must not be stored either.
        c.EMailNot->setText(QStringLiteral("outro@vestral.pt"));
        c.edit(edit)->setText(texto);
        c.BLoginOK->click();
        QVERIFY(c.isVisible()); // stays open with its edits
        QCOMPARE(c.edit(edit)->text(), texto);
    });
    QCOMPARE(Dialogs::shownTexts(), QStringList{mensagem});
    // The message is shown as an error.
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Shown::Error);
    QCOMPARE(GetIOrvelaData()->leConfiguracoes(), antes); // nothing stored
}

void TstFerramentas::configurationReplyFromScriptedServer()
{
    // No sign-in. The level is set directly, and the NIF is padded with blanks, yet the dialog
    // takes the maintenance layout, so the NIF is compared trimmed.
    auto w = std::make_unique<TFVestralOrvela>();
    w->show();
    w->TipoUser = NivelAdministrador;
    w->LContribuinte->setText(QStringLiteral(" ") + kNIFManutencao + QStringLiteral(" "));
    ScriptedServer servidor;
    const ProgramaTeste programa(QStringLiteral("Local.cfg"));
    apontaPara(programa, servidor);

    // A reply without smtp_port empties that edit; the size comes as it is, the rest trimmed.
    w->FConfiguracoes->Esmtp_port->setText(QStringLiteral("25"));
    // Replies are consumed in order: leConfiguracoes when the dialog opens, then QryDados when
    // BQueryExecSQL is clicked.
    servidor.reply(respostaTexto(
        "leConfiguracoes", QStringLiteral("<configuracoes><smtp_host> mail.pt </smtp_host>"
                                          "<tamanho_maximo_ficheiros_mb> 9 </tamanho_maximo_ficheiros_mb>"
                                          "</configuracoes>")));
    servidor.reply(respostaTexto("QryDados", QString())); // the empty statement, sent as it is
    abreConfiguracao(*w, [&](TFConfiguracoes &c) {
        QCOMPARE(c.height(), TFConfiguracoes::kAlturaManutencao);
        QVERIFY(c.EQuerys->isVisible() && c.BCpBD->isVisible() && c.BQueryExecSQL->isVisible());
        QCOMPARE(c.Esmtp_port->text(), QString());
        QCOMPARE(c.Esmtp_host->text(), QStringLiteral("mail.pt"));
        // The size edit keeps the reply's blanks, unlike the host.
        QCOMPARE(c.ETAmMax->text(), QStringLiteral(" 9 "));
        c.BQueryExecSQL->click();
    });
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Query executado.")});
    const QByteArray pedido = servidor.requests().last().body;
    // The empty statement may be serialized as an empty element or a self-closing one.
    QVERIFY2(pedido.contains("<Qry xsi:type=\"xsd:string\"></Qry>") ||
                 pedido.contains("<Qry xsi:type=\"xsd:string\"/>"),
             pedido.constData());
    QVERIFY(pedido.contains("<TpQry xsi:type=\"xsd:int\">0</TpQry>"));

    // A failed loading is reported by the application-wide report; the dialog still opens
    // with what its edits held.
    Dialogs::clearScript();
    // A SOAP fault with HTTP 500 as the reply to the configuration's loading.
    servidor.reply(ScriptedServer::http(500, "application/soap+xml; charset=utf-8",
                                        ScriptedServer::soap12Fault("Configuração indisponível")));
    abreConfiguracao(*w, [&](TFConfiguracoes &c) {
        QVERIFY(c.isVisible());
        QCOMPARE(c.Esmtp_host->text(), QStringLiteral("mail.pt"));
    });
    // The fault's text is the one message shown.
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Configuração indisponível")});
}

void TstFerramentas::mailPasswordFromEitherKindOfService_data()
{
    QTest::addColumn<QString>("elemento"); // the reply's password element, or nothing
    QTest::addColumn<QString>("mostrada");
    QTest::addColumn<QString>("aviso");
    // Three kinds of service: one that never sends the password, which gives an empty edit and the
    // "kept" placeholder; one that sends it, shown trimmed; and one that sends it empty.
    QTest::newRow("write-only service") << QString() << QString() << kSenhaCorreioGuardada;
    QTest::newRow("service that sends it")
        << QStringLiteral("<smtp_password> antiga </smtp_password>") << QStringLiteral("antiga") << QString();
    QTest::newRow("service that sends it empty")
        << QStringLiteral("<smtp_password></smtp_password>") << QString() << QString();
}

void TstFerramentas::mailPasswordFromEitherKindOfService()
{
    QFETCH(QString, elemento);
    QFETCH(QString, mostrada);
    QFETCH(QString, aviso);
    auto w = std::make_unique<TFVestralOrvela>();
    w->show();
    w->TipoUser = NivelAdministrador;
    ScriptedServer servidor;
    const ProgramaTeste programa(QStringLiteral("Local.cfg"));
    apontaPara(programa, servidor);
    // Whatever an earlier opening left in the edit, shown.
    w->FConfiguracoes->Esmtp_password->setText(QStringLiteral("de antes"));
    w->FConfiguracoes->AMostraSenha->setChecked(true);
    servidor.reply(respostaTexto(
        "leConfiguracoes",
        QStringLiteral("<configuracoes><tamanho_maximo_ficheiros_mb>9</tamanho_maximo_ficheiros_mb>"
                       "<numero_max_anexos>5</numero_max_anexos><smtp_port>587</smtp_port>") +
            elemento + QStringLiteral("</configuracoes>")));
    // The reply to the save that BLoginOK sends.
    servidor.reply(respostaTexto("InserirConfiguracoes", QString()));
    abreConfiguracao(*w, [&](TFConfiguracoes &c) {
        QCOMPARE(c.Esmtp_password->text(), mostrada);
        QCOMPARE(c.Esmtp_password->placeholderText(), aviso);
        // With the placeholder shown, the edit is back to password mode even though the toggle was
        // left on.
        if (!aviso.isEmpty()) QCOMPARE(c.Esmtp_password->echoMode(), QLineEdit::Password);
        c.BLoginOK->click();
        QVERIFY(!c.isVisible());
    });
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    // What was shown is what is sent: the empty text keeps the password a service holds.
    const QByteArray pedido = servidor.requests().last().body;
    // The text shown is the text sent. An empty text may travel as a self-closing element.
    QVERIFY2(
        pedido.contains("<smtp_password xsi:type=\"xsd:string\">" + mostrada.toUtf8() + "</smtp_password>") ||
            (mostrada.isEmpty() && pedido.contains("<smtp_password xsi:type=\"xsd:string\"/>")),
        pedido.constData());
}

void TstFerramentas::maintenanceTools()
{
    auto w = janelaCom(kNIFManutencao, kSenha);
    QCOMPARE(w->LContribuinte->text(), kNIFManutencao);
    struct Caso
    {
        QString instrucao;
        QString mensagem; // a prefix
    };
    // The UPDATE's effect is checked after the loop. The empty statement also reports success, and
    // invalid text gives the error prefix followed by the service's message.
    const Caso casos[] = {
        {QStringLiteral("UPDATE Configuracoes SET Mail_Notificacao = 'manutencao@vestral.pt' WHERE Id = 1"),
         QStringLiteral("Query executado.")},
        {QString(), QStringLiteral("Query executado.")},
        {QStringLiteral("isto não é uma instrução"), QStringLiteral("Ocorreu um erro ao executar query: ")},
    };
    for (const Caso &caso : casos) {
        // Clearing the script before each case keeps only that case's message in shownTexts.
        Dialogs::clearScript();
        abreConfiguracao(*w, [&](TFConfiguracoes &c) {
            QCOMPARE(c.height(), TFConfiguracoes::kAlturaManutencao);
            QVERIFY(c.EQuerys->isEnabled());
            c.EQuerys->setText(caso.instrucao);
            c.BQueryExecSQL->click();
        });
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY2(Dialogs::shownTexts().first().startsWith(caso.mensagem),
                 qPrintable(Dialogs::shownTexts().first()));
    }
    QCOMPARE(campos(GetIOrvelaData()->leConfiguracoes()).value(QStringLiteral("mail_notificacao")),
             QStringLiteral("manutencao@vestral.pt"));
}

void TstFerramentas::backupIntoNewFolder()
{
    // The documents folder still does not exist here, so the backup must create it.
    QVERIFY(!QFileInfo::exists(pastaCopias()));
    auto w = janelaCom(kNIFManutencao, kSenha);
    abreConfiguracao(*w, [&](TFConfiguracoes &c) { c.BCpBD->click(); });
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Cópia executada com sucesso")});
    const QString copia = pastaCopias() + QStringLiteral("/OrvelaDB.bak");
    const QByteArray recebido = conteudo(copia);
    // The backup holds the bytes of an SQLite database file.
    QVERIFY(recebido.startsWith("SQLite format 3"));

    // The same backup fetched again, with nothing changed since, byte for byte.
    QCOMPARE(GetIOrvelaData()->CpBD(0), QString());
    const QByteArray outra =
        GetIOrvela()->DownloadFile(kFicheiroCopiaServico, QStringLiteral("0"), QStringLiteral("0")).data();
    GetIOrvelaData()->CpBD(2);
    QCOMPARE(recebido.size(), outra.size());
    QVERIFY(recebido == outra);
    // The service's copy is gone after the second call.
    QVERIFY_THROWS_EXCEPTION(
        ServiceError,
        GetIOrvela()->DownloadFile(kFicheiroCopiaServico, QStringLiteral("0"), QStringLiteral("0")));
}

void TstFerramentas::failedDownloadKeepsThePreviousBackup()
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->show();
    w->TipoUser = NivelAdministrador;
    w->LContribuinte->setText(kNIFManutencao);
    // A previous backup with known content, which both failures must leave untouched.
    QVERIFY(QDir().mkpath(pastaCopias()));
    const QString copia = pastaCopias() + QStringLiteral("/OrvelaDB.bak");
    {
        QFile f(copia);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("cópia anterior");
    }
    ScriptedServer servidor;
    const ProgramaTeste programa(QStringLiteral("Local.cfg"));
    apontaPara(programa, servidor);
    struct Caso
    {
        const char *nome;
        std::function<void()> falha;
    };
    // The download fails after the copy was made: the connection closes, or the part is cut.
    const QByteArray envelope = ScriptedServer::soap11(
        ScriptedServer::response("urn:OrvelaIntf-IOrvela", "DownloadFile", "<return href=\"cid:copia\"/>"));
    // A MIME reply with a 4096-byte attachment, minus its last 1500 bytes, so the body ends before
    // the part does.
    QByteArray cortada = ScriptedServer::mimeHttp(envelope, "copia", QByteArray(4096, 'x'));
    cortada.chop(1500);
    const Caso casos[] = {
        {"closed", [&] { servidor.closeAtOnce(); }},
        {"cut", [&] { servidor.reply(cortada); }},
    };
    for (const Caso &caso : casos) {
        Dialogs::clearScript();
        // Replies in the order used: the configuration's loading, the copy on the service, then
        // the failing download.
        servidor.reply(respostaTexto("leConfiguracoes", QString()));
        servidor.reply(respostaTexto("CpBD", QString()));
        caso.falha();
        abreConfiguracao(*w, [&](TFConfiguracoes &c) { c.BCpBD->click(); });
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY2(Dialogs::shownTexts().first().startsWith(QStringLiteral("Ocorreu um erro: ")), caso.nome);
        QCOMPARE(conteudo(copia), QByteArray("cópia anterior"));
        // No partial or temporary file is left beside the previous backup.
        QCOMPARE(QDir(pastaCopias()).entryList(QDir::Files), QStringList{QStringLiteral("OrvelaDB.bak")});
    }
}

void TstFerramentas::maintenanceToolsWithoutMaintenance()
{
    QVERIFY2(m_servico.restart(), qPrintable(m_servico.log()));
    QVERIFY(m_servico.writeClientConfig(m_programa->path()));
    auto w = janelaCom(kNIFManutencao, kSenha);
    const QString desativadas =
        QStringLiteral("As ferramentas de manutenção estão desativadas neste serviço.");
    // Both tools tried in one opening. Each reports its own error prefix followed by the service's
    // refusal, in the order they were clicked.
    abreConfiguracao(*w, [&](TFConfiguracoes &c) {
        c.EQuerys->setText(QStringLiteral("DELETE FROM Utilizadores"));
        c.BQueryExecSQL->click();
        c.BCpBD->click();
    });
    QCOMPARE(Dialogs::shownTexts(),
             (QStringList{QStringLiteral("Ocorreu um erro ao executar query: ") + desativadas,
                          QStringLiteral("Ocorreu um erro: ") + desativadas}));
}

QTEST_MAIN(TstFerramentas)
#include "tst_ferramentas.moc"
