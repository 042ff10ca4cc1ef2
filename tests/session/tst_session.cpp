// Sessions and accounts through the real dialogs against orvela-service: registration, the
// first log-in with its forced password change, the entity load, log-out and log-in again;
// the refusals; the layouts of each user level.

#include "SessionFixture.h"

// One orvela-service serves the whole suite: it is started once in initTestCase. Accounts and
// entities registered by one test stay for the others, so tests that need an entity register it
// once through a static flag and otherwise reuse it.
class TstSession : public QObject, protected SessionFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void newEntityRoad();
    void logInRefusals_data();
    void logInRefusals();
    void passwordChangeRefusals_data();
    void passwordChangeRefusals();
    void registrationRefusals();
    void userCreation();
    void layoutsByLevel_data();
    void layoutsByLevel();
};

void TstSession::initTestCase()
{
    startSuite();
}

// Clears answers and actions that an earlier test or data row left unused, along with the texts of
// dialogs already shown, so checks on shownTexts see only the current test.
void TstSession::init()
{
    Dialogs::clearScript();
}

void TstSession::cleanupTestCase()
{
    endSuite();
}

// Scripted actions are used in the order dialogs open. The log-in dialog takes the first; its
// Button1 opens the registration form, which takes the second. Cancelling the log-in then leaves
// no session.
void TstSession::newEntityRoad()
{
    auto w = janela();
    const QString nif = QStringLiteral("509999999");

    // Registration from the log-in dialog.
    Dialogs::setNextDialogAction([&](QDialog *) {
        w->FLogin->Button1->click();
        w->FLogin->BLoginCancela->click();
    });
    Dialogs::setNextDialogAction([&](QDialog *) {
        registaEntidade(*w->FCriaEntidades, nif, 0, 0);
        // The emptied form is the confirmation; no message.
        QVERIFY(w->FCriaEntidades->ENIF->text().isEmpty());
        QCOMPARE(w->FCriaEntidades->PBTipo->currentIndex(), -1);
        QVERIFY(Dialogs::shown().isEmpty());
        // A screen reader is told: the line is an alert, shown with its text.
        QLabel *feito = w->FCriaEntidades->LRegistoEfetuado;
        QVERIFY(feito->isVisible());
        QVERIFY(feito->text().startsWith(QStringLiteral("Registo efetuado.")));
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(feito);
        QVERIFY(i && i->role() == QAccessible::AlertMessage);
        QCOMPARE(i->text(QAccessible::Name), feito->text());
    });
    // Registration sends exactly one mail, and the service keeps the temporary password so the
    // test can read it back.
    const int mails = m_servico.mailCount();
    w->BInicioSessaoClick();
    QVERIFY(!w->cSessaoIniciada);
    QCOMPARE(m_servico.mailCount(), mails + 1);
    const QString temporaria = m_servico.lastTemporaryPassword();
    QVERIFY(!temporaria.isEmpty());
    QVERIFY(!w->PBTipo->isEnabled()); // the cancelled log-in leaves the applicant layout

    // First log-in: the temporary password must be changed, then the session opens.
    Dialogs::setNextDialogAction([&](QDialog *) {
        w->FLogin->EUser->setText(nif);
        w->FLogin->EPwd->setText(temporaria);
        w->FLogin->BLoginOK->click();
    });
    Dialogs::setNextDialogAction([&](QDialog *) {
        // The change dialog opens enabled and empty, so the user must type the NIF again.
        QVERIFY(w->FNovoAcesso->EUser->isEnabled());
        QVERIFY(w->FNovoAcesso->EUser->text().isEmpty());
        w->FNovoAcesso->EUser->setText(nif);
        w->FNovoAcesso->EPasswordAnt->setText(temporaria);
        w->FNovoAcesso->EPasswordNova1->setText(QStringLiteral("nova-senha"));
        w->FNovoAcesso->EPasswordNova2->setText(QStringLiteral("nova-senha"));
        w->FNovoAcesso->BNovoAcessoOK->click();
    });
    w->BInicioSessaoClick();
    QVERIFY(Dialogs::shownTexts().contains(QStringLiteral(
        "Antes de iniciar sessão pela primeira vez, tem de alterar a senha temporária que lhe foi "
        "fornecida!")));
    // The entity-load question is answered with whatever the script gives when no answer is
    // queued; the checks below show that this load ran.
    QVERIFY(Dialogs::shownTexts().contains(QStringLiteral("Deseja carregar dados da entidade?")));
    QVERIFY(w->cSessaoIniciada);
    QCOMPARE(w->TipoUser, qint16(NivelCandidato));
    QCOMPARE(w->LContribuinte->text(), nif);
    QCOMPARE(w->LEntidade->text(), kNome);
    QCOMPARE(w->BInicioSessao->text(), QStringLiteral("Terminar sessão"));
    // The entity load filled the form with the registered data.
    QCOMPARE(w->PBTipo->currentIndex(), 0);
    QVERIFY(w->RGEmp->isChecked() && !w->RGEmp->isEnabled());
    QCOMPARE(w->ENIF->text(), nif);
    QCOMPARE(w->EDesignacao->text(), kNome);
    QCOMPARE(w->EEmail->text(), QStringLiteral("geral@oficina.pt"));
    QCOMPARE(w->ETelefone->text(), QStringLiteral("219876543"));
    // The marks show the checks of what the load wrote: a valid e-mail and a registered NIF
    // (registration takes only a valid check digit) have none.
    QVERIFY(w->ErroEEmail->isHidden());
    QVERIFY(w->ErroENIF->isHidden());

    // Log-out keeps the form; log-in again with the new password needs no change.
    Dialogs::clearScript();
    w->BInicioSessaoClick();
    QVERIFY(!w->cSessaoIniciada);
    QCOMPARE(w->BInicioSessao->text(), QStringLiteral("Iniciar sessão"));
    QCOMPARE(w->ENIF->text(), nif);
    QVERIFY(w->PBTipo->isEnabled());
    // Declines the entity load, so the name in LEntidade must come from the log-in itself.
    Dialogs::setNextAnswer(Dialogs::Answer::No); // no entity load this time
    entra(*w, nif, QStringLiteral("nova-senha"));
    QVERIFY(w->cSessaoIniciada);
    QCOMPARE(w->LEntidade->text(), kNome);
    QVERIFY(!Dialogs::shownTexts().contains(QStringLiteral(
        "Antes de iniciar sessão pela primeira vez, tem de alterar a senha temporária que lhe foi "
        "fornecida!")));

    // An account without an entity row shows no name, not the one of the earlier log-in.
    Dialogs::clearScript();
    w->BInicioSessaoClick();
    entra(*w, QStringLiteral("balcao"), QStringLiteral("balcao-senha"));
    QVERIFY(w->cSessaoIniciada);
    QCOMPARE(w->LEntidade->text(), QString());
}

