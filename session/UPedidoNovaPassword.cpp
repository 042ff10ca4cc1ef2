/*
 * Builds the password-recovery request: NIF and e-mail fields with Cancel/OK. Each showing empties
 * both fields and focuses the NIF. OK, run through runCommand, hands the pair to the service,
 * tells the user a mail will follow and closes accepted.
 */
#include "UPedidoNovaPassword.h"

#include "Commands.h"
#include "Dialogs.h"
#include "IOrvelaData1.h"
#include "Widgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFPedidoNovaPassword::TFPedidoNovaPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPedidoNovaPassword"));
    setWindowTitle(QStringLiteral("Pedido de recuperação de senha"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(389, 117);

    ENIF = new QLineEdit(this);
    ENIF->setObjectName(QStringLiteral("ENIF"));
    EEmail = new QLineEdit(this);
    EEmail->setObjectName(QStringLiteral("EEmail"));
    EEmail->setPlaceholderText(
        QStringLiteral("Introduza o e-mail que foi indicado no registo da candidatura"));
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("NIF:"), ENIF);
    campos->addRow(QStringLiteral("E-mai:"), EEmail);

    auto *botoes = botoesCancelaOK(this, BLoginCancela, QStringLiteral("BLoginCancela"), BLoginOK,
                                   QStringLiteral("BLoginOK"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);

    connect(BLoginOK, &QPushButton::clicked, this, [this] { runCommand(this, [this] { BLoginOKClick(); }); });
}

void TFPedidoNovaPassword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs on every show, so a reopened dialog never holds the previous request.
void TFPedidoNovaPassword::FormShow()
{
    ENIF->clear();
    EEmail->clear();
    ENIF->setFocus();
}

void TFPedidoNovaPassword::BLoginOKClick()
{
    // The answer is not shown: whether a NIF and address match is not told to whoever asks.
    GetIOrvelaData()->EnviamailPwd(ENIF->text(), EEmail->text());
    // The same message and accept follow whatever the service returns; only an exception out of
    // EnviamailPwd, left to runCommand, skips them and keeps the dialog open.
    Dialogs::information(this,
                         QStringLiteral("Pedido de recuperação de senha efetuado. Irá receber um e-mail "
                                        "com nova senha temporária!"));
    accept();
}
