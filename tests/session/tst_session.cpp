// Sessions and accounts through the real dialogs against orvela-service: registration, the
// first log-in with its forced password change, the entity load, log-out and log-in again;
// the refusals; the layouts of each user level; versions and the entity's conversions.

#include "DataSet.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "IOrvelaData1.h"
#include "LeituraEntidade.h"
#include "Niveis.h"
#include "ProgramaTeste.h"
#include "Senhas.h"
#include "ServiceFixture.h"
#include "ServicoScriptado.h"
#include "UCriaEntidades.h"
#include "UCriaUtilizadores.h"
#include "ULogin.h"
#include "UNovoAcesso.h"
#include "UPedidoNovaPassword.h"
#include "UVestralOrvela.h"
#include "Versoes.h"
#include "Widgets.h"

#include <QAccessible>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>
#include <memory>

using Elementos_ = QMap<QString, QString>;

namespace {

const QString kNIF = QStringLiteral("501234560");
const QString kNome = QStringLiteral("Oficina Criativa, Lda.");

// Fills the entity registration and presses OK.
void registaEntidade(TFCriaEntidades &d, const QString &nif, int tipo, int emprAssoc)
{
    d.ENomeEntidade->setText(kNome);
    d.ENIF->setText(nif);
    d.EEmail->setText(QStringLiteral("geral@oficina.pt"));
    d.ETelefone->setText(QStringLiteral("219876543"));
    d.PBTipo->setCurrentIndex(tipo);
    d.PBTipoEmprAssoc->setCurrentIndex(emprAssoc);
    d.BNovoAcessoOK->click();
}

// A reply of the data service whose result is `texto`.
QByteArray respostaDados(const QByteArray &operacao, const QString &texto)
{
    return ScriptedServer::http(
        200, "application/soap+xml; charset=utf-8",
        ScriptedServer::soap12(ScriptedServer::response("urn:UOrvelaData-IOrvelaData", operacao,
                                                        "<return xsi:type=\"xsd:string\">" +
                                                            texto.toHtmlEscaped().toUtf8() + "</return>")));
}

QString documentoLogin(const QString &user, const QString &nif, const QString &flag)
{
    return QStringLiteral("<login><utilizador>%1</utilizador><password>guardada</password><flag>%2</flag>"
                          "<nif>%3</nif></login>")
        .arg(user, flag, nif);
}

} // namespace

class TstSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void versions_data();
    void versions();
    void passwordEncoding();
    void entityConversions_data();
    void entityConversions();

    void newEntityRoad();
    void logInRefusals_data();
    void logInRefusals();
    void passwordChangeRefusals_data();
    void passwordChangeRefusals();
    void registrationRefusals();
    void userCreation();
    void layoutsByLevel_data();
    void layoutsByLevel();
    void wrongPasswordWhateverTheFormNif_data();
    void wrongPasswordWhateverTheFormNif();
    void serviceUnreachable();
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

private:
    std::unique_ptr<TFVestralOrvela> janela() const;
    // Logs in through the dialog: OK pressed with these texts; the dialog's state afterwards.
    void entra(TFVestralOrvela &w, const QString &user, const QString &senha,
               QStringList *erros = nullptr) const;
    // A registered entity whose temporary password was changed to `senha`.
    void entidadeComSenha(const QString &nif, const QString &senha);

    std::unique_ptr<ProgramaTeste> m_programa;
    ServiceFixture m_servico;
};

void TstSession::initTestCase()
{
    Dialogs::setScripted(true);
    m_programa = std::make_unique<ProgramaTeste>(QString());
    QVERIFY2(m_servico.start(), qPrintable(m_servico.log()));
    QVERIFY(m_servico.writeClientConfig(m_programa->path()));
    QVERIFY(m_servico.addUser(QStringLiteral("balcao"), QStringLiteral("balcao-senha"), NivelBackOffice));
    QVERIFY(m_servico.addUser(QStringLiteral("chefe"), QStringLiteral("chefe-senha"), NivelAdministrador));
}

