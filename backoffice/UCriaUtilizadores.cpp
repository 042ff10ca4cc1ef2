/*
 * Creates a back-office login. It checks that the user name is free with VerificaUser, encodes the
 * password with codificaSenha and sends Crialogin with an access level derived from the combo.
 * Both edits are cleared after a success and on every hide, so each account starts from an empty
 * form.
 */
#include "UCriaUtilizadores.h"

#include "Commands.h"
#include "Dialogs.h"
#include "IOrvelaData1.h"
#include "Niveis.h"
#include "Senhas.h"
#include "Widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFCriaUtilizadores::TFCriaUtilizadores(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCriaUtilizadores"));
    setWindowTitle(QStringLiteral("Criar Utilizadores"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(377, 192);

    EUser = new QLineEdit(this);
    EUser->setObjectName(QStringLiteral("EUser"));
    EPassword = new QLineEdit(this);
    EPassword->setObjectName(QStringLiteral("EPassword"));
    EPassword->setEchoMode(QLineEdit::Password);
    CBTipo = new QComboBox(this);
    CBTipo->setObjectName(QStringLiteral("CBTipo"));
    CBTipo->addItems({QStringLiteral("Backoffice"), QStringLiteral("Adinistrador")});
    // Index 0 is the default, so a new account gets NivelBackOffice unless the second item is
    // picked.
    CBTipo->setCurrentIndex(0);
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("Utilizador:"), EUser);
    campos->addRow(QStringLiteral("Senha:"), EPassword);
    campos->addRow(QStringLiteral("Tipo:"), CBTipo);

    auto *botoes = botoesCancelaOK(this, BNovoAcessoCancela, QStringLiteral("BNovoAcessoCancela"),
                                   BNovoAcessoOK, QStringLiteral("BNovoAcessoOK"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addStretch(1);
    layout->addLayout(botoes);

    connect(BNovoAcessoOK, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BNovoAcessoOKClick(); }); });
}

// Static, so the encoding can be used without an instance; it only forwards to codificaSenha.
QString TFCriaUtilizadores::encrippwd(const QString &aencritar)
{
    return codificaSenha(aencritar);
}

void TFCriaUtilizadores::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFCriaUtilizadores::hideEvent(QHideEvent *event)
{
    FormClose();
    QDialog::hideEvent(event);
}

void TFCriaUtilizadores::FormShow()
{
    EUser->setFocus();
}

void TFCriaUtilizadores::FormClose()
{
    EUser->clear();
    EPassword->clear();
}

void TFCriaUtilizadores::BNovoAcessoOKClick()
{
    // A non-empty VerificaUser reply means the name is taken; nothing is sent in that case.
    if (!GetIOrvelaData()->VerificaUser(EUser->text()).isEmpty()) {
        Dialogs::information(this, QStringLiteral("Uilizador já existe "));
        return;
    }
    // The level is the combo index plus NivelBackOffice: the first item gives NivelBackOffice, the
    // second NivelBackOffice + 1. The password travels only in encoded form.
    const QString erro = GetIOrvelaData()->Crialogin(
        EUser->text(), EUser->text(), encrippwd(EPassword->text()), CBTipo->currentIndex() + NivelBackOffice);
    // On error the edits keep their text so the user can correct and retry.
    if (!erro.isEmpty()) {
        Dialogs::error(this, QStringLiteral("Erro!! ") + erro);
        return;
    }
    Dialogs::information(this, QStringLiteral("Utilizador criado com sucesso!"));
    EUser->clear();
    EPassword->clear();
    EUser->setFocus();
}
