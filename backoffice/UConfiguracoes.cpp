/*
 * Builds and drives the service-configuration dialog. It creates one line edit for each entry of
 * camposConfiguracao(), places it either in the general form or in the noreply mail group, and
 * keeps it in m_edits under its objectName. Each showing fetches the configuration XML from the
 * data service and fills the edits through valoresDaResposta. OK collects every edit's text with
 * valores(), converts it with argumentosConfiguracao and sends it through InserirConfiguracoes,
 * closing only when no error text comes back. The query line and the SQL and backup buttons are
 * shown and enabled only while the main window's taxpayer label holds kNIFManutencao.
 */
#include "UConfiguracoes.h"

#include "Commands.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

// The main window is the Qt parent, so it owns and deletes the dialog; the reference is kept so
// FormShow can read its taxpayer label.
TFConfiguracoes::TFConfiguracoes(TFVestralOrvela &principal) : QDialog(&principal), m_principal(principal)
{
    setObjectName(QStringLiteral("FConfiguracoes"));
    setWindowTitle(QStringLiteral("Configurações"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    auto *geral = new QFormLayout;
    GroupBoxCorreio = new QGroupBox(QStringLiteral("Definições da conta de noreply"), this);
    GroupBoxCorreio->setObjectName(QStringLiteral("GroupBoxCorreio"));
    auto *correio = new QFormLayout(GroupBoxCorreio);
    // One column of captions for both groups, so that the edits line up.
    int larguraLegendas = 0;
    for (const CampoConfiguracao &c : camposConfiguracao())
        larguraLegendas =
            std::max(larguraLegendas, fontMetrics().horizontalAdvance(QString::fromUtf8(c.legenda)) + 8);
    // recuoGrupo is how far an edit inside the group box sits to the right of the outer ones: the
    // group layout's left margin, the box's left margin and the frame width. Mail captions get
    // that much less minimum width, so both sets of edits start on the same column.
    const int recuoGrupo = correio->contentsMargins().left() + GroupBoxCorreio->contentsMargins().left() +
                           style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    for (const CampoConfiguracao &c : camposConfiguracao()) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(c.edit));
        // A limit of zero or less keeps QLineEdit's default maximum length.
        if (c.limite > 0) e->setMaxLength(c.limite);
        if (c.soAlgarismos) aplicaFiltroCaracteres(e, QStringLiteral("0123456789"));
        if (c.exemplo) e->setPlaceholderText(QString::fromUtf8(c.exemplo));
        // m_edits is keyed by objectName, which edit(), valores() and FormShow use to find each
        // edit; QMap::insert with a repeated name keeps only the later edit.
        m_edits.insert(e->objectName(), e);
        auto *legenda = new QLabel(QString::fromUtf8(c.legenda), this);
        legenda->setMinimumWidth(c.correio ? larguraLegendas - recuoGrupo : larguraLegendas);
        (c.correio ? correio : geral)->addRow(legenda, e);
    }
    // Each lookup needs a camposConfiguracao() entry with that edit name; edit() gives nullptr for
    // a name that is not in the map.
    EMailNot = edit(QStringLiteral("EMailNot"));
    ETipoFich = edit(QStringLiteral("ETipoFich"));
    ETAmMax = edit(QStringLiteral("ETAmMax"));
    EUVer = edit(QStringLiteral("EUVer"));
    EUvpS = edit(QStringLiteral("EUvpS"));
    ENumMax = edit(QStringLiteral("ENumMax"));
    Esmtp_host = edit(QStringLiteral("Esmtp_host"));
    Esmtp_port = edit(QStringLiteral("Esmtp_port"));
    Esmtp_noreply_address = edit(QStringLiteral("Esmtp_noreply_address"));
    Esmtp_username = edit(QStringLiteral("Esmtp_username"));
    Esmtp_password = edit(QStringLiteral("Esmtp_password"));
    // The mail password is not shown in clear unless asked for.
    Esmtp_password->setEchoMode(QLineEdit::Password);
    // The trailing eye icon is a checkable action inside the password edit, not a separate button.
    AMostraSenha = Esmtp_password->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                             QLineEdit::TrailingPosition);
    AMostraSenha->setObjectName(QStringLiteral("AMostraSenha"));
    AMostraSenha->setCheckable(true);
    AMostraSenha->setToolTip(QStringLiteral("Mostrar a palavra passe"));
    // The echo mode follows the action's checked state in both directions, so unchecking it from
    // code also hides the password again.
    connect(AMostraSenha, &QAction::toggled, this, [this](bool mostra) {
        Esmtp_password->setEchoMode(mostra ? QLineEdit::Normal : QLineEdit::Password);
    });

    EQuerys = new QLineEdit(this);
    EQuerys->setObjectName(QStringLiteral("EQuerys"));
    BCpBD = new QPushButton(QStringLiteral("TQuery.CpBD"), this);
    BCpBD->setObjectName(QStringLiteral("BCpBD"));
    BQueryExecSQL = new QPushButton(QStringLiteral("TQuery.ExecSQL"), this);
    BQueryExecSQL->setObjectName(QStringLiteral("BQueryExecSQL"));
    // Neither maintenance button may become the default, so Enter in any edit still reaches OK,
    // which is set as the default below.
    for (QPushButton *b : {BCpBD, BQueryExecSQL}) {
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("color: blue;"));
    }
    auto *manutencao = new QHBoxLayout;
    manutencao->addWidget(EQuerys, 1);
    manutencao->addWidget(BQueryExecSQL);
    manutencao->addWidget(BCpBD);

    BLoginCancela = new QPushButton(QStringLiteral("Cancelar"), this);
    BLoginCancela->setObjectName(QStringLiteral("BLoginCancela"));
    BLoginCancela->setAutoDefault(false);
    BLoginOK = new QPushButton(QStringLiteral("OK"), this);
    BLoginOK->setObjectName(QStringLiteral("BLoginOK"));
    BLoginOK->setDefault(true);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BLoginCancela);
    botoes->addWidget(BLoginOK);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(geral);
    layout->addWidget(GroupBoxCorreio);
    layout->addStretch(1);
    layout->addLayout(manutencao);
    layout->addLayout(botoes);
    // The height set here only holds until the first showing; FormShow sets it again every time
    // from the maintenance check.
    resize(573, kAlturaNormal);

    // comando turns a member-function pointer into a slot that runs that handler inside
    // runCommand, so all four buttons share the same wrapping.
    auto comando = [this](void (TFConfiguracoes::*handler)()) {
        return [this, handler] { runCommand(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(BLoginOK, &QPushButton::clicked, this, comando(&TFConfiguracoes::BLoginOKClick));
    connect(BLoginCancela, &QPushButton::clicked, this, comando(&TFConfiguracoes::BLoginCancelaClick));
    connect(BQueryExecSQL, &QPushButton::clicked, this, comando(&TFConfiguracoes::BQueryExecSQLClick));
    connect(BCpBD, &QPushButton::clicked, this, comando(&TFConfiguracoes::BCpBDClick));
}

void TFConfiguracoes::showEvent(QShowEvent *event)
{
    // The base handler runs first, so the dialog is already on screen while the configuration is
    // being fetched.
    QDialog::showEvent(event);
    // The loading has no handler of its own: a failure is the application-wide report's, and
    // the dialog opens with what its edits held.
    runCommand(this, [this] { FormShow(); });
}

void TFConfiguracoes::hideEvent(QHideEvent *event)
{
    // FormClose runs before the base handler while the widgets are still in their shown state.
    FormClose();
    QDialog::hideEvent(event);
}

ValoresConfiguracao TFConfiguracoes::valores() const
{
    ValoresConfiguracao v;
    // Every edit is included, empty ones too, in the map's key order; argumentosConfiguracao
    // receives the whole set at once.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        v.insert(it.key(), it.value()->text());
    return v;
}

void TFConfiguracoes::FormShow()
{
    // The label is trimmed, so spaces around the number still count as the maintenance account.
    const bool manutencao = m_principal.LContribuinte->text().trimmed() == kNIFManutencao;
    // Only the height changes; the width the user gave the dialog is kept.
    resize(width(), manutencao ? kAlturaManutencao : kAlturaNormal);
    for (QWidget *w : {static_cast<QWidget *>(EQuerys), static_cast<QWidget *>(BCpBD),
                       static_cast<QWidget *>(BQueryExecSQL)}) {
        w->setVisible(manutencao);
        w->setEnabled(manutencao);
    }

    const QString resposta = GetIOrvelaData()->leConfiguracoes();
    // An empty reply leaves every edit as it was, from the constructor or from an earlier showing.
    if (resposta.isEmpty()) return;
    XMLDocument1.LoadFromXML(resposta);
    // Asked before reading the values: reading a missing element creates it.
    const bool senhaNaResposta = !XMLDocument1.DocumentElement()
                                      .firstChildElement(QString::fromLatin1(kElementoSenhaCorreio))
                                      .isNull();
    const ValoresConfiguracao v =
        valoresDaResposta([this](const QString &elemento) { return XMLDocument1.value(elemento); });
    // Only the keys that valoresDaResposta returns are written; any other edit keeps its current
    // text.
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        m_edits.value(it.key())->setText(it.value());
    // Without a password element in the reply, the edit shows the stored-password placeholder and
    // hint instead of text. Unchecking the action, when it was checked, also sends the echo mode
    // back to Password through the toggled slot.
    Esmtp_password->setPlaceholderText(senhaNaResposta ? QString() : kSenhaCorreioGuardada);
    Esmtp_password->setToolTip(senhaNaResposta ? QString() : kSenhaCorreioDica);
    if (!senhaNaResposta) AMostraSenha->setChecked(false);
}

void TFConfiguracoes::FormClose()
{
    // Only the query line is cleared; the configuration edits keep their text until the next load
    // replaces it.
    EQuerys->clear();
}

void TFConfiguracoes::BLoginOKClick()
{
    try {
        // Any exception, from argumentosConfiguracao, from the service call or from the
        // OrvelaError below, ends in one error message, and the dialog stays open with what was
        // typed.
        const ArgumentosConfiguracao a = argumentosConfiguracao(valores());
        const QString erro = GetIOrvelaData()->InserirConfiguracoes(
            a.Mail_Notificacao, a.Tipo_Ficheiros, a.Ultima_Versao, a.Versao_Para_Submissao, a.smtp_host,
            a.smtp_noreply_address, a.smtp_username, a.smtp_password, a.Tamanho_Maximo_Ficheiros_MB,
            a.Numero_Max_Anexos, a.smtp_port);
        // A non-empty reply is the service's error text; the empty string means success.
        if (!erro.isEmpty()) throw OrvelaError(erro);
        close();
    } catch (const std::exception &e) {
        Dialogs::error(this, QStringLiteral("Ocorreu um erro ao Gravar: ") + errorText(e));
    }
}

void TFConfiguracoes::BLoginCancelaClick()
{
    close();
}

void TFConfiguracoes::BQueryExecSQLClick()
{
    try {
        // The statement is sent exactly as typed; as with the other calls, a non-empty reply is
        // the error text.
        const QString erro = GetIOrvelaData()->QryDados(EQuerys->text(), 0);
        if (!erro.isEmpty()) throw OrvelaError(erro);
        Dialogs::information(this, QStringLiteral("Query executado."));
    } catch (const std::exception &e) {
        Dialogs::error(this, QStringLiteral("Ocorreu um erro ao executar query: ") + errorText(e));
    }
}

void TFConfiguracoes::BCpBDClick()
{
    try {
        // The backup folder is derived from the user's Documents location by pastaCopia.
        const QString pasta = pastaCopia(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // The first backup of a machine finds no "Orvela" folder yet.
        if (!QDir().mkpath(pasta))
            throw OrvelaError(
                QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(pasta)));
        // Local.cfg in the program folder chooses the pair of CpBD modes: with it the calls use 0
        // and then 2, without it 1 and then 3.
        const bool local = QFile::exists(QDir(programFolder()).filePath(QStringLiteral("Local.cfg")));
        const QString erro = GetIOrvelaData()->CpBD(local ? 0 : 1);
        if (!erro.isEmpty()) throw OrvelaError(erro);
        // Written beside the old copy and put in its place only once every byte is on disk:
        // a download that fails on the way keeps the previous backup.
        GetIOrvela()
            ->DownloadFile(kFicheiroCopiaServico, QStringLiteral("0"), QStringLiteral("0"))
            .SaveToFile(pasta + QDir::separator() + kFicheiroCopiaLocal);
        // The second CpBD call runs only after the file has been saved, because any exception
        // thrown earlier jumps straight to the error message.
        GetIOrvelaData()->CpBD(local ? 2 : 3);
        Dialogs::information(this, QStringLiteral("Cópia executada com sucesso"));
    } catch (const std::exception &e) {
        Dialogs::error(this, QStringLiteral("Ocorreu um erro: ") + errorText(e));
    }
}
