/*
 * Runs the password-change dialog. The constructor builds four labelled fields, each with a hidden
 * red mark, and sends OK through runCommand to BNovoAcessoOKClick. Each showing, FormShow resets
 * the fields and takes a snapshot of the session cookie. The click checks the old password with
 * the dialog's own Login, asks the service for the change, logs in with the new password and,
 * through abreSessao, marks the main window's session open and accepts. Attempts that end without
 * a session put the snapshot back, either through the scope guard in the click or through done,
 * and m_senhaAlteradaDe carries a changed but unopened account over to the next press.
 */
#include "UNovoAcesso.h"

#include "Commands.h"
#include "Cores.h"
#include "IOrvelaData1.h"
#include "Niveis.h"
#include "Senhas.h"
#include "UFerramentas.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
// The shortest new password accepted. The placeholders and the error text spell out 6 on their
// own, so they must change along with it.
constexpr int kMinimoSenha = 6;
} // namespace

TFNovoAcesso::TFNovoAcesso(TFVestralOrvela &principal) : QDialog(&principal), m_principal(principal)
{
    setObjectName(QStringLiteral("FNovoAcesso"));
    setWindowTitle(QStringLiteral("Alterar acessos"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(377, 228);

    auto *grelha = new QGridLayout;
    int linha = 0;
    // Adds one grid row: the caption in column 0 (buddy of the edit), the edit in column 1 and the
    // hidden "!" in column 2. It hands the new edit and mark back through the reference parameters
    // and advances linha, so the order of the calls below sets the order of the rows.
    auto campo = [&](QLineEdit *&edit, const char *name, QLabel *&marca, const char *markName,
                     const QString &legenda, bool senha) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        if (senha) edit->setEchoMode(QLineEdit::Password);
        auto *l = new QLabel(legenda, this);
        l->setBuddy(edit);
        marca = new QLabel(QStringLiteral("!"), this);
        marca->setObjectName(QString::fromLatin1(markName));
        marca->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold;").arg(Cores::css(Cores::marcaErro())));
        QFont f = marca->font();
        f.setPointSize(25);
        marca->setFont(f);
        marca->hide();
        grelha->addWidget(l, linha, 0);
        grelha->addWidget(edit, linha, 1);
        grelha->addWidget(marca, linha, 2);
        ++linha;
    };
    campo(EUser, "EUser", ErroEUser, "ErroEUser", QStringLiteral("Utilizador:"), false);
    campo(EPasswordAnt, "EPasswordAnt", ErroEPasswordAnt, "ErroEPasswordAnt",
          QStringLiteral("Senha  antiga:"), true);
    campo(EPasswordNova1, "EPasswordNova1", ErroEPasswordNova1, "ErroEPasswordNova1",
          QStringLiteral("Nova senha:"), true);
    campo(EPasswordNova2, "EPasswordNova2", ErroEPasswordNova2, "ErroEPasswordNova2",
          QStringLiteral("Repita nova senha:"), true);
    EPasswordNova1->setPlaceholderText(QStringLiteral("Min. 6 carateres"));
    EPasswordNova2->setPlaceholderText(QStringLiteral("Min. 6 carateres"));
    // Column 2 keeps its width while every mark is hidden, so the fields do not shift when a mark
    // appears.
    grelha->setColumnMinimumWidth(2, 20);

    LDadosInvalidos = new QLabel(this);
    LDadosInvalidos->setObjectName(QStringLiteral("LDadosInvalidos"));
    LDadosInvalidos->setAlignment(Qt::AlignCenter);
    LDadosInvalidos->setStyleSheet(QStringLiteral("color: %1;").arg(Cores::css(Cores::textoErro())));
    LDadosInvalidos->setWordWrap(true);
    LDadosInvalidos->hide();

    auto *botoes = botoesCancelaOK(this, BNovoAcessoCancela, QStringLiteral("BNovoAcessoCancela"),
                                   BNovoAcessoOK, QStringLiteral("BNovoAcessoOK"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grelha);
    layout->addWidget(LDadosInvalidos);
    layout->addStretch(1);
    layout->addLayout(botoes);

    // The click runs inside runCommand, so what it lets escape (the Abort below, the SilentAbort
    // it rethrows, service errors) ends there rather than in the signal.
    connect(BNovoAcessoOK, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BNovoAcessoOKClick(); }); });
}