// nifFormulario is put in the window's NIF field before the log-in. Only the applicant rows
// compare the log-in with it; back-office and administrator log-ins go through whatever it holds.
void TstSession::logInRefusals_data()
{
    QTest::addColumn<QString>("nifFormulario");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QStringList>("erros"); // empty: the session opens
    // One line for each of the two error labels, in the order entra reads them.
    const QStringList nifDiferente{
        QStringLiteral("Não é possivel iniciar sessão!"),
        QStringLiteral("O NIF inserido não é igual ao da identidade que está a iniciar "
                       "sessão!")};
    const QStringList invalida{QStringLiteral("Utilizador/Senha inválida!")};
    QTest::newRow("wrong password") << "" << kNIF << "errada" << invalida;
    QTest::newRow("unknown user") << ""
                                  << "ninguem"
                                  << "x" << invalida;
    QTest::newRow("empty fields") << ""
                                  << ""
                                  << "" << invalida;
    QTest::newRow("applicant, form NIF differs") << "123456789" << kNIF << "senha-certa" << nifDiferente;
    QTest::newRow("applicant, form NIF equal") << kNIF << kNIF << "senha-certa" << QStringList();
    QTest::newRow("back office, form NIF differs") << "123456789"
                                                   << "balcao"
                                                   << "balcao-senha" << QStringList();
    QTest::newRow("administrator, form NIF differs") << "123456789"
                                                     << "chefe"
                                                     << "chefe-senha" << QStringList();
}

void TstSession::logInRefusals()
{
    QFETCH(QString, nifFormulario);
    QFETCH(QString, user);
    QFETCH(QString, senha);
    QFETCH(QStringList, erros);
    // Run once for all rows: the service keeps the entity between rows, and registering it a
    // second time would be refused.
    static bool registada = false;
    if (!registada) {
        entidadeComSenha(kNIF, QStringLiteral("senha-certa"));
        registada = true;
    }
    auto w = janela();
    w->ENIF->setText(nifFormulario);
    QStringList vistos;
    // On the rows that succeed this declines the entity load; a refused row never reaches that
    // question.
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    entra(*w, user, senha, &vistos);
    QCOMPARE(vistos, erros);
    QCOMPARE(w->cSessaoIniciada, erros.isEmpty());
    QVERIFY(w->FLogin->EPwd->text().isEmpty()); // the password left the widget either way
    // After a successful log-in LContribuinte holds the name that was typed as the user.
    if (erros.isEmpty()) QCOMPARE(w->LContribuinte->text(), user == kNIF ? kNIF : user);
}