void TstSession::init()
{
    Dialogs::clearScript();
}

void TstSession::cleanupTestCase()
{
    m_programa.reset();
}

std::unique_ptr<TFVestralOrvela> TstSession::janela() const
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->versao = QStringLiteral("2.0.0.2");
    return w;
}

void TstSession::entra(TFVestralOrvela &w, const QString &user, const QString &senha,
                       QStringList *erros) const
{
    Dialogs::setNextDialogAction([&](QDialog *) {
        w.FLogin->EUser->setText(user);
        w.FLogin->EPwd->setText(senha);
        w.FLogin->BLoginOK->click();
        if (erros) {
            for (QLabel *l : {w.FLogin->LDadosInvalidos, w.FLogin->LDadosInvalidos2})
                if (l->isVisible()) erros->append(l->text());
        }
        if (w.FLogin->isVisible()) w.FLogin->BLoginCancela->click();
    });
    w.BInicioSessaoClick();
}

void TstSession::entidadeComSenha(const QString &nif, const QString &senha)
{
    auto w = janela();
    Dialogs::setNextDialogAction([&](QDialog *) { registaEntidade(*w->FCriaEntidades, nif, 1, -1); });
    Dialogs::exec(w->FCriaEntidades);
    const QString temporaria = m_servico.lastTemporaryPassword();
    QVERIFY(!temporaria.isEmpty());
    Dialogs::setNextDialogAction([&](QDialog *) {
        w->FNovoAcesso->EUser->setText(nif);
        w->FNovoAcesso->EPasswordAnt->setText(temporaria);
        w->FNovoAcesso->EPasswordNova1->setText(senha);
        w->FNovoAcesso->EPasswordNova2->setText(senha);
        w->FNovoAcesso->BNovoAcessoOK->click();
    });
    Dialogs::exec(w->FNovoAcesso);
    QVERIFY(w->cSessaoIniciada);
    for (const QLineEdit *e :
         {w->FNovoAcesso->EPasswordAnt, w->FNovoAcesso->EPasswordNova1, w->FNovoAcesso->EPasswordNova2})
        QVERIFY(e->text().isEmpty());
    Dialogs::clearScript();
}

void TstSession::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sinal");
    QTest::newRow("tenth part against second") << "2.0.0.10"
                                               << "2.0.0.2" << 1;
    QTest::newRow("third newer") << "2.0.0.3"
                                 << "2.0.0.2" << 1;
    QTest::newRow("same") << "2.0.0.2"
                          << "2.0.0.2" << 0;
    QTest::newRow("missing parts count as 0") << "2.0"
                                              << "2.0.0.0" << 0;
    QTest::newRow("older major") << "1.9.9.9"
                                 << "2.0.0.0" << -1;
    QTest::newRow("ten against nine") << "10.0"
                                      << "9.0" << 1;
    QTest::newRow("empty") << ""
                           << "2.0.0.2" << -1;
}

void TstSession::versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sinal);
    const int r = comparaVersoes(a, b);
    QCOMPARE((r > 0) - (r < 0), sinal);
    QCOMPARE(-((comparaVersoes(b, a) > 0) - (comparaVersoes(b, a) < 0)), sinal);
}

void TstSession::passwordEncoding()
{
    QCOMPARE(codificaSenha(QString()), QString());
    // The digits the service expects: 'A' is 65 * 3 + 17, 'a' 97 * 3 + 17, 'é' 233 * 3 + 17.
    QCOMPARE(codificaSenha(QStringLiteral("A")), QStringLiteral("212"));
    QCOMPARE(codificaSenha(QStringLiteral("aé")), QStringLiteral("308716"));
    QCOMPARE(TFLogin::encrippwd(QStringLiteral("x")), QStringLiteral("377"));
}

