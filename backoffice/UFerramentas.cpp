/*
 * A tools dialog made of a column of large buttons and a "Sair" button that closes it. Each large
 * button opens one of the main window's dialogs through Dialogs::exec, and runs inside runCommand.
 * Which buttons can be seen is decided again each time the dialog is shown, from the main window's
 * TipoUser. The two password buttons are never hidden. "Cria entidades" is hidden from candidates,
 * and "Cria utilizadores" and "Configurações" show only for administrators.
 */
#include "UFerramentas.h"

#include "Commands.h"
#include "Cores.h"
#include "Dialogs.h"
#include "Niveis.h"
#include "UConfiguracoes.h"
#include "UCriaEntidades.h"
#include "UCriaUtilizadores.h"
#include "UNovoAcesso.h"
#include "UPedidoNovaPassword.h"
#include "UVestralOrvela.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFFerramentas::TFFerramentas(TFVestralOrvela &principal) : QDialog(&principal), m_principal(principal)
{
    setObjectName(QStringLiteral("FFerramentas"));
    setWindowTitle(QStringLiteral("Ferramentas"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(271, 396);

    QFont grande = font();
    grande.setPointSize(11);
    auto *layout = new QVBoxLayout(this);
    // Builds every large button the same way: an 11-point font, at least 44 pixels high, and
    // auto-default off so that Enter presses none of them. The handler is passed as a member
    // pointer, so this one lambda wires all five buttons, each running its handler through
    // runCommand with this dialog as context.
    auto botao = [&](const char *nome, const QString &texto, void (TFFerramentas::*handler)()) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFont(grande);
        b->setMinimumHeight(44);
        b->setAutoDefault(false);
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, handler] { runCommand(this, [this, handler] { (this->*handler)(); }); });
        return b;
    };
    Button2 = botao("Button2", QStringLiteral("Alterar senha"), &TFFerramentas::Button2Click);
    Button1 = botao("Button1", QStringLiteral("Recuperação de senha"), &TFFerramentas::Button1Click);
    Button3 = botao("Button3", QStringLiteral("Cria entidades"), &TFFerramentas::Button3Click);
    Button4 = botao("Button4", QStringLiteral("Cria utilizadores"), &TFFerramentas::Button4Click);
    Button6 = botao("Button6", QStringLiteral("Configurações"), &TFFerramentas::Button6Click);
    // The stretch takes the spare height, which keeps "Sair" at the bottom below the large
    // buttons.
    layout->addStretch(1);

    BSair = new QPushButton(QStringLiteral("Sair"), this);
    BSair->setObjectName(QStringLiteral("BSair"));
    BSair->setAutoDefault(false);
    // The colour comes from Cores::resultadoSemErros, turned into CSS text by Cores::css.
    BSair->setStyleSheet(QStringLiteral("color: %1;").arg(Cores::css(Cores::resultadoSemErros())));
    auto *fundo = new QHBoxLayout;
    fundo->addStretch(1);
    fundo->addWidget(BSair);
    layout->addLayout(fundo);
    connect(BSair, &QPushButton::clicked, this, &TFFerramentas::BSairClick);
}

void TFFerramentas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base class, so visibility is set again on every showing and a change of
    // TipoUser between openings is picked up.
    FormShow();
}

void TFFerramentas::FormShow()
{
    // Visible buttons by level: a candidate sees 2 (the password buttons), the back office sees 3
    // (adds "Cria entidades"), an administrator sees all 5.
    const qint16 nivel = m_principal.TipoUser;
    Button3->setVisible(nivel != NivelCandidato);
    Button4->setVisible(nivel == NivelAdministrador);
    Button6->setVisible(nivel == NivelAdministrador);
}

void TFFerramentas::Button1Click()
{
    // The dialogs belong to the main window and are only borrowed here, so every opening runs the
    // same instance.
    Dialogs::exec(m_principal.FPedidoNovaPassword);
}

void TFFerramentas::Button2Click()
{
    Dialogs::exec(m_principal.FNovoAcesso);
}

void TFFerramentas::Button3Click()
{
    Dialogs::exec(m_principal.FCriaEntidades);
}

void TFFerramentas::Button4Click()
{
    Dialogs::exec(m_principal.FCriaUtilizadores);
}

void TFFerramentas::Button6Click()
{
    Dialogs::exec(m_principal.FConfiguracoes);
}

void TFFerramentas::BSairClick()
{
    close();
}