// campos are the four edits in dialog order, erro is the expected text of LDadosInvalidos, marcas
// are the objectNames of visible error marks in the order user, old, new 1, new 2, and foco is the
// objectName of the focused widget. The messages are compared character for character.
void TstSession::passwordChangeRefusals_data()
{
    QTest::addColumn<QStringList>("campos"); // user, old, new 1, new 2
    QTest::addColumn<QString>("erro");
    QTest::addColumn<QStringList>("marcas");
    QTest::addColumn<QString>("foco");
    const QString nif = QStringLiteral("508888883");
    QTest::newRow("old password wrong, new ones empty")
        << QStringList{nif, "errada", "", ""} << "Utilizador/Senha inválida!" << QStringList() << "EUser";
    // Five characters is one short of the six-character minimum named in the message.
    QTest::newRow("five characters") << QStringList{nif, "antiga-1", "12345", "12345"}
                                     << "Nova senha tem deve ter pelo menos 6 carateres!" << QStringList()
                                     << "EPasswordNova1";
    QTest::newRow("differ in the last character")
        << QStringList{nif, "antiga-1", "123456", "123457"} << "Confirmação da nova senha é diferente"
        << QStringList() << "EPasswordNova2";
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << "Corriga os campos assinalados!"
                               << QStringList{"ErroEUser", "ErroEPasswordAnt", "ErroEPasswordNova1",
                                              "ErroEPasswordNova2"}
                               << "EPasswordNova1";
    QTest::newRow("one new empty, other given")
        << QStringList{nif, "antiga-1", "123456", ""} << "Corriga os campos assinalados!"
        << QStringList{"ErroEPasswordNova2"} << "EPasswordNova1";
}

// The window is shown so that isVisible and focusWidget mean something for the dialog's widgets.
// The checks run inside the scripted action, while the dialog is still open, and copy their
// results out to vistas and focado.
void TstSession::passwordChangeRefusals()
{
    QFETCH(QStringList, campos);
    QFETCH(QString, erro);
    QFETCH(QStringList, marcas);
    QFETCH(QString, foco);
    // Every row is refused, so the password stays "antiga-1" and the same entity serves every row.
    static bool registada = false;
    if (!registada) {
        entidadeComSenha(QStringLiteral("508888883"), QStringLiteral("antiga-1"));
        registada = true;
    }
    auto w = janela();
    w->show();
    QStringList vistas;
    QString focado;
    Dialogs::setNextDialogAction([&](QDialog *) {
        TFNovoAcesso &d = *w->FNovoAcesso;
        d.EUser->setText(campos[0]);
        d.EPasswordAnt->setText(campos[1]);
        d.EPasswordNova1->setText(campos[2]);
        d.EPasswordNova2->setText(campos[3]);
        d.BNovoAcessoOK->click();
        QCOMPARE(d.LDadosInvalidos->text(), erro);
        QVERIFY(d.LDadosInvalidos->isVisible());
        for (QLabel *m : {d.ErroEUser, d.ErroEPasswordAnt, d.ErroEPasswordNova1, d.ErroEPasswordNova2})
            if (m->isVisible()) vistas << m->objectName();
        if (QWidget *f = d.focusWidget()) focado = f->objectName();
        QVERIFY(d.isVisible()); // refused: the dialog stays
        // A wrong old password leaves its edit; a right one stays until the change is asked for.
        if (erro == QStringLiteral("Utilizador/Senha inválida!"))
            QVERIFY(d.EPasswordAnt->text().isEmpty());
        else
            QCOMPARE(d.EPasswordAnt->text(), campos[1]);
    });
    Dialogs::exec(w->FNovoAcesso);
    QCOMPARE(vistas, marcas);
    QCOMPARE(focado, foco);
    QVERIFY(!w->cSessaoIniciada);
}