void TstSession::entityConversions_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Elementos_>("elementos");
    QTest::addColumn<QVariantMap>("esperado"); // control -> value; a missing control: not loaded
    using M = Elementos_;
    QTest::newRow("postal code and both date forms")
        << "pt_PT"
        << M{{"codigopostal", "3000-123"},
             {"datainicioatividade", "2016-03-01 00:00:00"},
             {"dataconstituicao", "01-03-2016"},
             {"capitalsocial", "5000,50"},
             {"aceitacao", "S"}}
        << QVariantMap{{"ECodigoPostal1", "3000"},
                       {"ECodigoPostal2", "123"},
                       {"EDataInicioAtividade", QDate(2016, 3, 1)},
                       {"EDataConstituicao", QDate(2016, 3, 1)},
                       {"ECapitalSocial", 5000.5},
                       {"CBAceitacao", true}};
    QTest::newRow("postal code without hyphen, slash date")
        << "pt_PT"
        << M{{"codigopostal", "3000123"}, {"dataconstituicao", "01/03/2016"}, {"capitalsocial", "10"}}
        << QVariantMap{{"ECodigoPostal1", ""},
                       {"ECodigoPostal2", "300"},
                       {"EDataConstituicao", QDate(2016, 3, 1)},
                       {"ECapitalSocial", 10.0},
                       {"CBAceitacao", false}};
    QTest::newRow("comma capital under a point locale ends the block")
        << "en_US" << M{{"dataconstituicao", "2020-05-17"}, {"capitalsocial", "5000,00"}, {"aceitacao", "S"}}
        << QVariantMap{{"EDataConstituicao", QDate(2020, 5, 17)}};
    QTest::newRow("point capital under a point locale")
        << "en_US" << M{{"capitalsocial", "5000.25"}, {"aceitacao", "N"}}
        << QVariantMap{{"ECapitalSocial", 5000.25}, {"CBAceitacao", false}};
    QTest::newRow("letters in the first date end the block")
        << "pt_PT"
        << M{{"datainicioatividade", "ontem"}, {"dataconstituicao", "2020-05-17"}, {"capitalsocial", "1"}}
        << QVariantMap{};
    QTest::newRow("a day that does not exist")
        << "pt_PT" << M{{"dataconstituicao", "31-02-2020"}} << QVariantMap{};
    QTest::newRow("code position with blanks")
        << "pt_PT" << M{{"caeprincipal", " 12 "}, {"capitalsocial", "x"}}
        << QVariantMap{{"CBCAEPrincipal", 12}};
    QTest::newRow("code position not a number")
        << "pt_PT" << M{{"caeprincipal", "12a"}, {"capitalsocial", "x"}} << QVariantMap{};
}

void TstSession::entityConversions()
{
    QFETCH(QString, locale);
    QFETCH(Elementos_, elementos);
    QFETCH(QVariantMap, esperado);
    const QLocale antes;
    QLocale::setDefault(QLocale(locale));
    const RecordValues v = valoresEntidade([&](const QString &nome) { return elementos.value(nome); });
    QLocale::setDefault(antes);
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        QCOMPARE(v.value(it.key()), it.value());
    // What a guarded step did not load is absent: the control keeps its value.
    for (const char *const controlo :
         {"EDataInicioAtividade", "EDataConstituicao", "ECapitalSocial", "CBAceitacao", "CBCAEPrincipal"}) {
        const QString nome = QString::fromLatin1(controlo);
        QCOMPARE(v.contains(nome), esperado.contains(nome));
    }
    // Participations convert with a comma under any locale.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(participacao(QStringLiteral("12,5")), 12.5);
    QVERIFY_THROWS_EXCEPTION(OrvelaError, participacao(QStringLiteral("doze")));
    QLocale::setDefault(antes);
}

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

