// Log-ins that go wrong: a wrong password whatever the form's NIF, no service, a refused
// certificate, refused or abandoned log-ins that must leave no session, unreadable replies,
// a password changed without a session; error lines that stay; the registration centred.

#include "SessionFixture.h"

// Qt Test drives the private slots: initTestCase runs once first, init runs before every test
// function and every data row, and cleanupTestCase runs once at the end. Each _data slot feeds
// rows that its test reads with QFETCH.
class TstSessionFaults : public QObject, protected SessionFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void wrongPasswordWhateverTheFormNif_data();
    void wrongPasswordWhateverTheFormNif();
    void serviceUnreachable();
    void waitAfterRepeatedFailures();
    void certificateRefusedAtLogIn_data();
    void certificateRefusedAtLogIn();
    void refusedLogInLeavesNoSessionCookie_data();
    void refusedLogInLeavesNoSessionCookie();
    void passwordChangeAfterFixingTheConfirmation();
    void unreadableLogInReplies_data();
    void unreadableLogInReplies();
    void passwordChangedButSessionNotOpened_data();
    void passwordChangedButSessionNotOpened();
    void errorLineStaysUntilTheUserMoves_data();
    void errorLineStaysUntilTheUserMoves();
    void registrationCentredOnScreen();
};

void TstSessionFaults::initTestCase()
{
    // This runs once before any row, so whatever startSuite prepares is in place for every
    // janela() and service call below.
    startSuite();
}

void TstSessionFaults::init()
{
    // The rows share one process, so a dialog action or answer scripted in one row must not carry
    // into the next.
    Dialogs::clearScript();
}

void TstSessionFaults::cleanupTestCase()
{
    // This runs once after the last row and closes what startSuite opened.
    endSuite();
}

void TstSessionFaults::wrongPasswordWhateverTheFormNif_data()
{
    // The three rows cover the form NIF equal to the account's kNIF, equal to another entity's
    // NIF, and empty.
    QTest::addColumn<QString>("nifFormulario");
    QTest::newRow("form NIF of the account (after a log-out)") << kNIF;
    QTest::newRow("form NIF of another entity") << "123456789";
    QTest::newRow("no form NIF") << "";
}

