#include "UVestralOrvela.h"

#include "Anuncios.h"
#include "Atalhos.h"
#include "Commands.h"
#include "Cores.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "Escala.h"
#include "EstadoValidacao.h"
#include "FimEdicao.h"
#include "LeituraConfiguracao.h"
#include "Logotipos.h"
#include "MainWindowAccessibility.h"
#include "Niveis.h"
#include "OperacaoLonga.h"
#include "RecordBuilder.h"
#include "Recuperacao.h"
#include "RotuloElidido.h"
#include "UConfiguracoes.h"
#include "UCopias.h"
#include "UCriaEntidades.h"
#include "UCriaUtilizadores.h"
#include "UEntidades.h"
#include "UFerramentas.h"
#include "ULogin.h"
#include "UNovoAcesso.h"
#include "UPedidoNovaPassword.h"
#include "Versao.h"
#include "Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using Componentes::Kind;

namespace {
// The start-up read of the configuration is ignored when it fails: it must not hold the
// window for the full time-outs of a command.
const TransportTimeouts kLimitesArranque{1500, 1500, 3000, 3000};
} // namespace

TFVestralOrvela::TFVestralOrvela(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FVestralOrvela"));
    setWindowTitle(QStringLiteral("Vestral Orvela"));
    resize(1280, 800);

    // The window fits any screen: where the screen is smaller than the design (200 %, a large
    // font) the whole window scrolls, header and status line included, rather than leaving
    // them beyond the screen's edge.
    auto *rolo = new QScrollArea(this);
    rolo->setObjectName(QStringLiteral("RoloJanela"));
    rolo->setFrameShape(QFrame::NoFrame);
    rolo->setWidgetResizable(true);
    rolo->setFocusPolicy(Qt::NoFocus);
    auto *central = new QWidget(rolo);
    central->setObjectName(QStringLiteral("Corpo"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rolo->setWidget(central);
    setCentralWidget(rolo);

    criaCabecalho(central);
    layout->addWidget(HeaderToolBar);

    RecordBuilder b(m_componentes, central);
    Splitter1 = b.make<QSplitter>(QStringLiteral("Splitter1"));
    Splitter1->setOrientation(Qt::Vertical);
    Splitter1->setChildrenCollapsible(false);
    // TC lies in a holder of its own so that the error panel keeps its height while TC is
    // hidden.
    auto *corpo = new QWidget(Splitter1);
    corpo->setObjectName(QStringLiteral("PCorpo"));
    auto *corpoLayout = new QVBoxLayout(corpo);
    corpoLayout->setContentsMargins(0, 0, 0, 0);
    criaSeparadores(corpo);
    corpoLayout->addWidget(TC);
    Splitter1->addWidget(corpo);
    criaRodape(central);
    criaPainelErros(Splitter1);
    Splitter1->addWidget(CalloutPanel1);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(PAtencao);

    Timer1 = m_componentes.add(new QTimer(this));
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFVestralOrvela::Timer1Timer);

    criaDados();
    FLogin = new TFLogin(*this);
    FNovoAcesso = new TFNovoAcesso(*this);
    FPedidoNovaPassword = new TFPedidoNovaPassword(this);
    FCriaEntidades = new TFCriaEntidades(this);
    FCriaUtilizadores = new TFCriaUtilizadores(this);
    FCopias = new TFCopias(*this);
    FConfiguracoes = new TFConfiguracoes(*this);
    FFerramentas = new TFFerramentas(*this);
    FEntidades = new TFEntidades(*this);
    ligaComandos();
    CBAP13Change();
    CBAPa13Change();
    CBAPb13Change();

    // Start-up. The configuration is read once the window is shown (see showEvent).
    OperacaoLonga::instalaEsperaServico();
    aplicaEtiquetaAmbiente();
    TC->hide();
    vPermiteSubmissao = EstadoValidacao::NaoValidado;
    m_configuracaoPendente = true;
    LimpaTudo();
    const int ano = QDate::currentDate().year();
    LNQn->setText(QString::number(ano));
    LNQn1->setText(QString::number(ano + 1));
    LNQn2->setText(QString::number(ano + 2));
    TabItem1->activate();
    setAlturaPainelErros(kAlturaPainelFechado);
    Timer1->start();
    // From here on, what the user changes is copied until a clean end.
    m_recuperacao = new RecuperacaoFormulario(*this);

    // Colours that read, the keyboard, the screen reader and a large font. Captions are found
    // at the places as drawn; the tab order follows the places as scaled.
    Cores::ajustaPaleta();
    installToolbarShortcuts(*this);
    Atalhos::prepara(*this);
    Acessibilidade::prepara(*this);
    Escala::aplica(*this);
    Acessibilidade::prepareKeyboard(*this);
    Escala::fitToScreen(*this);
    // The window opens on the first choice to make: the applicant type.
    PBTipo->setFocus(Qt::OtherFocusReason);
}

// The recovery copy watches the record's controls: it goes while the window is whole, not
// when the base class deletes the controls and their last change signals reach it.
TFVestralOrvela::~TFVestralOrvela()
{
    delete m_recuperacao;
}

void TFVestralOrvela::ligaComandos()
{
    // Every command reads the form as the screen shows it.
    // Every command reads the form as the screen shows it, and leaves the focus where the user
    // had it (a dialog on the way, or a save that commits a cell editor, would otherwise hand
    // it to the first command of the toolbar).
    auto comando = [this](auto handler) {
        return [this, handler] {
            terminaEdicaoEmCurso(this);
            const QPointer<QWidget> foco = focusWidget();
            runCommand(this, [this, handler] { (this->*handler)(); });
            repoeFoco(this, foco);
        };
    };
    connect(Image3, &ImageButton::clicked, this, comando(&TFVestralOrvela::Novo));
    connect(Image10, &ImageButton::clicked, this, &QWidget::close);
    connect(BInicioSessao, &QPushButton::clicked, this, comando(&TFVestralOrvela::BInicioSessaoClick));
    connect(BFechaPainelLog, &QPushButton::clicked, this,
            [this] { setAlturaPainelErros(kAlturaPainelFechado); });
    // The entries stay after "Fechar janela": dragging the panel open shows them again.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        const int altura = Splitter1->sizes().value(1);
        if ((altura > kAlturaPainelFechado) != ListBox15->isVisible())
            mostraConteudoPainel(altura > kAlturaPainelFechado);
    });

    connect(PBTipo, &QComboBox::currentIndexChanged, this, &TFVestralOrvela::PBTipoChange);
    connect(RGEmp, &QRadioButton::toggled, this, &TFVestralOrvela::TipoEntidade);
    connect(RGAssoc, &QRadioButton::toggled, this, &TFVestralOrvela::TipoEntidade);
    connect(TabControl1, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (TabControl1->widget(index) == TabItem100) TipoEntidade();
    });
    connect(RBAno1, &QRadioButton::toggled, this, &TFVestralOrvela::RBAno1Change);
    connect(RBSEM1, &QRadioButton::toggled, this, &TFVestralOrvela::RBSEM1Change);
    connect(RBMen1, &QRadioButton::toggled, this, &TFVestralOrvela::RBMen1Change);
    connect(RBAno2, &QRadioButton::toggled, this, &TFVestralOrvela::RBAno2Change);
    connect(RBSem2, &QRadioButton::toggled, this, &TFVestralOrvela::RBSem2Change);
    connect(RBMen2, &QRadioButton::toggled, this, &TFVestralOrvela::RBMen2Change);
    connect(CBAP13, &QCheckBox::toggled, this, &TFVestralOrvela::CBAP13Change);
    connect(CBAPa13, &QCheckBox::toggled, this, &TFVestralOrvela::CBAPa13Change);
    connect(CBAPb13, &QCheckBox::toggled, this, &TFVestralOrvela::CBAPb13Change);

    connect(CBCAEPrincipal, &QComboBox::currentIndexChanged, this, &TFVestralOrvela::CBCAEPrincipalChange);
    connect(CBCAEPrincipalDesc, &QComboBox::currentIndexChanged, this,
            &TFVestralOrvela::CBCAEPrincipalDescChange);
    connect(CBCAESecundario, &QComboBox::currentIndexChanged, this, &TFVestralOrvela::CBCAESecundarioChange);
    connect(CBCAESecundarioDesc, &QComboBox::currentIndexChanged, this,
            &TFVestralOrvela::CBCAESecundarioDescChange);
    connect(BtAEntidadesCAE, &QPushButton::clicked, this, comando(&TFVestralOrvela::BtAEntidadesCAEClick));
    connect(BtREntidadesCAE, &QPushButton::clicked, this, comando(&TFVestralOrvela::BtREntidadesCAEClick));
    connect(BtAEntidadesEstruturaSociataria, &QPushButton::clicked, this,
            comando(&TFVestralOrvela::BtAEntidadesEstruturaSociatariaClick));
    connect(BtGEntidadesEstruturaSociataria, &QPushButton::clicked, this,
            comando(&TFVestralOrvela::BtGEntidadesEstruturaSociatariaClick));
    connect(BtREntidadesEstruturaSociataria, &QPushButton::clicked, this,
            comando(&TFVestralOrvela::BtREntidadesEstruturaSociatariaClick));

    // Save, open, validation and the document lists.
    connect(Image1, &ImageButton::clicked, this, comando(&TFVestralOrvela::Gravacao));
    connect(Image2, &ImageButton::clicked, this, comando(&TFVestralOrvela::Abrir));
    connect(Image5, &ImageButton::clicked, this, comando(&TFVestralOrvela::Valida));
    connect(Image6, &ImageButton::clicked, this, comando(&TFVestralOrvela::Image6Click));
    connect(Image7, &ImageButton::clicked, this, comando(&TFVestralOrvela::Image7Click));
    connect(Image5a, &ImageButton::clicked, this, comando(&TFVestralOrvela::AbrePastaFicheiros));
    connect(Image4, &ImageButton::clicked, this, comando(&TFVestralOrvela::Image4Click));
    connect(Image6a, &ImageButton::clicked, this, comando(&TFVestralOrvela::MostraEntidades));
    connect(Image9, &ImageButton::clicked, this, comando(&TFVestralOrvela::Image9Click));
    // A click; from the keyboard, Enter (see Acessibilidade): moving through the list with the
    // arrows only reads it, so that a screen reader can go through the entries.
    connect(ListBox15, &QListWidget::itemClicked, this,
            [this] { runCommand(this, [this] { ListBox15Click(); }); });
    aoTerminarEdicao(ENIF, [this] { ENIFValidate(); });
    aoTerminarEdicao(ENIPC, [this] { ENIPCValidate(); });
    aoTerminarEdicao(EEmail, [this] { EEmailValidate(); });
    aoTerminarEdicao(ESitProf, [this] { EEmailValidate(); });
    aoTerminarEdicao(EDescricaoCodigoPostal, [this] { EDescricaoCodigoPostalValidate(); });
    m_componentes.setAposAplicar([this](const RecordValues &valores) { MarcasDosValores(valores); });
    QListWidget *const listas[] = {ListBox1, ListBox2, ListBox3, ListBox4, ListBox5, ListBox6};
    QPushButton *const seleciona[] = {BS1, BS2, BS3, BS4, BS5, BS6};
    QPushButton *const remove[] = {BR1, BR2, BR3, BR4, BR5, BR6};
    for (int i = 0; i < 6; ++i) {
        QListWidget *lista = listas[i];
        const int maximo = lista == ListBox6 ? 0 : 1;
        connect(seleciona[i], &QPushButton::clicked, this, [this, lista, maximo] {
            runCommand(this, [=, this] { InsereFicheiroLista(lista, maximo); });
        });
        connect(remove[i], &QPushButton::clicked, this,
                [this, lista] { runCommand(this, [=, this] { ApagaItemLista(lista); }); });
    }
}

