/*
 * Builds the entity registration dialog, then checks and submits a new entity. The second combo
 * and its caption are enabled only while the first combo has its index-0 type chosen. OK checks,
 * in this order, that a NIF is present and valid and not yet in the entidades table, then that the
 * other fields are complete. Only after that does it send InserirEntidadeNova with the codes that
 * codigosEntidade derives from both combo indices. Hiding empties the form, and setVisible centres
 * each new showing on the screen.
 */
#include "UCriaEntidades.h"

#include "Anuncios.h"
#include "Commands.h"
#include "Cores.h"
#include "Dialogs.h"
#include "FieldValidators.h"
#include "IOrvelaData1.h"
#include "RegistoEntidade.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Shared by the NIF and phone edits, which accept digits only.
const QString kDigitos = QStringLiteral("0123456789");
const QString kObrigatorios = QStringLiteral("Deve preencher todos os campos obrigatórios.");
} // namespace

TFCriaEntidades::TFCriaEntidades(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCriaEntidades"));
    setWindowTitle(QStringLiteral("Registo de Entidade"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    resize(830, 300);

    // Each edit gets a hard length cap: for example 9 characters for NIF and phone, 200 for the
    // name.
    auto edit = [this](const char *name, int limite) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(limite);
        return e;
    };
    ENomeEntidade = edit("ENomeEntidade", 200);
    ENIF = edit("ENIF", 9);
    aplicaFiltroCaracteres(ENIF, kDigitos);
    EEmail = edit("EEmail", 50);
    ETelefone = edit("ETelefone", 9);
    aplicaFiltroCaracteres(ETelefone, kDigitos);
    PBTipo = new QComboBox(this);
    PBTipo->setObjectName(QStringLiteral("PBTipo"));
    PBTipo->addItems({QStringLiteral("Com empresa constituída ou em regime de associação"),
                      QStringLiteral("Sem empresa ou associação constituída"),
                      QStringLiteral("Utilização pontual")});
    // Index -1 shows no choice; registoCompleto and codigosEntidade receive -1 until the user
    // picks, and limpa restores this state.
    PBTipo->setCurrentIndex(-1);
    PBTipoEmprAssoc = new QComboBox(this);
    PBTipoEmprAssoc->setObjectName(QStringLiteral("PBTipoEmprAssoc"));
    PBTipoEmprAssoc->addItems({QStringLiteral("Empresa"), QStringLiteral("Associação")});
    PBTipoEmprAssoc->setCurrentIndex(-1);
    // Stays disabled until PBTipo is on index 0; PBTipoChange switches it.
    PBTipoEmprAssoc->setEnabled(false);
    Label4 = new QLabel(QStringLiteral("Empresa ou Associação"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setEnabled(false);

    auto *grelha = new QGridLayout;
    int linha = 0;
    // Adds a caption and its field on the next grid row. Passing an existing label, as is done for
    // Label4, keeps the pointer, so PBTipoChange can change its text later. setBuddy lets the
    // caption's mnemonic move focus to the field.
    auto linhaCampo = [&](const QString &legenda, QWidget *campo, QLabel *label = nullptr) {
        if (!label) label = new QLabel(legenda, this);
        label->setBuddy(campo);
        grelha->addWidget(label, linha, 0);
        grelha->addWidget(campo, linha, 1);
        ++linha;
    };
    linhaCampo(QStringLiteral("Nome da entidade *"), ENomeEntidade);
    linhaCampo(QStringLiteral("NIF *"), ENIF);
    linhaCampo(QStringLiteral("E-mail *"), EEmail);
    linhaCampo(QStringLiteral("Telefone *"), ETelefone);
    linhaCampo(QStringLiteral("Tipo de entidade *"), PBTipo);
    linhaCampo(QString(), PBTipoEmprAssoc, Label4);
    grelha->setColumnStretch(1, 1);
    // Wide enough for the caption with its mark, so the fields do not move when it changes.
    grelha->setColumnMinimumWidth(
        0, Label4->fontMetrics().horizontalAdvance(QStringLiteral("Empresa ou Associação *")) + 8);

    auto *nota = new QLabel(
        QStringLiteral("Será enviado um email  com a password para o endereço introduzido."), this);
    auto *aviso = new QLabel(
        QStringLiteral("ATENÇÃO: Os campos assinalados com * são de preenchimento obrigatório."), this);
    aviso->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(Cores::css(Cores::aviso())));

    LRegistoEfetuado = new QLabel(this);
    LRegistoEfetuado->setObjectName(QStringLiteral("LRegistoEfetuado"));
    LRegistoEfetuado->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(Cores::css(Cores::resultadoSemErros())));
    LRegistoEfetuado->hide();
    Anuncios::tornaAlerta(LRegistoEfetuado);

    auto *fundo = botoesCancelaOK(this, BNovoAcessoCancela, QStringLiteral("BNovoAcessoCancela"),
                                  BNovoAcessoOK, QStringLiteral("BNovoAcessoOK"));
    // insertWidget(0) puts the warning before everything already in the bottom row.
    fundo->insertWidget(0, aviso);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grelha);
    layout->addWidget(nota);
    layout->addWidget(LRegistoEfetuado);
    layout->addStretch(1);
    layout->addLayout(fundo);

    // This also fires when limpa resets PBTipo to -1: if index 0 had been chosen, PBTipoChange
    // then drops the mark from Label4 and disables the second combo.
    connect(PBTipo, &QComboBox::currentIndexChanged, this, &TFCriaEntidades::PBTipoChange);
    connect(BNovoAcessoOK, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BNovoAcessoOKClick(); }); });
}

