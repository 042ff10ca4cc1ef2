// A main window with a session open for an account, through the real log-in dialog.
#pragma once

#include "Dialogs.h"
#include "ULogin.h"
#include "UVestralOrvela.h"

#include <QLineEdit>
#include <QPushButton>
#include <memory>

inline std::unique_ptr<TFVestralOrvela> janelaComSessao(const QString &user, const QString &senha)
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->versao = QStringLiteral("2.0.0.2");
    TFVestralOrvela *janela = w.get();
    Dialogs::setNextDialogAction([janela, user, senha](QDialog *) {
        janela->FLogin->EUser->setText(user);
        janela->FLogin->EPwd->setText(senha);
        janela->FLogin->BLoginOK->click();
    });
    Dialogs::setNextAnswer(Dialogs::Answer::No); // no entity load
    w->BInicioSessaoClick();
    Dialogs::clearScript();
    return w;
}