// A refused log-in has no NIF to compare the form with: the password is what is wrong.
void TstSessionFaults::wrongPasswordWhateverTheFormNif()
{
    QFETCH(QString, nifFormulario);
    ServicoScriptado servico;
    // The log-in reply carries an empty document, which the client reads as refused credentials.
    servico.servidor.reply(respostaDados("login", QString()));
    auto w = janela();
    // The form NIF is set before the log-in, so each row reaches the refusal with a different NIF
    // in the form.
    w->ENIF->setText(nifFormulario);
    QStringList erros;
    entra(*w, kNIF, QStringLiteral("errada2"), &erros);
    // There is exactly one line and no "Não é possivel iniciar sessão!" line, unlike the service
    // failures tested below.
    QCOMPARE(erros, QStringList{QStringLiteral("Utilizador/Senha inválida!")});
    QVERIFY(!w->cSessaoIniciada);
    // No message box is shown: the refusal appears only in the dialog's error line.
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

// After repeated failures from this address the service will not check a password for a while:
// its answer, with the wait, is the dialog's one line; neither a wrong password nor a service
// out of reach is claimed, and the next attempt is checked again.
void TstSessionFaults::waitAfterRepeatedFailures()
{
    const QString espera = QStringLiteral(
        "Demasiadas tentativas falhadas a partir deste endereço. Tente de novo dentro de 37 s.");
    ServicoScriptado servico;
    // The replies are queued in order. The first is an HTTP 500 with a SOAP 1.2 fault whose text
    // is the wait message. The second, empty log-in reply answers the next attempt.
    servico.servidor.reply(
        ScriptedServer::http(500, "application/soap+xml; charset=utf-8", ScriptedServer::soap12Fault(espera.toUtf8())));
    servico.servidor.reply(respostaDados("login", QString()));
    auto w = janela();
    QStringList erros;
    entra(*w, kNIF, QStringLiteral("outra"), &erros);
    // The fault text is passed through unchanged as the only line, with no generic prefix line.
    QCOMPARE(erros, QStringList{espera});
    QVERIFY(!w->cSessaoIniciada);
    QVERIFY(Dialogs::shownTexts().isEmpty());

    // The list is cleared so the comparison below sees only the second attempt's lines.
    erros.clear();
    entra(*w, kNIF, QStringLiteral("outra"), &erros);
    // The second attempt gets the queued empty reply and is reported as a wrong password, so the
    // client keeps no wait of its own between attempts.
    QCOMPARE(erros, QStringList{QStringLiteral("Utilizador/Senha inválida!")});
}

void TstSessionFaults::serviceUnreachable()
{
    // This uses a separate program folder whose Orvela.ini is written below.
    const ProgramaTeste outro(QStringLiteral("Local.cfg"));
    QFile ini(QDir(outro.path()).filePath(QStringLiteral("Orvela.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The endpoint points at a loopback address, and no ScriptedServer is started in this test.
    ini.write("[endpoints]\nlocal=http://127.0.0.1:9/orvela\n");
    ini.close();
    auto w = janela();
    w->ENIF->setText(QStringLiteral("123456789")); // a form NIF tells nothing either
    QStringList erros;
    entra(*w, kNIF, QStringLiteral("senha-certa"), &erros);
    // The service message is shown once as a box and also appears as the second of the two error
    // lines.
    QCOMPARE(Dialogs::shownTexts(), QStringList{TFLogin::kSemServico});
    // The service said nothing about the password.
    QCOMPARE(erros, (QStringList{QStringLiteral("Não é possivel iniciar sessão!"), TFLogin::kSemServico}));
    QVERIFY(!w->cSessaoIniciada);
}

void TstSessionFaults::certificateRefusedAtLogIn_data()
{
    // confiavel decides whether the certificate is installed as an extra CA. texto is the exact
    // line expected in both the box and the error list.
    QTest::addColumn<QByteArray>("certificadoPara");
    QTest::addColumn<bool>("confiavel");
    QTest::addColumn<QString>("texto");
    // The certificate names the right host but is not trusted, so the refusal is about the issuer.
    QTest::newRow("unknown issuer")
        << QByteArray("127.0.0.1") << false
        << "O certificado do serviço 127.0.0.1 não foi aceite (emitido por uma entidade desconhecida): a "
           "ligação segura foi recusada.";
    // The certificate is trusted but issued for another name, so the refusal is about the host
    // name.
    QTest::newRow("another name") << QByteArray("outro.exemplo.pt") << true
                                  << "O certificado apresentado não é do serviço 127.0.0.1: a ligação segura "
                                     "foi recusada.";
}

// The first call a user makes tells a refused certificate as such, never as a network fault or a
// wrong password.
void TstSessionFaults::certificateRefusedAtLogIn()
{
    QFETCH(QByteArray, certificadoPara);
    QFETCH(bool, confiavel);
    QFETCH(QString, texto);
    ScriptedServer servidor;
    QByteArray certificado, chave;
    // The certificate is self-signed, so the same PEM serves below as the CA file when the row
    // trusts it.
    ScriptedServer::selfSignedCertificate(certificadoPara, certificado, chave);
    servidor.useTls(certificado, chave);
    const ProgramaTeste programa(QStringLiteral("Local.cfg"));
    const QDir pasta(programa.path());
    QFile ini(pasta.filePath(QStringLiteral("Orvela.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The endpoint is the TLS server's own base URL, so the host compared is the one in that URL.
    ini.write("[endpoints]\nlocal=" + servidor.baseUrl().toLatin1() + "\n");
    ini.close();
    QFile ca(pasta.filePath(QStringLiteral("ca.pem")));
    QVERIFY(ca.open(QIODevice::WriteOnly));
    ca.write(certificado);
    ca.close();
    // Only the trusted row installs the CA file. An empty string installs none.
    setExtraCaFile(confiavel ? ca.fileName() : QString());
    // The guard resets the extra CA file even when a QCOMPARE or QVERIFY returns early, so later
    // tests do not inherit the trust.
    const auto semCa = qScopeGuard([] { setExtraCaFile(QString()); });

    auto w = janela();
    w->ENIF->setText(QStringLiteral("123456789"));
    QStringList erros;
    entra(*w, kNIF, QStringLiteral("senha-certa"), &erros);
    QCOMPARE(Dialogs::shownTexts(), QStringList{texto});
    QCOMPARE(erros, (QStringList{QStringLiteral("Não é possivel iniciar sessão!"), texto}));
    QVERIFY(!w->cSessaoIniciada);
    // No request was recorded, so the refusal happened in the handshake, before any SOAP call
    // reached the server.
    QVERIFY(servidor.requests().isEmpty());
}

void TstSessionFaults::refusedLogInLeavesNoSessionCookie_data()
{
    // Each case is a distinct way a log-in ends without a session after the service has already
    // set a cookie.
    QTest::addColumn<QString>("caso");
    QTest::newRow("form NIF differs") << "nif";
    QTest::newRow("unreadable flag") << "flag";
    QTest::newRow("forced password change cancelled") << "temporaria";
    QTest::newRow("password change cancelled after the old password checked") << "alterar";
}

// A log-in the client refuses or the user abandons must not leave the account's live session
// to the calls that follow.
void TstSessionFaults::refusedLogInLeavesNoSessionCookie()
{
    QFETCH(QString, caso);
    const QString nif = QStringLiteral("501234560");
    // Every scripted log-in reply sets this cookie, so each case has a live session cookie that
    // could leak.
    const QByteArray comCookie = "Set-Cookie: orvela_sessao=f00d; HttpOnly; Path=/\r\n";
    // The login document is HTML-escaped because it travels as the text of an xsd:string return
    // element. flag is the only part that varies.
    auto loginComCookie = [&](const QString &flag) {
        return ScriptedServer::http(
            200, "application/soap+xml; charset=utf-8",
            ScriptedServer::soap12(ScriptedServer::response(
                "urn:UOrvelaData-IOrvelaData", "login",
                "<return xsi:type=\"xsd:string\">" + documentoLogin(nif, nif, flag).toHtmlEscaped().toUtf8() +
                    "</return>")),
            comCookie);
    };
    ServicoScriptado servico;
    ScriptedServer &s = servico.servidor;
    auto w = janela();
    // In this case the change dialog is used directly. The new passwords differ in their last
    // digit, so OK fails on the confirmation, and then the user cancels.
    if (caso == QLatin1String("alterar")) {
        s.reply(loginComCookie(QStringLiteral("1")));
        s.reply(respostaDados("LeTabela", QString()));
        Dialogs::setNextDialogAction([&](QDialog *) {
            TFNovoAcesso &d = *w->FNovoAcesso;
            d.EUser->setText(nif);
            d.EPasswordAnt->setText(QStringLiteral("antiga-1"));
            d.EPasswordNova1->setText(QStringLiteral("123456"));
            d.EPasswordNova2->setText(QStringLiteral("123457"));
            d.BNovoAcessoOK->click();
            QCOMPARE(d.LDadosInvalidos->text(), QStringLiteral("Confirmação da nova senha é diferente"));
            d.BNovoAcessoCancela->click();
        });
        Dialogs::exec(w->FNovoAcesso);
    } else {
        // The reply below names 501234560, so this form NIF does not match it.
        if (caso == QLatin1String("nif")) w->ENIF->setText(QStringLiteral("123456789"));
        // "três" is not a number, "0" leads to the forced password change, and "1" is an ordinary
        // log-in.
        s.reply(loginComCookie(caso == QLatin1String("flag")         ? QStringLiteral("três")
                               : caso == QLatin1String("temporaria") ? QStringLiteral("0")
                                                                     : QStringLiteral("1")));
        // Only the cases that can get past the flag are given a table reply.
        if (caso != QLatin1String("flag")) s.reply(respostaDados("LeTabela", QString()));
        // The action fills in the log-in dialog and presses OK. If the dialog is still up because
        // the log-in was refused, it cancels so control returns to the test.
        Dialogs::setNextDialogAction([&](QDialog *) {
            w->FLogin->EUser->setText(nif);
            w->FLogin->EPwd->setText(QStringLiteral("senha"));
            w->FLogin->BLoginOK->click();
            if (w->FLogin->isVisible()) w->FLogin->BLoginCancela->click();
        });
        // The second queued action is consumed by the change dialog that flag "0" opens, and
        // cancels it.
        if (caso == QLatin1String("temporaria"))
            Dialogs::setNextDialogAction([&](QDialog *) { w->FNovoAcesso->BNovoAcessoCancela->click(); });
        w->BInicioSessaoClick();
    }
    QVERIFY(!w->cSessaoIniciada);
    // The first request was a log-in, so the cookie really was offered to the client.
    QVERIFY(s.requests().first().body.contains("login"));
    s.reply(respostaDados("VerificaUser", QString()));
    GetIOrvelaData()->VerificaUser(QStringLiteral("qualquer"));
    QVERIFY(s.lastRequest().body.contains("VerificaUser"));
    // The next unrelated call is sent with no Cookie header, so the refused session's cookie was
    // not kept.
    QCOMPARE(s.lastRequest().header("cookie"), QByteArray());
}

// The password change keeps the old password until the change is asked for: fixing only the
// confirmation is enough.
void TstSessionFaults::passwordChangeAfterFixingTheConfirmation()
{
    const QString nif = QStringLiteral("502222220");
    // The account is set up with antiga-1, which the dialog must later send as the old password.
    entidadeComSenha(nif, QStringLiteral("antiga-1"));
    auto w = janela();
    Dialogs::setNextDialogAction([&](QDialog *) {
        TFNovoAcesso &d = *w->FNovoAcesso;
        d.EUser->setText(nif);
        d.EPasswordAnt->setText(QStringLiteral("antiga-1"));
        d.EPasswordNova1->setText(QStringLiteral("nova-senha"));
        // The confirmation differs from the new password only in its last character.
        d.EPasswordNova2->setText(QStringLiteral("nova-senhX"));
        d.BNovoAcessoOK->click();
        QCOMPARE(d.LDadosInvalidos->text(), QStringLiteral("Confirmação da nova senha é diferente"));
        // Only the confirmation is corrected. The second OK succeeds only if the old-password
        // field still holds antiga-1 from the first try.
        d.EPasswordNova2->setText(QStringLiteral("nova-senha"));
        d.BNovoAcessoOK->click();
        // If the dialog is still open, the failure message shows its error line.
        QVERIFY2(!d.isVisible(), qPrintable(d.LDadosInvalidos->text()));
    });
    Dialogs::exec(w->FNovoAcesso);
    QVERIFY(w->cSessaoIniciada);
    // After a successful change, none of the three password fields keeps its text.
    for (const QLineEdit *e :
         {w->FNovoAcesso->EPasswordAnt, w->FNovoAcesso->EPasswordNova1, w->FNovoAcesso->EPasswordNova2})
        QVERIFY(e->text().isEmpty());
}

void TstSessionFaults::unreadableLogInReplies_data()
{
    QTest::addColumn<QString>("resposta");
    // This row is XML cut short, with an unclosed root element.
    QTest::newRow("not XML") << "<login><utilizador>chefe</utilizador>";
    QTest::newRow("flag not a number") << documentoLogin("chefe", "chefe", "três");
    // This row is a well-formed document that has no flag element.
    QTest::newRow("no flag")
        << "<login><utilizador>chefe</utilizador><password>x</password><nif>chefe</nif></login>";
}

// After an administrator's session, a log-in answered with something unreadable must not
// open a session with what the administrator's log-in left behind.
void TstSessionFaults::unreadableLogInReplies()
{
    QFETCH(QString, resposta);
    auto w = janela();
    // A No is scripted for the next question box during the administrator's log-in.
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    entra(*w, QStringLiteral("chefe"), QStringLiteral("chefe-senha"));
    // The administrator level is confirmed here, so there really is state left behind for the
    // unreadable reply to reuse.
    QCOMPARE(w->TipoUser, qint16(NivelAdministrador));
    Dialogs::clearScript();
    w->BInicioSessaoClick(); // log-out, confirmed by the default answer
    QVERIFY(!w->cSessaoIniciada);
    // The script is cleared again so nothing from the log-out reaches the second log-in.
    Dialogs::clearScript();

    ServicoScriptado servico;
    servico.servidor.reply(respostaDados("login", resposta));
    QStringList erros;
    entra(*w, QStringLiteral("outro"), QStringLiteral("qualquer"), &erros);
    // The generic line comes first, then the unreadable-reply text.
    QCOMPARE(erros,
             (QStringList{QStringLiteral("Não é possivel iniciar sessão!"), TFLogin::kRespostaIlegivel}));
    QVERIFY(!w->cSessaoIniciada);
    // Each value the administrator's log-in set is back to its empty or default value: candidate
    // level, an empty taxpayer label, flag 0 and no NIF.
    QCOMPARE(w->TipoUser, qint16(NivelCandidato));
    QVERIFY(w->LContribuinte->text().isEmpty());
    QCOMPARE(w->FLogin->ultimaFlag(), 0);
    QVERIFY(w->FLogin->ultimoNIF().isEmpty());
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

void TstSessionFaults::passwordChangedButSessionNotOpened_data()
{
    // motivo only has to appear somewhere in the dialog's error line, after the fixed opening.
    QTest::addColumn<QByteArray>("segundoLogin"); // the reply to the log-in with the new password
    QTest::addColumn<QString>("motivo");
    QTest::newRow("new password refused")
        << respostaDados("login", QString()) << "o serviço não aceitou a nova senha";
    QTest::newRow("service fault") << ScriptedServer::http(
                                          500, "application/soap+xml; charset=utf-8",
                                          ScriptedServer::soap12Fault("Base de dados ocupada"))
                                   << "Base de dados ocupada";
}

// The password was changed: the user must not be told that it is wrong, and can open the
// session with the new one from the same dialog.
void TstSessionFaults::passwordChangedButSessionNotOpened()
{
    QFETCH(QByteArray, segundoLogin);
    QFETCH(QString, motivo);
    const QString nif = QStringLiteral("123456789");
    auto w = janela();
    ServicoScriptado servico;
    ScriptedServer &s = servico.servidor;
    // The queue runs in this order: log-in with flag "0", table, Alteralogin, the row's second
    // log-in, the retry log-in with flag "1", and the table with the entity name. That makes six
    // replies for the six requests counted below.
    s.reply(respostaDados("login", documentoLogin(nif, nif, "0")));
    s.reply(respostaDados("LeTabela", QString()));
    s.reply(respostaDados("Alteralogin", QString()));
    s.reply(segundoLogin);
    // The retry with the new password.
    s.reply(respostaDados("login", documentoLogin(nif, nif, "1")));
    s.reply(
        respostaDados("LeTabela", QStringLiteral("<entidades><designacao>Oficina</designacao></entidades>")));

    bool verificado = false;
    Dialogs::setNextDialogAction([&](QDialog *) {
        TFNovoAcesso &d = *w->FNovoAcesso;
        d.EUser->setText(nif);
        d.EPasswordAnt->setText(QStringLiteral("temporaria"));
        d.EPasswordNova1->setText(QStringLiteral("nova-senha"));
        d.EPasswordNova2->setText(QStringLiteral("nova-senha"));
        // This OK runs the old-password log-in, the table read, the change, and the log-in with
        // the new password that the row makes fail.
        d.BNovoAcessoOK->click();
        QVERIFY(d.isVisible());
        QVERIFY(d.LDadosInvalidos->isVisible());
        const QString linha = d.LDadosInvalidos->text();
        QVERIFY2(
            linha.startsWith(QStringLiteral("A senha foi alterada, mas não foi possível iniciar sessão")),
            qPrintable(linha));
        QVERIFY2(linha.contains(motivo), qPrintable(linha));
        QVERIFY(!w->cSessaoIniciada);
        // The user name stays for the retry; no password stays in the dialog.
        QCOMPARE(d.EUser->text(), nif);
        for (QLineEdit *e : {d.EPasswordAnt, d.EPasswordNova1, d.EPasswordNova2})
            QVERIFY(e->text().isEmpty());

        // The retry types the new password into the old-password field and leaves both new fields
        // empty, which the dialog treats as a plain log-in.
        d.EPasswordAnt->setText(QStringLiteral("nova-senha"));
        d.BNovoAcessoOK->click();
        QVERIFY(!d.isVisible());
        verificado = true;
    });
    Dialogs::exec(w->FNovoAcesso);
    // A failed QVERIFY inside the lambda returns only from the lambda, so this flag shows the
    // action ran to its last line.
    QVERIFY(verificado);
    QVERIFY(w->cSessaoIniciada);
    QCOMPARE(w->LContribuinte->text(), nif);
    QCOMPARE(w->LEntidade->text(), QStringLiteral("Oficina"));
    const QList<RecordedRequest> pedidos = s.requests();
    QCOMPARE(pedidos.size(), 6);
    // The retry logged in with the new password; the password was changed once.
    QVERIFY(pedidos.at(4).body.contains(codificaSenha(QStringLiteral("nova-senha")).toLatin1()));
    int alteracoes = 0;
    for (const RecordedRequest &r : pedidos)
        alteracoes += r.body.contains("Alteralogin");
    QCOMPARE(alteracoes, 1);
}

void TstSessionFaults::errorLineStaysUntilTheUserMoves_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("razao");
    QTest::addColumn<bool>("esconde");
    // Each field gets six focus reasons. Only Tab, Shift+Tab and the mouse, the moves a user
    // makes, are expected to hide the line.
    for (const char *campo : {"EUser", "EPwd"}) {
        const QByteArray c(campo);
        QTest::newRow(c + ", window active again") << campo << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow(c + ", set by the program") << campo << int(Qt::OtherFocusReason) << false;
        QTest::newRow(c + ", popup closed") << campo << int(Qt::PopupFocusReason) << false;
        QTest::newRow(c + ", Tab") << campo << int(Qt::TabFocusReason) << true;
        QTest::newRow(c + ", Shift+Tab") << campo << int(Qt::BacktabFocusReason) << true;
        QTest::newRow(c + ", mouse") << campo << int(Qt::MouseFocusReason) << true;
    }
}

// Under a window manager the dialog is activated again after every message box: the refusal
// must still be there to read.
void TstSessionFaults::errorLineStaysUntilTheUserMoves()
{
    QFETCH(QString, campo);
    QFETCH(int, razao);
    QFETCH(bool, esconde);
    auto w = janela();
    TFLogin &d = *w->FLogin;
    d.LDadosInvalidos->setText(QStringLiteral("Utilizador/Senha inválida!"));
    d.LDadosInvalidos->show();
    d.LDadosInvalidos2->show();
    // The synthetic FocusIn is delivered straight to the field with the row's reason and does not
    // move real focus.
    QFocusEvent entrada(QEvent::FocusIn, Qt::FocusReason(razao));
    QApplication::sendEvent(campo == QLatin1String("EUser") ? d.EUser : d.EPwd, &entrada);
    QCOMPARE(d.LDadosInvalidos->isHidden(), esconde);
    QVERIFY(!d.LDadosInvalidos2->isHidden()); // the second line stays either way

    // The handlers by their names do the same.
    d.LDadosInvalidos->show();
    // Called directly, the handler hides the line with no focus reason to check.
    d.EUserEnter();
    QVERIFY(d.LDadosInvalidos->isHidden());
    d.LDadosInvalidos->show();
    d.EPwdEnter();
    QVERIFY(d.LDadosInvalidos->isHidden());
}

void TstSessionFaults::registrationCentredOnScreen()
{
    auto w = janela();
    const QRect ecra = w->screen()->availableGeometry();
    // The main window well off the middle of the screen.
    w->setGeometry(ecra.left() + ecra.width() / 2 + 40, ecra.top() + ecra.height() / 2 + 30, 500, 400);
    w->show();
    TFCriaEntidades &d = *w->FCriaEntidades;
    // The dialog is big enough that an offset position is plain.
    d.resize(ecra.width() / 2, ecra.height() / 3);
    QPoint centro;
    // The action records the frame's centre while the dialog is shown.
    Dialogs::setNextDialogAction([&](QDialog *) { centro = d.frameGeometry().center(); });
    Dialogs::exec(&d);
    // Two pixels of Manhattan distance allow for the integer rounding in QRect::center.
    QVERIFY2((centro - ecra.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("centre %1,%2, screen centre %3,%4")
                            .arg(centro.x())
                            .arg(centro.y())
                            .arg(ecra.center().x())
                            .arg(ecra.center().y())));
}

// QTEST_MAIN builds the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstSessionFaults)
#include "tst_session_faults.moc"
