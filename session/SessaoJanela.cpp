// The session button of the main window and the layouts of a session.

#include "Dialogs.h"
#include "LayoutSessao.h"
#include "Niveis.h"
#include "SessionEnd.h"
#include "ULogin.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>

// With a session open, this asks for confirmation, ends the session and restores the log-out
// layout. Otherwise it runs the log-in dialog, whose handlers set cSessaoIniciada, TipoUser and
// LContribuinte, and then lays out the window from TipoUser.
void TFVestralOrvela::BInicioSessaoClick()
{
    if (cSessaoIniciada) {
        if (Dialogs::confirm(this, QStringLiteral("Confirma que pretende terminar sessão?"),
                             Dialogs::Answer::Yes) != Dialogs::Answer::Yes)
            return;
        endServiceSession();
        aplicaBotaoSessao(false);
        LContribuinte->clear();
        LEntidade->clear();
        cSessaoIniciada = false;
        // Neither cancelling the log-in dialog nor a log-in below back-office level sets TipoUser.
        // Without this reset, the next log-in would keep the back-office layout and skip the
        // question below.
        TipoUser = NivelCandidato;
        SoLeitura(false);
        aplicaLayoutSessao(MomentoSessao::FimSessao);
        return;
    }

    FLogin->EUser->clear();
    FLogin->EPwd->clear();
    // Cleared so that a non-empty LContribuinte after the dialog can only come from this log-in.
    LContribuinte->clear();
    Dialogs::exec(FLogin);
    // Whatever way the dialog closed.
    aplicaLayoutSessao(nivelBackOffice(TipoUser) ? MomentoSessao::BackOffice : MomentoSessao::Candidato);

    // Only for an applicant whose log-in gave a NIF. LeEntidade runs whatever the answer, which it
    // receives through vLe.
    if (!LContribuinte->text().isEmpty() && !nivelBackOffice(TipoUser)) {
        vLe = Dialogs::confirm(this, QStringLiteral("Deseja carregar dados da entidade?"),
                               Dialogs::Answer::Yes) == Dialogs::Answer::Yes;
        LeEntidade(LContribuinte->text());
    }
}

void TFVestralOrvela::aplicaLayoutSessao(MomentoSessao momento)
{
    const LayoutSessao l = layoutSessao(momento);
    if (l.limpaFormulario) LimpaTudo();
    SoLeitura(l.soLeitura);
    // With no value, as for BackOffice, PBTipo keeps the state the log-in left it in.
    if (l.tipoAtivo) PBTipo->setEnabled(*l.tipoAtivo);
    // The error panel and the handle that drags it open.
    CalloutPanel1->setVisible(l.painelValidacao);
    CalloutPanel1->setEnabled(l.painelValidacao);
    // handle(1) sits between the splitter's first two widgets; it can be null when the splitter
    // has fewer widgets.
    if (QSplitterHandle *pega = Splitter1->handle(1)) {
        pega->setVisible(l.painelValidacao);
        pega->setEnabled(l.painelValidacao);
    }
    Label69->setVisible(l.avisoObrigatorios);
    Label1->setVisible(l.novo);
    Image3->setVisible(l.novo);
    Image5->setVisible(l.comandosCandidato);
    Image6->setVisible(l.comandosCandidato);
    Image5a->setVisible(l.comandosBackOffice);
    Image6a->setVisible(l.comandosBackOffice);
    Label5->setText(l.legenda5);
    Label6->setText(l.legenda6);
    // These buttons are only ever turned on here; a false value leaves them as they are.
    if (l.mostraTipoEntidade) {
        for (QRadioButton *rb : {RGEmp, RGAssoc}) {
            rb->setEnabled(true);
            rb->show();
        }
    }
}