void TFVestralOrvela::Novo()
{
    if (Dialogs::confirm(this, QStringLiteral("Vai limpar todos os dados recolhidos, tem a certeza?"),
                         Dialogs::Answer::No) == Dialogs::Answer::Yes) {
        LimpaTudo();
        // A cancelled log-in leaves the type selector disabled: without a session the new form
        // must still get its applicant type.
        if (!cSessaoIniciada) PBTipo->setEnabled(true);
        m_recuperacao->fimLimpo();
    }
}

void TFVestralOrvela::LimpaTudo()
{
    // 1. The notice and the progress bar.
    if (!nivelBackOffice(TipoUser)) {
        Label69->show();
    } else {
        SoLeitura(false);
        Label69->hide();
    }
    PB->hide();

    // 2. Every component by its kind.
    for (QObject *c : m_componentes.items()) {
        switch (Componentes::kind(c)) {
        case Kind::Edit:
            static_cast<QLineEdit *>(c)->clear();
            break;
        case Kind::NumberBox:
            static_cast<NumberBox *>(c)->clear();
            break;
        case Kind::DateBox:
            static_cast<DateBox *>(c)->clearDate();
            break;
        case Kind::RadioButton:
            if (!cSessaoIniciada || (c != RGEmp && c != RGAssoc)) Componentes::setChecked(c, false);
            break;
        case Kind::Memo:
            if (!static_cast<QPlainTextEdit *>(c)->isReadOnly()) static_cast<QPlainTextEdit *>(c)->clear();
            break;
        case Kind::ListBox:
            static_cast<QListWidget *>(c)->clear();
            break;
        case Kind::ComboBox:
            static_cast<QComboBox *>(c)->setCurrentIndex(-1);
            break;
        case Kind::CheckBox:
            static_cast<QCheckBox *>(c)->setChecked(false);
            break;
        default:
            break;
        }
    }
    DSEntidadesCAE->clearRows();
    DSEntidadesEstruturaSociataria->clearRows();

    // 3. The result of a validation speaks of a form that is gone (its list went in step 2).
    LResultaValida->clear();
    setAlturaPainelErros(kAlturaPainelFechado);
    LInfo->clear();
    TBDoc->setPageVisible(true);
    LNota1->move(LNota1->x(), kYNotaDocumentos);
    LNota2->hide();
    LNota3->hide();

    // 4. The modality boxes.
    for (NumberBox *n : {NBMu1, NBMu2, NBMu3, NBMu01, NBMu02, NBMu03})
        n->hide();

    // 5. The entity tab, but for the entity-kind radio buttons.
    mostraBlocoEmpresa(false);
    for (QWidget *w : std::initializer_list<QWidget *>{LDesSoc, EDesignacaoSocial, LForJur, EFormaJuridica,
                                                       Label82, ENIPC, ErroENIPC, Label86, Eprodutos})
        w->hide();

    RecordBuilder::fitContents(ENIPC->parentWidget());

    // 6.
    Pdb->setEnabled(false);
    Pdc->setEnabled(false);

    // 7. The configured document types; the window must come up without the service.
    LeConfiguracaoFicheiros();

    // 8.
    if (cSessaoIniciada) TipoEntidade();

    // 9.
    if (nivelBackOffice(TipoUser)) SoLeitura(true);
}