QString TFNovoAcesso::encrippwd(const QString &aencritar)
{
    // Both the dialog's log-ins and the new password sent to Alteralogin go through this encoding.
    return codificaSenha(aencritar);
}

void TFNovoAcesso::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFNovoAcesso::FormShow()
{
    const TFVestralOrvela &w = m_principal;
    // With a session open the user is fixed: a back-office user by user name, any other by the NIF
    // the main window shows, and focus starts on the old password.
    if (w.cSessaoIniciada) {
        EUser->setEnabled(false);
        EUser->setText(w.TipoUser == NivelBackOffice ? w.User : w.LContribuinte->text());
        EPasswordAnt->setFocus();
    } else {
        EUser->setEnabled(true);
        EUser->clear();
        EUser->setFocus();
    }
    for (QLineEdit *e : {EPasswordAnt, EPasswordNova1, EPasswordNova2})
        e->clear();
    for (QLabel *l : {LDadosInvalidos, ErroEUser, ErroEPasswordAnt, ErroEPasswordNova1, ErroEPasswordNova2})
        l->hide();
    // A pending retry does not survive closing and reopening the dialog, and each showing restores
    // to the cookie it found.
    m_senhaAlteradaDe.clear();
    m_cookiesAntes = sessionCookieSnapshot();
}

void TFNovoAcesso::done(int r)
{
    // Cancelled or closed: a log-in made here to check the old password opened no session.
    if (r != QDialog::Accepted) restoreSessionCookies(m_cookiesAntes);
    // No password stays in a hidden dialog.
    for (QLineEdit *e : {EPasswordAnt, EPasswordNova1, EPasswordNova2})
        e->clear();
    QDialog::done(r);
}

void TFNovoAcesso::Login(const QString &User, const QString &Pwd)
{
    // An empty reply empties lUser and lPwd, which callers read as a refused log-in; lnif and
    // lnomeentidade then keep their earlier values. A reply lacking either field is refused the
    // same way.
    const QString resposta = GetIOrvelaData()->login(User, encrippwd(Pwd));
    if (resposta.isEmpty()) {
        lUser.clear();
        lPwd.clear();
        return;
    }
    XMLDocument1.LoadFromXML(resposta);
    lUser = XMLDocument1.value(QStringLiteral("utilizador"));
    lPwd = XMLDocument1.value(QStringLiteral("password"));
    lnif = XMLDocument1.value(QStringLiteral("nif"));
    lnomeentidade.clear();
    // A second call, by the NIF just read, fetches the entity; when it returns nothing the name
    // stays empty.
    const QString entidade = GetIOrvelaData()->LeTabela(lnif, QStringLiteral("Entidades"), -1, 0);
    if (entidade.isEmpty()) return;
    XMLDocument1.LoadFromXML(entidade);
    // The service names the entity's name "designacao", as the log-in dialog reads it.
    lnomeentidade = XMLDocument1.value(QStringLiteral("designacao"));
}

void TFNovoAcesso::erro(const QString &texto, QLineEdit *foco)
{
    // One line serves every failure, and each call replaces the previous text.
    LDadosInvalidos->setText(texto);
    LDadosInvalidos->show();
    foco->setFocus();
}

