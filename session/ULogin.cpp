#include "ULogin.h"

#include "Anuncios.h"
#include "Commands.h"
#include "Cores.h"
#include "Dialogs.h"
#include "IOrvelaData1.h"
#include "Niveis.h"
#include "Senhas.h"
#include "ServiceError.h"
#include "SessionCookie.h"
#include "UCriaEntidades.h"
#include "UNovoAcesso.h"
#include "UPedidoNovaPassword.h"
#include "UVestralOrvela.h"
#include "Versoes.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

const QString TFLogin::kSemServico = QStringLiteral(
    "Não consegue ligar ao serviço. Verifique a ligação à internet ou o serviço está temporariamente parado");
const QString TFLogin::kRespostaIlegivel =
    QStringLiteral("A resposta do serviço não pôde ser lida. Tente de novo mais tarde.");

namespace {

// A refusal must stay on the screen until the user moves on: the focus coming back to the
// dialog after a message box, or set by the program, is not that.
bool focoDoUtilizador(Qt::FocusReason razao)
{
    switch (razao) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

QLabel *linhaErro(QWidget *parent, const char *name, int pointSize)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(Cores::css(Cores::textoErro())));
    QFont f = l->font();
    f.setPointSize(pointSize);
    l->setFont(f);
    l->hide();
    Anuncios::tornaAlerta(l);
    return l;
}

} // namespace

TFLogin::TFLogin(TFVestralOrvela &principal) : QDialog(&principal), m_principal(principal)
{
    setObjectName(QStringLiteral("FLogin"));
    setWindowTitle(QStringLiteral("Iniciar sessão"));
    // No title-bar buttons: the dialog ends with OK or Cancelar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(260, 223);

    auto *campos = new QGridLayout;
    EUser = new QLineEdit(this);
    EUser->setObjectName(QStringLiteral("EUser"));
    EPwd = new QLineEdit(this);
    EPwd->setObjectName(QStringLiteral("EPwd"));
    EPwd->setEchoMode(QLineEdit::Password);
    auto *lUserLabel = new QLabel(QStringLiteral("Utilizador:"), this);
    auto *lPwdLabel = new QLabel(QStringLiteral("Senha:"), this);
    lUserLabel->setBuddy(EUser);
    lPwdLabel->setBuddy(EPwd);
    campos->addWidget(lUserLabel, 0, 0);
    campos->addWidget(EUser, 0, 1);
    campos->addWidget(lPwdLabel, 1, 0);
    campos->addWidget(EPwd, 1, 1);

    LDadosInvalidos = linhaErro(this, "LDadosInvalidos", 15);
    LDadosInvalidos2 = linhaErro(this, "LDadosInvalidos2", 14);
    LDadosInvalidos2->setMinimumHeight(2 * LDadosInvalidos2->fontMetrics().height());

    auto botao = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    Button1 = botao("Button1", QStringLiteral("Registar"));
    Button2 = botao("Button2", QStringLiteral("Recuperar senha"));
    BLoginCancela = botao("BLoginCancela", QStringLiteral("Cancelar"));
    BLoginOK = botao("BLoginOK", QStringLiteral("OK"));
    BLoginOK->setDefault(true);

    auto *contas = new QHBoxLayout;
    contas->addWidget(Button1);
    contas->addWidget(Button2);
    auto *fim = new QHBoxLayout;
    fim->addStretch(1);
    fim->addWidget(BLoginCancela);
    fim->addWidget(BLoginOK);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(LDadosInvalidos);
    layout->addWidget(LDadosInvalidos2);
    layout->addStretch(1);
    layout->addLayout(contas);
    layout->addLayout(fim);

    // Entering either field hides the first error line.
    EUser->installEventFilter(this);
    EPwd->installEventFilter(this);

    connect(BLoginOK, &QPushButton::clicked, this, [this] { runCommand(this, [this] { BLoginOKClick(); }); });
    connect(BLoginCancela, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BLoginCancelaClick(); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { Dialogs::exec(m_principal.FCriaEntidades); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { Dialogs::exec(m_principal.FPedidoNovaPassword); }); });
}

QString TFLogin::encrippwd(const QString &aencritar)
{
    return codificaSenha(aencritar);
}

void TFLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFLogin::FormShow()
{
    LDadosInvalidos->hide();
    LDadosInvalidos2->hide();
    EUser->setFocus();
}

bool TFLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && focoDoUtilizador(static_cast<QFocusEvent *>(event)->reason())) {
        if (watched == EUser) EUserEnter();
        if (watched == EPwd) EPwdEnter();
    }
    return QDialog::eventFilter(watched, event);
}

void TFLogin::EUserEnter()
{
    LDadosInvalidos->hide();
}

void TFLogin::EPwdEnter()
{
    LDadosInvalidos->hide();
}

