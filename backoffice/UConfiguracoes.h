// The service's configuration (administrators), and for the maintenance account a statement
// run on the service and the download of a backup of its database.
#pragma once

#include "Configuracao.h"
#include "ReplyDocument.h"

#include <QDialog>
#include <QMap>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TFVestralOrvela;

class TFConfiguracoes : public QDialog
{
    Q_OBJECT
public:
    explicit TFConfiguracoes(TFVestralOrvela &principal);

    QLineEdit *EMailNot = nullptr, *ETipoFich = nullptr, *ETAmMax = nullptr, *EUVer = nullptr,
              *EUvpS = nullptr, *ENumMax = nullptr, *Esmtp_host = nullptr, *Esmtp_port = nullptr,
              *Esmtp_noreply_address = nullptr, *Esmtp_username = nullptr, *Esmtp_password = nullptr;
    QGroupBox *GroupBoxCorreio = nullptr; // "Definições da conta de noreply"
    QAction *AMostraSenha = nullptr;      // shows the mail password while checked
    QLineEdit *EQuerys = nullptr;
    QPushButton *BCpBD = nullptr, *BQueryExecSQL = nullptr;
    QPushButton *BLoginCancela = nullptr, *BLoginOK = nullptr;
    ReplyDocument XMLDocument1;

    // The edit of a value, by its objectName.
    QLineEdit *edit(const QString &nome) const { return m_edits.value(nome); }
    ValoresConfiguracao valores() const;

    void FormShow();
    void FormClose();
    void BLoginOKClick();
    void BLoginCancelaClick();
    void BQueryExecSQLClick();
    void BCpBDClick();

    // The client height with and without the maintenance tools.
    static constexpr int kAlturaManutencao = 512;
    static constexpr int kAlturaNormal = 573;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TFVestralOrvela &m_principal;
    QMap<QString, QLineEdit *> m_edits;
};