void TFNovoAcesso::BNovoAcessoOKClick()
{
    const QString user = EUser->text();
    const QString antiga = EPasswordAnt->text();
    const QString nova1 = EPasswordNova1->text();
    const QString nova2 = EPasswordNova2->text();

    // Whatever ends this attempt short of a session, the dialog's own log-in is not one.
    bool abriu = false;
    const auto repoeCookies = qScopeGuard([&] {
        if (!abriu) restoreSessionCookies(m_cookiesAntes);
    });
    // The old password is checked before anything else. A refusal clears it and aborts, and the
    // cookie guard above still restores the snapshot.
    if (!user.isEmpty() && !antiga.isEmpty()) {
        Login(user, antiga);
        if (lUser.isEmpty() || lPwd.isEmpty()) {
            EPasswordAnt->clear();
            erro(QStringLiteral("Utilizador/Senha inválida!"), EUser);
            Abort();
        }
        // The retry after a change whose log-in failed: what was typed is the new password.
        if (user == m_senhaAlteradaDe && nova1.isEmpty() && nova2.isEmpty()) {
            EPasswordAnt->clear();
            abriu = true;
            abreSessao();
            return;
        }
    }
    if (!user.isEmpty() && !antiga.isEmpty() && !nova1.isEmpty() && !nova2.isEmpty()) {
        if (nova1 != nova2) {
            erro(QStringLiteral("Confirmação da nova senha é diferente"), EPasswordNova2);
            return;
        }
        // The size counts UTF-16 units: "abcde" (5) is refused, "abcdef" (6) passes.
        if (nova1.size() < kMinimoSenha) {
            erro(QStringLiteral("Nova senha tem deve ter pelo menos 6 carateres!"), EPasswordNova1);
            return;
        }
        LDadosInvalidos->hide();
        {
            // The passwords leave their edits once the change has been asked for (the old one is
            // kept until then: the checks above may send the user back to another field).
            const auto limpa = qScopeGuard([this] {
                EPasswordAnt->clear();
                EPasswordNova1->clear();
                EPasswordNova2->clear();
            });
            // A refusal of the service is shown here and changes nothing else.
            const QString recusa = GetIOrvelaData()->Alteralogin(lUser, lPwd, encrippwd(nova1));
            if (!recusa.isEmpty()) {
                erro(recusa, EPasswordAnt);
                return;
            }
            // From here on only the new password opens the account: the user must hear so,
            // or the next attempt is made with the old one.
            m_senhaAlteradaDe = user;
            QString motivo;
            try {
                Login(user, nova1);
                if (lUser.isEmpty() || lPwd.isEmpty())
                    motivo = QStringLiteral("o serviço não aceitou a nova senha");
            } catch (const SilentAbort &) {
                throw;
            } catch (const OrvelaError &e) {
                motivo = e.text();
            }
            // The edits are cleared by the guard and the cookie restored on return. For a reason
            // "Sem resposta." the line reads "...sessão: Sem resposta. Para tentar...".
            if (!motivo.isEmpty()) {
                erro(textoSenhaAlteradaSemSessao(motivo), EPasswordAnt);
                return;
            }
        }
        abriu = true;
        abreSessao();
        return;
    }
    // Only incomplete input reaches here. Each empty field is marked; a new-password field is also
    // marked when both are filled but differ, so "a" and "b" mark both.
    ErroEUser->setVisible(user.isEmpty());
    ErroEPasswordAnt->setVisible(antiga.isEmpty());
    const bool diferentes = nova1 != nova2;
    ErroEPasswordNova1->setVisible(nova1.isEmpty() || (diferentes && !nova2.isEmpty()));
    ErroEPasswordNova2->setVisible(nova2.isEmpty() || (diferentes && !nova1.isEmpty()));
    erro(QStringLiteral("Corriga os campos assinalados!"), EPasswordNova1);
}

QString TFNovoAcesso::textoSenhaAlteradaSemSessao(QString motivo)
{
    // Trailing dots go so the reason does not end in "..": "Erro.." becomes "Erro".
    while (motivo.endsWith(QLatin1Char('.')))
        motivo.chop(1);
    return QStringLiteral("A senha foi alterada, mas não foi possível iniciar sessão: ") + motivo +
           QStringLiteral(". Para tentar de novo, escreva a nova senha em \"Senha antiga\" e prima OK.");
}

void TFNovoAcesso::abreSessao()
{
    // The retry marker is cleared, the main window shows the session's NIF and entity, and the
    // tools window closes if open. Then accept reaches done as Accepted, so the new cookie is
    // kept.
    m_senhaAlteradaDe.clear();
    TFVestralOrvela &w = m_principal;
    w.cSessaoIniciada = true;
    w.aplicaBotaoSessao(true);
    w.LContribuinte->setText(lnif);
    w.LEntidade->setText(lnomeentidade);
    if (w.FFerramentas->isVisible()) w.FFerramentas->close();
    accept();
}