// The registration form is shown directly rather than through Dialogs::exec, so each click runs
// the form's check at once, and shownTexts collects the messages it raises.
void TstSession::registrationRefusals()
{
    auto w = janela();
    TFCriaEntidades &d = *w->FCriaEntidades;
    d.show();
    const QString obrigatorios = QStringLiteral("Deve preencher todos os campos obrigatórios.");
    // Type E without company or association.
    d.ENomeEntidade->setText(kNome);
    d.ENIF->setText(QStringLiteral("507777778"));
    d.EEmail->setText(QStringLiteral("a@b.pt"));
    d.ETelefone->setText(QStringLiteral("211111111"));
    d.PBTipo->setCurrentIndex(0);
    // Type 0 needs the second list, which the label's asterisk marks as required.
    QVERIFY(d.PBTipoEmprAssoc->isEnabled());
    QCOMPARE(d.Label4->text(), QStringLiteral("Empresa ou Associação *"));
    d.PBTipoEmprAssoc->setCurrentIndex(1);
    d.PBTipo->setCurrentIndex(1); // another type clears and disables the second list
    QCOMPARE(d.PBTipoEmprAssoc->currentIndex(), -1);
    QVERIFY(!d.PBTipoEmprAssoc->isEnabled());
    d.PBTipo->setCurrentIndex(0);
    d.BNovoAcessoOK->click();
    // The second list was emptied by the type change, so OK is refused for a missing required
    // field.
    QCOMPARE(Dialogs::shownTexts(), QStringList{obrigatorios});
    // No NIF: refused before asking the service.
    Dialogs::clearScript();
    d.ENIF->clear();
    d.BNovoAcessoOK->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{obrigatorios});
    // A NIF with a wrong check digit: refused before asking the service.
    Dialogs::clearScript();
    d.ENIF->setText(QStringLiteral("505050509"));
    // The second list is filled here so that the NIF is the only thing wrong.
    d.PBTipoEmprAssoc->setCurrentIndex(0);
    d.BNovoAcessoOK->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("O NIF introduzido não é válido!")});
    QCOMPARE(d.ENIF->text(), QStringLiteral("505050509"));
    d.PBTipoEmprAssoc->setCurrentIndex(-1);
    // A NIF the service knows: refused whatever the rest holds, and no registration.
    static bool registada = false;
    if (!registada) {
        entidadeComSenha(QStringLiteral("506666662"), QStringLiteral("qualquer-1"));
        registada = true;
    }
    Dialogs::clearScript();
    const int mails = m_servico.mailCount();
    d.ENIF->setText(QStringLiteral("506666662"));
    d.PBTipoEmprAssoc->setCurrentIndex(0);
    d.BNovoAcessoOK->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Já existe um registo com o NIF indicado.")});
    // An unchanged mail count shows that no registration took place.
    QCOMPARE(m_servico.mailCount(), mails);
    QCOMPARE(d.ENomeEntidade->text(), kNome); // fields stay as typed
    d.hide();
    QVERIFY(d.ENomeEntidade->text().isEmpty()); // closing empties them
}

// Logs in as an administrator, then drives the user-creation form directly. CBTipo index 1 must
// create an administrator, as the log-in with the new account checks at the end.
void TstSession::userCreation()
{
    auto w = janela();
    // Administrators only: log in as one.
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    entra(*w, QStringLiteral("chefe"), QStringLiteral("chefe-senha"));
    QCOMPARE(w->TipoUser, qint16(NivelAdministrador));
    Dialogs::clearScript();
    TFCriaUtilizadores &d = *w->FCriaUtilizadores;
    d.show();
    QCOMPARE(d.CBTipo->currentIndex(), 0);
    d.EUser->setText(QStringLiteral("novo-admin"));
    d.EPassword->setText(QStringLiteral("segredo-9"));
    d.CBTipo->setCurrentIndex(1);
    d.BNovoAcessoOK->click();
    // Success empties both edits, so the next attempt starts from blank fields.
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Utilizador criado com sucesso!")});
    QVERIFY(d.EUser->text().isEmpty() && d.EPassword->text().isEmpty());
    // The same name again.
    Dialogs::clearScript();
    d.EUser->setText(QStringLiteral("novo-admin"));
    d.EPassword->setText(QStringLiteral("outra"));
    d.BNovoAcessoOK->click();
    // The duplicate message is compared exactly, trailing space included.
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Uilizador já existe ")});
    d.hide();
    // The new account is an administrator.
    auto w2 = janela();
    entra(*w2, QStringLiteral("novo-admin"), QStringLiteral("segredo-9"));
    QCOMPARE(w2->TipoUser, qint16(NivelAdministrador));
}