void TstSession::logInRefusals_data()
{
    QTest::addColumn<QString>("nifFormulario");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QStringList>("erros"); // empty: the session opens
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
    static bool registada = false;
    if (!registada) {
        entidadeComSenha(kNIF, QStringLiteral("senha-certa"));
        registada = true;
    }
    auto w = janela();
    w->ENIF->setText(nifFormulario);
    QStringList vistos;
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    entra(*w, user, senha, &vistos);
    QCOMPARE(vistos, erros);
    QCOMPARE(w->cSessaoIniciada, erros.isEmpty());
    QVERIFY(w->FLogin->EPwd->text().isEmpty()); // the password left the widget either way
    if (erros.isEmpty()) QCOMPARE(w->LContribuinte->text(), user == kNIF ? kNIF : user);
}

void TstSession::passwordChangeRefusals_data()
{
    QTest::addColumn<QStringList>("campos"); // user, old, new 1, new 2
    QTest::addColumn<QString>("erro");
    QTest::addColumn<QStringList>("marcas");
    QTest::addColumn<QString>("foco");
    const QString nif = QStringLiteral("508888883");
    QTest::newRow("old password wrong, new ones empty")
        << QStringList{nif, "errada", "", ""} << "Utilizador/Senha inválida!" << QStringList() << "EUser";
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

void TstSession::passwordChangeRefusals()
{
    QFETCH(QStringList, campos);
    QFETCH(QString, erro);
    QFETCH(QStringList, marcas);
    QFETCH(QString, foco);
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
    QVERIFY(d.PBTipoEmprAssoc->isEnabled());
    QCOMPARE(d.Label4->text(), QStringLiteral("Empresa ou Associação *"));
    d.PBTipoEmprAssoc->setCurrentIndex(1);
    d.PBTipo->setCurrentIndex(1); // another type clears and disables the second list
    QCOMPARE(d.PBTipoEmprAssoc->currentIndex(), -1);
    QVERIFY(!d.PBTipoEmprAssoc->isEnabled());
    d.PBTipo->setCurrentIndex(0);
    d.BNovoAcessoOK->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{obrigatorios});
    // No NIF: refused before asking the service.
    Dialogs::clearScript();
    d.ENIF->clear();
    d.BNovoAcessoOK->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{obrigatorios});
    // A NIF with a wrong check digit: refused before asking the service.
    Dialogs::clearScript();
    d.ENIF->setText(QStringLiteral("505050509"));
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
    QCOMPARE(m_servico.mailCount(), mails);
    QCOMPARE(d.ENomeEntidade->text(), kNome); // fields stay as typed
    d.hide();
    QVERIFY(d.ENomeEntidade->text().isEmpty()); // closing empties them
}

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
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Utilizador criado com sucesso!")});
    QVERIFY(d.EUser->text().isEmpty() && d.EPassword->text().isEmpty());
    // The same name again.
    Dialogs::clearScript();
    d.EUser->setText(QStringLiteral("novo-admin"));
    d.EPassword->setText(QStringLiteral("outra"));
    d.BNovoAcessoOK->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Uilizador já existe ")});
    d.hide();
    // The new account is an administrator.
    auto w2 = janela();
    entra(*w2, QStringLiteral("novo-admin"), QStringLiteral("segredo-9"));
    QCOMPARE(w2->TipoUser, qint16(NivelAdministrador));
}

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
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QApplication::processEvents();
    const QList<QRect> lugares{w->Image9->geometry(), w->Image10->geometry()};
    w->ENome->setText(QStringLiteral("Ana"));
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    entra(*w, user, senha);
    QVERIFY(w->cSessaoIniciada);
    QCOMPARE(int(w->TipoUser), nivel);
    // The commands that stay keep their places ("Sair" must not slide under the pointer).
    QApplication::processEvents();
    QCOMPARE((QList<QRect>{w->Image9->geometry(), w->Image10->geometry()}), lugares);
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
    QCOMPARE(w->User, bo ? user : QString());

    // Log-out.
    Dialogs::clearScript();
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

void TstSession::wrongPasswordWhateverTheFormNif_data()
{
    QTest::addColumn<QString>("nifFormulario");
    QTest::newRow("form NIF of the account (after a log-out)") << kNIF;
    QTest::newRow("form NIF of another entity") << "123456789";
    QTest::newRow("no form NIF") << "";
}