void TFLogin::Login(const QString &User, const QString &Pwd)
{
    // Nothing of an earlier log-in of the run stands for this one: a level left behind would
    // open the next session with it.
    lUser.clear();
    lPwd.clear();
    lnif.clear();
    lnomeentidade.clear();
    lFlag = 0;
    m_respostaIlegivel = false;
    m_esperaServico.clear();
    m_falhaLigacao.clear();
    QString resposta;
    try {
        resposta = GetIOrvelaData()->login(User, Pwd);
    } catch (const CertificateError &e) {
        // The secure connection was refused: the user is told why, not that the internet is down.
        m_falhaLigacao = e.text();
        Dialogs::error(this, m_falhaLigacao);
        return;
    } catch (const OrvelaError &e) {
        // The service would not check the password yet (too many failures from this address):
        // its answer is shown as it stands, in the dialog.
        if (e.text().startsWith(QStringLiteral("Demasiadas tentativas falhadas"))) {
            m_esperaServico = e.text();
            return;
        }
        m_falhaLigacao = kSemServico;
        Dialogs::error(this, kSemServico);
        return;
    }
    try {
        if (resposta.isEmpty()) return;
        bool ok = false;
        int flag = 0;
        try {
            XMLDocument1.LoadFromXML(resposta);
            flag = XMLDocument1.value(QStringLiteral("flag")).trimmed().toInt(&ok);
        } catch (const ReplyParseError &) {
        }
        if (!ok) {
            // An account whose level cannot be read is no account.
            m_respostaIlegivel = true;
            return;
        }
        lUser = XMLDocument1.value(QStringLiteral("utilizador"));
        lPwd = XMLDocument1.value(QStringLiteral("password"));
        lFlag = flag;
        lnif = XMLDocument1.value(QStringLiteral("nif"));

        resposta = GetIOrvelaData()->LeTabela(lnif, QStringLiteral("Entidades"), -1, 0);
        if (resposta.isEmpty()) return;
        XMLDocument1.LoadFromXML(resposta);
        lnomeentidade = XMLDocument1.value(QStringLiteral("designacao"));

        resposta = GetIOrvelaData()->leConfiguracoes();
        if (resposta.isEmpty()) return;
        XMLDocument1.LoadFromXML(resposta);
        const QString ultima = XMLDocument1.value(QStringLiteral("ultima_versao"));
        if (comparaVersoes(ultima, m_principal.versao) > 0)
            Dialogs::information(this, QStringLiteral("Já existe uma nova versão ") + ultima +
                                           QStringLiteral(". Deve atualizar!"));
    } catch (const OrvelaError &) {
        // Whatever failed, the user is told once that the service cannot be reached; OK then
        // checks what was read.
        Dialogs::error(this, kSemServico);
    }
}

void TFLogin::recusa(const QString &linha1, const QString &linha2)
{
    // The service may have opened a session for the account: it is not ours to use.
    forgetSessionCookie();
    // Shown as alerts: a screen reader hears the refusal although the focus stays.
    Anuncios::anuncia(LDadosInvalidos, linha1);
    if (linha2.isEmpty()) return;
    Anuncios::anuncia(LDadosInvalidos2, linha2);
}

void TFLogin::BLoginOKClick()
{
    TFVestralOrvela &w = m_principal;
    w.aplicaBotaoSessao(false);
    w.LContribuinte->clear();
    w.LEntidade->clear();
    w.cSessaoIniciada = false;
    // A second line left from an earlier attempt would explain a refusal it did not cause.
    LDadosInvalidos2->hide();

    {
        // The typed password leaves the widget as soon as the service has answered.
        const auto limpaSenha = qScopeGuard([this] { EPwd->clear(); });
        Login(EUser->text(), encrippwd(EPwd->text()));
    }

    const QString naoPossivel = QStringLiteral("Não é possivel iniciar sessão!");
    if (!m_esperaServico.isEmpty()) return recusa(m_esperaServico);
    // A call that failed says nothing about the password.
    if (!m_falhaLigacao.isEmpty()) return recusa(naoPossivel, m_falhaLigacao);
    if (m_respostaIlegivel) return recusa(naoPossivel, kRespostaIlegivel);
    if (lUser.isEmpty() || lPwd.isEmpty()) return recusa(QStringLiteral("Utilizador/Senha inválida!"));
    // Only an account that logged in is compared with the form: a refused one has no NIF.
    const QString nifFormulario = w.ENIF->text();
    if (!nifFormulario.isEmpty() && nifFormulario != lnif && !nivelBackOffice(qint16(lFlag)))
        return recusa(
            naoPossivel,
            QStringLiteral("O NIF inserido não é igual ao da identidade que está a iniciar sessão!"));
    LDadosInvalidos->hide();
    if (lFlag != 0) {
        w.cSessaoIniciada = true;
        w.aplicaBotaoSessao(true);
        w.LContribuinte->setText(lnif);
        w.LEntidade->setText(lnomeentidade);
        w.PBTipo->setEnabled(false);
        if (nivelBackOffice(qint16(lFlag))) {
            w.TipoUser = qint16(lFlag);
            w.User = EUser->text();
        } else {
            w.TipoUser = NivelCandidato;
        }
    } else {
        Dialogs::information(this,
                             QStringLiteral("Antes de iniciar sessão pela primeira vez, tem de alterar a "
                                            "senha temporária que lhe foi fornecida!"));
        Dialogs::exec(w.FNovoAcesso);
        // A change abandoned or refused opens no session.
        if (!w.cSessaoIniciada) forgetSessionCookie();
    }
    accept();
}

void TFLogin::BLoginCancelaClick()
{
    TFVestralOrvela &w = m_principal;
    forgetSessionCookie();
    w.cSessaoIniciada = false;
    w.aplicaBotaoSessao(false);
    w.LContribuinte->clear();
    w.LEntidade->clear();
    reject();
}