void TFCriaEntidades::setVisible(bool visible)
{
    // Positioning happens only on the hidden-to-visible transition; hiding, or showing an already
    // visible dialog, does not move it.
    if (visible && !isVisible()) {
        // The size it will show with, so that the middle is the middle.
        resize(size().expandedTo(minimumSizeHint()));
        const QWidget *dono = parentWidget();
        if (const QScreen *ecra = dono ? dono->screen() : screen()) {
            const QRect area = ecra->availableGeometry();
            // The frame is not known before the first showing: the owner's stands for it.
            const QWidget *modelo = dono ? dono->window() : this;
            const QSize moldura = modelo->frameGeometry().size() - modelo->geometry().size();
            // For example, an available area of 1920x1040 at (0,0), a 830x300 dialog and a 16x39
            // frame give a 846x339 rectangle centred at (959,519), placing it at (537,350).
            QRect lugar(QPoint(), size() + moldura);
            lugar.moveCenter(area.center());
            // A dialog wider or taller than the screen keeps its title bar and left edge on it.
            move(qMax(lugar.left(), area.left()), qMax(lugar.top(), area.top()));
        }
    }
    QDialog::setVisible(visible);
}

void TFCriaEntidades::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs after the base handler, so the focus it sets lands on a visible edit.
    FormShow();
}

void TFCriaEntidades::hideEvent(QHideEvent *event)
{
    FormClose();
    QDialog::hideEvent(event);
}

void TFCriaEntidades::FormShow()
{
    // A confirmation from an earlier registration is hidden on each showing.
    LRegistoEfetuado->hide();
    ENomeEntidade->setFocus();
}

void TFCriaEntidades::FormClose()
{
    limpa();
}

void TFCriaEntidades::limpa()
{
    // Clears the four edits and returns both combos to index -1, the state the constructor leaves
    // them in.
    for (QLineEdit *e : {ENomeEntidade, ENIF, EEmail, ETelefone})
        e->clear();
    PBTipo->setCurrentIndex(-1);
    PBTipoEmprAssoc->setCurrentIndex(-1);
}

void TFCriaEntidades::PBTipoChange()
{
    // Only the first type enables the second choice and marks it required.
    const bool empresa = PBTipo->currentIndex() == 0;
    Label4->setText(empresa ? QStringLiteral("Empresa ou Associação *")
                            : QStringLiteral("Empresa ou Associação"));
    Label4->setEnabled(empresa);
    PBTipoEmprAssoc->setEnabled(empresa);
    // Any change of type drops the previous company/association pick, so switching away and back
    // needs a fresh choice.
    PBTipoEmprAssoc->setCurrentIndex(-1);
}

void TFCriaEntidades::BNovoAcessoOKClick()
{
    LRegistoEfetuado->hide();
    // An empty NIF is reported with the general required-fields message before the NIF rules are
    // applied.
    if (ENIF->text().isEmpty()) {
        Dialogs::information(this, kObrigatorios);
        return;
    }
    // An account under a NIF that no taxpayer can have would open a form marked wrong.
    if (!ValidaNIF(ENIF->text())) {
        Dialogs::information(this, QStringLiteral("O NIF introduzido não é válido!"));
        ENIF->setFocus();
        return;
    }
    // A non-empty reply from LeTabela for this NIF means a record already exists.
    if (!GetIOrvelaData()->LeTabela(ENIF->text(), QStringLiteral("entidades"), -1, 0).isEmpty()) {
        Dialogs::information(this, QStringLiteral("Já existe um registo com o NIF indicado."));
        ENIF->setFocus();
        return;
    }
    // Receives the combo indices as they are, -1 included when nothing is chosen.
    if (!registoCompleto(ENomeEntidade->text(), EEmail->text(), ETelefone->text(), PBTipo->currentIndex(),
                         PBTipoEmprAssoc->currentIndex())) {
        Dialogs::information(this, kObrigatorios);
        return;
    }
    // The indices are turned into the codes the service expects only after registoCompleto has
    // accepted them.
    const CodigosEntidade codigos = codigosEntidade(PBTipo->currentIndex(), PBTipoEmprAssoc->currentIndex());
    const QString erro =
        GetIOrvelaData()->InserirEntidadeNova(ENIF->text(), ENomeEntidade->text(), EEmail->text(),
                                              ETelefone->text(), codigos.tipo, codigos.tipoEmprAssoc);
    // On a service error the form keeps everything typed, so the user can retry without retyping.
    if (!erro.isEmpty()) {
        Dialogs::error(this, QStringLiteral("Ocorreu um erro ao criar entidade: ") + erro);
        return;
    }
    // The emptied form is the confirmation; a screen reader is told it.
    limpa();
    Anuncios::anuncia(LRegistoEfetuado,
                      QStringLiteral("Registo efetuado. Foi enviado um email com a password para o endereço "
                                     "introduzido."));
    ENomeEntidade->setFocus();
}
