// The password change dialog: forced on the first log-in with a temporary password, and
// offered by the tools window.
#pragma once

#include "ReplyDocument.h"
#include "SessionCookie.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TFVestralOrvela;

class TFNovoAcesso : public QDialog
{
    Q_OBJECT
public:
    explicit TFNovoAcesso(TFVestralOrvela &principal);

    QLineEdit *EUser = nullptr;
    QLineEdit *EPasswordAnt = nullptr;
    QLineEdit *EPasswordNova1 = nullptr;
    QLineEdit *EPasswordNova2 = nullptr;
    QLabel *ErroEUser = nullptr, *ErroEPasswordAnt = nullptr, *ErroEPasswordNova1 = nullptr,
           *ErroEPasswordNova2 = nullptr;
    QLabel *LDadosInvalidos = nullptr;
    QPushButton *BNovoAcessoCancela = nullptr;
    QPushButton *BNovoAcessoOK = nullptr;

    // The dialog's own log-in: Pwd in plain text, encoded here. Service errors pass on.
    void Login(const QString &User, const QString &Pwd);
    static QString encrippwd(const QString &aencritar);

    void FormShow();
    void BNovoAcessoOKClick();

    // The error line when the password was changed but the session could not be opened.
    static QString textoSenhaAlteradaSemSessao(QString motivo);

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void erro(const QString &texto, QLineEdit *foco);
    void abreSessao();

    TFVestralOrvela &m_principal;
    ReplyDocument XMLDocument1;
    QString lUser, lPwd, lnif, lnomeentidade;
    // The account whose password this showing changed without opening its session: OK with
    // only the (new) password typed in "Senha  antiga" then opens it.
    QString m_senhaAlteradaDe;
    // The session cookie as the dialog found it: the dialog's own log-ins leave it unless the
    // session opens here.
    SessionCookieJar m_cookiesAntes;
};
