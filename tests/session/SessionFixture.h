// What the session suites share: the program and a running orvela-service with a back-office
// user and an administrator, a window, a log-in through the dialog, a registered entity with a
// password of its own, and replies for a scripted service.
#pragma once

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

inline const QString kNIF = QStringLiteral("501234560");
inline const QString kNome = QStringLiteral("Oficina Criativa, Lda.");

// Fills the entity registration and presses OK.
inline void registaEntidade(TFCriaEntidades &d, const QString &nif, int tipo, int emprAssoc)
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
inline QByteArray respostaDados(const QByteArray &operacao, const QString &texto)
{
    return ScriptedServer::http(
        200, "application/soap+xml; charset=utf-8",
        ScriptedServer::soap12(ScriptedServer::response("urn:UOrvelaData-IOrvelaData", operacao,
                                                        "<return xsi:type=\"xsd:string\">" +
                                                            texto.toHtmlEscaped().toUtf8() + "</return>")));
}

inline QString documentoLogin(const QString &user, const QString &nif, const QString &flag)
{
    return QStringLiteral("<login><utilizador>%1</utilizador><password>guardada</password><flag>%2</flag>"
                          "<nif>%3</nif></login>")
        .arg(user, flag, nif);
}

class SessionFixture
{
protected:
    // Before a suite: the service started, the program pointed at it, its two staff accounts.
    void startSuite()
    {
        Dialogs::setScripted(true);
        m_programa = std::make_unique<ProgramaTeste>(QString());
        QVERIFY2(m_servico.start(), qPrintable(m_servico.log()));
        QVERIFY(m_servico.writeClientConfig(m_programa->path()));
        QVERIFY(m_servico.addUser(QStringLiteral("balcao"), QStringLiteral("balcao-senha"), NivelBackOffice));
        QVERIFY(
            m_servico.addUser(QStringLiteral("chefe"), QStringLiteral("chefe-senha"), NivelAdministrador));
    }
    void endSuite() { m_programa.reset(); }

    std::unique_ptr<TFVestralOrvela> janela() const
    {
        auto w = std::make_unique<TFVestralOrvela>();
        w->versao = QStringLiteral("2.0.0.2");
        return w;
    }

    // Logs in through the dialog: OK pressed with these texts; the dialog's state afterwards.
    void entra(TFVestralOrvela &w, const QString &user, const QString &senha,
               QStringList *erros = nullptr) const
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

    // A registered entity whose temporary password was changed to `senha`.
    void entidadeComSenha(const QString &nif, const QString &senha)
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

    std::unique_ptr<ProgramaTeste> m_programa;
    ServiceFixture m_servico;
};