// A refused log-in has no NIF to compare the form with: the password is what is wrong.
void TstSession::wrongPasswordWhateverTheFormNif()
{
    QFETCH(QString, nifFormulario);
    ServicoScriptado servico;
    servico.servidor.reply(respostaDados("login", QString()));
    auto w = janela();
    w->ENIF->setText(nifFormulario);
    QStringList erros;
    entra(*w, kNIF, QStringLiteral("errada2"), &erros);
    QCOMPARE(erros, QStringList{QStringLiteral("Utilizador/Senha inválida!")});
    QVERIFY(!w->cSessaoIniciada);
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

void TstSession::serviceUnreachable()
{
    const ProgramaTeste outro(QStringLiteral("Local.cfg"));
    QFile ini(QDir(outro.path()).filePath(QStringLiteral("Orvela.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[endpoints]\nlocal=http://127.0.0.1:9/orvela\n");
    ini.close();
    auto w = janela();
    w->ENIF->setText(QStringLiteral("123456789")); // a form NIF tells nothing either
    QStringList erros;
    entra(*w, kNIF, QStringLiteral("senha-certa"), &erros);
    QCOMPARE(Dialogs::shownTexts(), QStringList{TFLogin::kSemServico});
    // The service said nothing about the password.
    QCOMPARE(erros, (QStringList{QStringLiteral("Não é possivel iniciar sessão!"), TFLogin::kSemServico}));
    QVERIFY(!w->cSessaoIniciada);
}

void TstSession::certificateRefusedAtLogIn_data()
{
    QTest::addColumn<QByteArray>("certificadoPara");
    QTest::addColumn<bool>("confiavel");
    QTest::addColumn<QString>("texto");
    QTest::newRow("unknown issuer")
        << QByteArray("127.0.0.1") << false
        << "O certificado do serviço 127.0.0.1 não foi aceite (emitido por uma entidade desconhecida): a "
           "ligação segura foi recusada.";
    QTest::newRow("another name") << QByteArray("outro.exemplo.pt") << true
                                  << "O certificado apresentado não é do serviço 127.0.0.1: a ligação segura "
                                     "foi recusada.";
}

// The first call a user makes tells a refused certificate as such, never as a network fault or a
// wrong password.
void TstSession::certificateRefusedAtLogIn()
{
    QFETCH(QByteArray, certificadoPara);
    QFETCH(bool, confiavel);
    QFETCH(QString, texto);
    ScriptedServer servidor;
    QByteArray certificado, chave;
    ScriptedServer::selfSignedCertificate(certificadoPara, certificado, chave);
    servidor.useTls(certificado, chave);
    const ProgramaTeste programa(QStringLiteral("Local.cfg"));
    const QDir pasta(programa.path());
    QFile ini(pasta.filePath(QStringLiteral("Orvela.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[endpoints]\nlocal=" + servidor.baseUrl().toLatin1() + "\n");
    ini.close();
    QFile ca(pasta.filePath(QStringLiteral("ca.pem")));
    QVERIFY(ca.open(QIODevice::WriteOnly));
    ca.write(certificado);
    ca.close();
    setExtraCaFile(confiavel ? ca.fileName() : QString());
    const auto semCa = qScopeGuard([] { setExtraCaFile(QString()); });

    auto w = janela();
    w->ENIF->setText(QStringLiteral("123456789"));
    QStringList erros;
    entra(*w, kNIF, QStringLiteral("senha-certa"), &erros);
    QCOMPARE(Dialogs::shownTexts(), QStringList{texto});
    QCOMPARE(erros, (QStringList{QStringLiteral("Não é possivel iniciar sessão!"), texto}));
    QVERIFY(!w->cSessaoIniciada);
    QVERIFY(servidor.requests().isEmpty());
}

void TstSession::refusedLogInLeavesNoSessionCookie_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("form NIF differs") << "nif";
    QTest::newRow("unreadable flag") << "flag";
    QTest::newRow("forced password change cancelled") << "temporaria";
    QTest::newRow("password change cancelled after the old password checked") << "alterar";
}

// A log-in the client refuses or the user abandons must not leave the account's live session
// to the calls that follow.
void TstSession::refusedLogInLeavesNoSessionCookie()
{
    QFETCH(QString, caso);
    const QString nif = QStringLiteral("501234560");
    const QByteArray comCookie = "Set-Cookie: orvela_sessao=f00d; HttpOnly; Path=/\r\n";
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
        if (caso == QLatin1String("nif")) w->ENIF->setText(QStringLiteral("123456789"));
        s.reply(loginComCookie(caso == QLatin1String("flag")         ? QStringLiteral("três")
                               : caso == QLatin1String("temporaria") ? QStringLiteral("0")
                                                                     : QStringLiteral("1")));
        if (caso != QLatin1String("flag")) s.reply(respostaDados("LeTabela", QString()));
        Dialogs::setNextDialogAction([&](QDialog *) {
            w->FLogin->EUser->setText(nif);
            w->FLogin->EPwd->setText(QStringLiteral("senha"));
            w->FLogin->BLoginOK->click();
            if (w->FLogin->isVisible()) w->FLogin->BLoginCancela->click();
        });
        if (caso == QLatin1String("temporaria"))
            Dialogs::setNextDialogAction([&](QDialog *) { w->FNovoAcesso->BNovoAcessoCancela->click(); });
        w->BInicioSessaoClick();
    }
    QVERIFY(!w->cSessaoIniciada);
    QVERIFY(s.requests().first().body.contains("login"));
    s.reply(respostaDados("VerificaUser", QString()));
    GetIOrvelaData()->VerificaUser(QStringLiteral("qualquer"));
    QVERIFY(s.lastRequest().body.contains("VerificaUser"));
    QCOMPARE(s.lastRequest().header("cookie"), QByteArray());
}

// The password change keeps the old password until the change is asked for: fixing only the
// confirmation is enough.
void TstSession::passwordChangeAfterFixingTheConfirmation()
{
    const QString nif = QStringLiteral("502222220");
    entidadeComSenha(nif, QStringLiteral("antiga-1"));
    auto w = janela();
    Dialogs::setNextDialogAction([&](QDialog *) {
        TFNovoAcesso &d = *w->FNovoAcesso;
        d.EUser->setText(nif);
        d.EPasswordAnt->setText(QStringLiteral("antiga-1"));
        d.EPasswordNova1->setText(QStringLiteral("nova-senha"));
        d.EPasswordNova2->setText(QStringLiteral("nova-senhX"));
        d.BNovoAcessoOK->click();
        QCOMPARE(d.LDadosInvalidos->text(), QStringLiteral("Confirmação da nova senha é diferente"));
        d.EPasswordNova2->setText(QStringLiteral("nova-senha"));
        d.BNovoAcessoOK->click();
        QVERIFY2(!d.isVisible(), qPrintable(d.LDadosInvalidos->text()));
    });
    Dialogs::exec(w->FNovoAcesso);
    QVERIFY(w->cSessaoIniciada);
    for (const QLineEdit *e :
         {w->FNovoAcesso->EPasswordAnt, w->FNovoAcesso->EPasswordNova1, w->FNovoAcesso->EPasswordNova2})
        QVERIFY(e->text().isEmpty());
}

void TstSession::unreadableLogInReplies_data()
{
    QTest::addColumn<QString>("resposta");
    QTest::newRow("not XML") << "<login><utilizador>chefe</utilizador>";
    QTest::newRow("flag not a number") << documentoLogin("chefe", "chefe", "três");
    QTest::newRow("no flag")
        << "<login><utilizador>chefe</utilizador><password>x</password><nif>chefe</nif></login>";
}

// After an administrator's session, a log-in answered with something unreadable must not
// open a session with what the administrator's log-in left behind.
void TstSession::unreadableLogInReplies()
{
    QFETCH(QString, resposta);
    auto w = janela();
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    entra(*w, QStringLiteral("chefe"), QStringLiteral("chefe-senha"));
    QCOMPARE(w->TipoUser, qint16(NivelAdministrador));
    Dialogs::clearScript();
    w->BInicioSessaoClick(); // log-out, confirmed by the default answer
    QVERIFY(!w->cSessaoIniciada);
    Dialogs::clearScript();

    ServicoScriptado servico;
    servico.servidor.reply(respostaDados("login", resposta));
    QStringList erros;
    entra(*w, QStringLiteral("outro"), QStringLiteral("qualquer"), &erros);
    QCOMPARE(erros,
             (QStringList{QStringLiteral("Não é possivel iniciar sessão!"), TFLogin::kRespostaIlegivel}));
    QVERIFY(!w->cSessaoIniciada);
    QCOMPARE(w->TipoUser, qint16(NivelCandidato));
    QVERIFY(w->LContribuinte->text().isEmpty());
    QCOMPARE(w->FLogin->ultimaFlag(), 0);
    QVERIFY(w->FLogin->ultimoNIF().isEmpty());
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

void TstSession::passwordChangedButSessionNotOpened_data()
{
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
void TstSession::passwordChangedButSessionNotOpened()
{
    QFETCH(QByteArray, segundoLogin);
    QFETCH(QString, motivo);
    const QString nif = QStringLiteral("123456789");
    auto w = janela();
    ServicoScriptado servico;
    ScriptedServer &s = servico.servidor;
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

        d.EPasswordAnt->setText(QStringLiteral("nova-senha"));
        d.BNovoAcessoOK->click();
        QVERIFY(!d.isVisible());
        verificado = true;
    });
    Dialogs::exec(w->FNovoAcesso);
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

void TstSession::errorLineStaysUntilTheUserMoves_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("razao");
    QTest::addColumn<bool>("esconde");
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
void TstSession::errorLineStaysUntilTheUserMoves()
{
    QFETCH(QString, campo);
    QFETCH(int, razao);
    QFETCH(bool, esconde);
    auto w = janela();
    TFLogin &d = *w->FLogin;
    d.LDadosInvalidos->setText(QStringLiteral("Utilizador/Senha inválida!"));
    d.LDadosInvalidos->show();
    d.LDadosInvalidos2->show();
    QFocusEvent entrada(QEvent::FocusIn, Qt::FocusReason(razao));
    QApplication::sendEvent(campo == QLatin1String("EUser") ? d.EUser : d.EPwd, &entrada);
    QCOMPARE(d.LDadosInvalidos->isHidden(), esconde);
    QVERIFY(!d.LDadosInvalidos2->isHidden()); // the second line stays either way

    // The handlers by their names do the same.
    d.LDadosInvalidos->show();
    d.EUserEnter();
    QVERIFY(d.LDadosInvalidos->isHidden());
    d.LDadosInvalidos->show();
    d.EPwdEnter();
    QVERIFY(d.LDadosInvalidos->isHidden());
}

void TstSession::registrationCentredOnScreen()
{
    auto w = janela();
    const QRect ecra = w->screen()->availableGeometry();
    // The main window well off the middle of the screen.
    w->setGeometry(ecra.left() + ecra.width() / 2 + 40, ecra.top() + ecra.height() / 2 + 30, 500, 400);
    w->show();
    TFCriaEntidades &d = *w->FCriaEntidades;
    d.resize(ecra.width() / 2, ecra.height() / 3);
    QPoint centro;
    Dialogs::setNextDialogAction([&](QDialog *) { centro = d.frameGeometry().center(); });
    Dialogs::exec(&d);
    QVERIFY2((centro - ecra.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("centre %1,%2, screen centre %3,%4")
                            .arg(centro.x())
                            .arg(centro.y())
                            .arg(ecra.center().x())
                            .arg(ecra.center().y())));
}

QTEST_MAIN(TstSession)
#include "tst_session.moc"