// Three levels; the applicant row needs kNIF registered with "senha-certa".
void TstSession::layoutsByLevel_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<int>("nivel");
    QTest::newRow("applicant") << kNIF << "senha-certa" << int(NivelCandidato);
    QTest::newRow("back office") << "balcao"
                                 << "balcao-senha" << int(NivelBackOffice);
    QTest::newRow("administrator") << "chefe"
                                   << "chefe-senha" << int(NivelAdministrador);
}

void TstSession::layoutsByLevel()
{
    QFETCH(QString, user);
    QFETCH(QString, senha);
    QFETCH(int, nivel);
    static bool registada = false;
    // A trial log-in decides whether the entity exists: if no session opens, the entity is
    // registered here. The throwaway window goes when the if-block ends.
    if (!registada && user == kNIF) {
        // logInRefusals registered it already when run before; register when run alone.
        if (auto w = janela(); true) {
            QStringList erros;
            entra(*w, kNIF, QStringLiteral("senha-certa"), &erros);
            if (!w->cSessaoIniciada) entidadeComSenha(kNIF, QStringLiteral("senha-certa"));
        }
        registada = true;
    }
    Dialogs::clearScript();
    auto w = janela();
    w->show();
    // Geometry is only settled once the window is exposed and pending layout events have run, so
    // positions are read only after both.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QApplication::processEvents();
    const QList<QRect> lugares{w->Image9->geometry(), w->Image10->geometry()};
    // Typed before the log-in to show whether the back-office layout clears the form.
    w->ENome->setText(QStringLiteral("Ana"));
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    entra(*w, user, senha);
    QVERIFY(w->cSessaoIniciada);
    QCOMPARE(int(w->TipoUser), nivel);
    // The commands that stay keep their places ("Sair" must not slide under the pointer).
    QApplication::processEvents();
    QCOMPARE((QList<QRect>{w->Image9->geometry(), w->Image10->geometry()}), lugares);
    // bo is true for any level at or above NivelBackOffice; only the applicant row keeps the
    // applicant layout, so each check below expects one of two layouts.
    const bool bo = nivel >= NivelBackOffice;
    QCOMPARE(w->ENome->text().isEmpty(), bo); // the back office starts from a cleared form
    QCOMPARE(w->ENome->isReadOnly(), bo);
    QVERIFY(!w->PBTipo->isEnabled());
    QCOMPARE(w->CalloutPanel1->isVisible(), !bo);
    QCOMPARE(w->Label69->isVisible(), !bo);
    QCOMPARE(w->Image3->isVisible(), !bo);
    QCOMPARE(w->Label1->isVisible(), !bo);
    QCOMPARE(w->Image5->isVisible(), !bo);
    QCOMPARE(w->Image6->isVisible(), !bo);
    QCOMPARE(w->Image5a->isVisible(), bo);
    QCOMPARE(w->Image6a->isVisible(), bo);
    QCOMPARE(w->Label5->text(), bo ? QStringLiteral("Abrir pasta") : QStringLiteral("Validar"));
    QCOMPARE(w->Label6->text(), bo ? QStringLiteral("Entidades") : QStringLiteral("Submeter"));
    // User holds the log-in name only for staff levels; an applicant leaves it empty.
    QCOMPARE(w->User, bo ? user : QString());

    // Log-out.
    Dialogs::clearScript();
    // Log-out asks for confirmation exactly once, then restores the applicant level and layout
    // whatever level was logged in.
    w->BInicioSessaoClick();
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Confirma que pretende terminar sessão?")});
    QVERIFY(!w->cSessaoIniciada);
    QCOMPARE(w->TipoUser, qint16(NivelCandidato));
    QVERIFY(!w->ENome->isReadOnly());
    QVERIFY(w->PBTipo->isEnabled());
    QVERIFY(!w->Label69->isVisible());
    QVERIFY(w->Image3->isVisible() && w->Image5->isVisible() && w->Image6->isVisible());
    QVERIFY(!w->Image5a->isVisible() && !w->Image6a->isVisible());
    QCOMPARE(w->Label5->text(), QStringLiteral("Validar"));
    QVERIFY(w->RGEmp->isEnabled() && !w->RGEmp->isHidden());
    // The validation panel comes back for the next applicant.
    QVERIFY(w->CalloutPanel1->isVisible());
}

QTEST_MAIN(TstSession)
#include "tst_session.moc"
