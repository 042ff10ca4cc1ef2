// The log-in dialog: user name and password, registration and password recovery.
#pragma once

#include "ReplyDocument.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TFVestralOrvela;

class TFLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFLogin(TFVestralOrvela &principal);

    QLineEdit *EUser = nullptr;
    QLineEdit *EPwd = nullptr;
    QLabel *LDadosInvalidos = nullptr;
    QLabel *LDadosInvalidos2 = nullptr;
    QPushButton *Button1 = nullptr; // "Registar"
    QPushButton *Button2 = nullptr; // "Recuperar senha"
    QPushButton *BLoginCancela = nullptr;
    QPushButton *BLoginOK = nullptr;

    // Asks the service and fills the fields of the last log-in; Pwd arrives encoded.
    void Login(const QString &User, const QString &Pwd);
    static QString encrippwd(const QString &aencritar);

    void BLoginOKClick();
    void BLoginCancelaClick();
    void FormShow();
    // Entering either field hides the first error line.
    void EUserEnter();
    void EPwdEnter();

    // What the last log-in of the run returned.
    QString ultimoNIF() const { return lnif; }
    QString ultimoNomeEntidade() const { return lnomeentidade; }
    int ultimaFlag() const { return lFlag; }

    // The message shown whenever the service cannot be reached during a log-in.
    static const QString kSemServico;
    // The second error line when the service answered the log-in with something unreadable.
    static const QString kRespostaIlegivel;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFVestralOrvela &m_principal;
    ReplyDocument XMLDocument1;
    QString lUser, lPwd, lnif, lnomeentidade;
    int lFlag = 0;
    // The last log-in reply was not a reply document, or its flag not a number.
    bool m_respostaIlegivel = false;
    // The service's answer to a log-in it would not check yet (too many failures from this
    // address), shown as it stands.
    QString m_esperaServico;
    // The log-in call itself failed: the service said nothing about the account. The text
    // shown for it.
    QString m_falhaLigacao;

    // The dialog's two lines, and the session cookie of a log-in that does not open a session
    // forgotten.
    void recusa(const QString &linha1, const QString &linha2 = QString());
};