void TFVestralOrvela::LeConfiguracaoFicheiros()
{
    // At start the window is shown first; showEvent reads the configuration then.
    if (m_configuracaoPendente) return;
    leConfiguracao(std::nullopt);
}

void TFVestralOrvela::leConfiguracao(const std::optional<TransportTimeouts> &limites)
{
    // Any failure (no service, an error text, a reply that does not parse) leaves the
    // filter as it was: the window must work without the service.
    try {
        if (const std::optional<QString> tipos = LeituraConfiguracao::tiposFicheiros(limites))
            m_filtroDocumentos = *tipos;
    } catch (const OrvelaError &) {
    }
}

void TFVestralOrvela::SoLeitura(bool Sim)
{
    for (QObject *c : m_componentes.items()) {
        if (c == BInicioSessao || c == BFechaPainelLog) continue;
        Componentes::setReadOnly(c, Sim);
    }
}

void TFVestralOrvela::closeEvent(QCloseEvent *event)
{
    // A long operation runs: the window closes when it has ended.
    if (OperacaoLonga::emCurso()) {
        event->ignore();
        OperacaoLonga::quandoTerminar([this] { close(); });
        return;
    }
    if (Abriu && !nivelBackOffice(TipoUser)) {
        terminaEdicaoEmCurso(this);
        const auto answer = Dialogs::confirm(
            this,
            QStringLiteral("Antes de sair deve gravar a informação.\r\nCaso não o tenha feito todos os dados "
                           "recolhidos serão perdidos.\r\nDeseja efetuar a gravação?"),
            Dialogs::Answer::No);
        if (answer == Dialogs::Answer::Yes) runCommand(this, [this] { Gravacao(); });
        // Answered either way: the user has decided what becomes of the form.
        m_recuperacao->fimLimpo();
    }
    event->accept();
}

void TFVestralOrvela::showEvent(QShowEvent *event)
{
    Abriu = true;
    QMainWindow::showEvent(event);
    if (m_configuracaoPendente) {
        // After the first paint, and bounded: the window is up before the service answers.
        QTimer::singleShot(0, this, [this] {
            if (!m_configuracaoPendente) return;
            m_configuracaoPendente = false;
            leConfiguracao(kLimitesArranque);
        });
    }
}

void TFVestralOrvela::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Abriu = true;
    QMainWindow::changeEvent(event);
}
