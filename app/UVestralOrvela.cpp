#include "UVestralOrvela.h"

#include "Acessibilidade.h"
#include "Anuncios.h"
#include "Commands.h"
#include "Cores.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "EstadoValidacao.h"
#include "FimEdicao.h"
#include "LeituraConfiguracao.h"
#include "Logotipos.h"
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
// The width of one toolbar place.
constexpr int kLarguraLugar = 68;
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
    Acessibilidade::prepara(*this);
}

// The recovery copy watches the record's controls: it goes while the window is whole, not
// when the base class deletes the controls and their last change signals reach it.
TFVestralOrvela::~TFVestralOrvela()
{
    delete m_recuperacao;
}

void TFVestralOrvela::criaCabecalho(QWidget *host)
{
    RecordBuilder b(m_componentes, host);
    HeaderToolBar = b.make<QFrame>(QStringLiteral("HeaderToolBar"));
    HeaderToolBar->setFixedHeight(150);
    HeaderToolBar->setStyleSheet(
        QStringLiteral("#HeaderToolBar { background: qlineargradient(x1:0, y1:0, "
                       "x2:0, y2:1, stop:0 %1, stop:1 %2); }"
                       "#HeaderToolBar QLabel { color: %3; }"
                       // The session texts stand over the yellow tag:
                       // a dark backing keeps them readable.
                       "#PSessao { background: %4; border-radius: 4px; }")
            .arg(Cores::css(Cores::cabecalhoTopo()), Cores::css(Cores::cabecalhoBase()),
                 Cores::css(Cores::cabecalhoTexto()), Cores::cssRgba(Cores::fundoSessao())));
    auto *header = new QHBoxLayout(HeaderToolBar);
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(16);

    b.setParent(HeaderToolBar);
    PBotes = b.make<QFrame>(QStringLiteral("PBotes"));
    auto *botoes = new QGridLayout(PBotes);
    botoes->setContentsMargins(0, 0, 0, 0);
    botoes->setHorizontalSpacing(2);
    botoes->setVerticalSpacing(2);
    b.setParent(PBotes);

    struct Lugar
    {
        ImageButton *&image;
        const char *imageName;
        QLabel *&caption;
        const char *captionName;
        QString text;
        Logotipos::Icone icone;
        int column;
    };
    // Places 5 and 6 hold two images each and share their caption label.
    const Lugar lugares[] = {
        {Image3, "Image3", Label1, "Label1", QStringLiteral("Novo"), Logotipos::Novo, 0},
        {Image2, "Image2", Label2, "Label2", QStringLiteral("Abrir"), Logotipos::Abrir, 1},
        {Image1, "Image1", Label3, "Label3", QStringLiteral("Gravar"), Logotipos::Gravar, 2},
        {Image4, "Image4", Label4, "Label4", QStringLiteral("Imprimir"), Logotipos::Imprimir, 3},
        {Image5, "Image5", Label5, "Label5", QStringLiteral("Validar"), Logotipos::Validar, 4},
        {Image6, "Image6", Label6, "Label6", QStringLiteral("Submeter"), Logotipos::Submeter, 5},
        {Image7, "Image7", Label7, "Label7", QStringLiteral("Importar"), Logotipos::Importar, 6},
        {Image9, "Image9", Label106, "Label106", QStringLiteral("Opções"), Logotipos::Opcoes, 7},
        {Image10, "Image10", Label108, "Label108", QStringLiteral("Sair"), Logotipos::Sair, 8},
    };
    for (const Lugar &l : lugares) {
        l.image = b.make<ImageButton>(QString::fromLatin1(l.imageName));
        l.image->setPixmap(Logotipos::icone(l.icone));
        l.image->setFixedSize(64, 48);
        botoes->addWidget(l.image, 0, l.column, Qt::AlignHCenter);
        l.caption = b.make<QLabel>(QString::fromLatin1(l.captionName));
        l.caption->setText(l.text);
        l.caption->setAlignment(Qt::AlignHCenter);
        botoes->addWidget(l.caption, 1, l.column, Qt::AlignHCenter);
        // A hidden command keeps its place: the others must not move under the pointer (the
        // back office has no "Novo", and "Sair" would slide to where "Opções" was).
        for (QWidget *w : {static_cast<QWidget *>(l.image), static_cast<QWidget *>(l.caption)}) {
            QSizePolicy politica = w->sizePolicy();
            politica.setRetainSizeWhenHidden(true);
            w->setSizePolicy(politica);
        }
        // Wide enough for either caption of places 5 and 6 ("Abrir pasta", "Entidades").
        botoes->setColumnMinimumWidth(l.column, kLarguraLugar);
        if (l.column == 4) {
            Image5a = b.make<ImageButton>(QStringLiteral("Image5a"));
            Image5a->setPixmap(Logotipos::icone(Logotipos::AbrirPasta));
            Image5a->setFixedSize(64, 48);
            botoes->addWidget(Image5a, 0, 4, Qt::AlignHCenter);
            Image5a->hide();
        } else if (l.column == 5) {
            Image6a = b.make<ImageButton>(QStringLiteral("Image6a"));
            Image6a->setPixmap(Logotipos::icone(Logotipos::Entidades));
            Image6a->setFixedSize(64, 48);
            botoes->addWidget(Image6a, 0, 5, Qt::AlignHCenter);
            Image6a->hide();
        }
    }
    auto *tipo = new QHBoxLayout;
    tipo->setSpacing(10);
    Label98 = b.make<QLabel>(QStringLiteral("Label98"));
    Label98->setText(QStringLiteral("Tipo de entidade"));
    PBTipo = b.make<QComboBox>(QStringLiteral("PBTipo"));
    Componentes::markTypeSelector(PBTipo);
    PBTipo->addItems({QStringLiteral("Com empresa constituída ou em regime de associação"),
                      QStringLiteral("Sem empresa ou associação constituída"),
                      QStringLiteral("Utilização pontual")});
    PBTipo->setCurrentIndex(-1);
    PBTipo->setPlaceholderText(QStringLiteral("Escolha o tipo de candidatura"));
    PBTipo->setMinimumWidth(380);
    tipo->addWidget(Label98);
    tipo->addWidget(PBTipo, 1);
    botoes->addLayout(tipo, 2, 0, 1, 9);
    botoes->setRowMinimumHeight(2, 34);
    // The commands take their own width; the session area gets what is left.
    PBotes->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(PBotes);

    // Middle: the environment tag, with the session area over it.
    b.setParent(HeaderToolBar);
    auto *meio = new QWidget(HeaderToolBar);
    auto *grelha = new QGridLayout(meio);
    grelha->setContentsMargins(0, 0, 0, 0);
    b.setParent(meio);
    StyleTextObject1 = b.make<QLabel>(QStringLiteral("StyleTextObject1"));
    QFont grande = StyleTextObject1->font();
    grande.setPixelSize(70);
    grande.setBold(true);
    StyleTextObject1->setFont(grande);
    StyleTextObject1->setStyleSheet(
        QStringLiteral("color: %1;").arg(Cores::cssRgba(Cores::etiquetaAmbiente())));
    StyleTextObject1->setAlignment(Qt::AlignCenter);
    // A backdrop: it must never widen the window.
    StyleTextObject1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grelha->addWidget(StyleTextObject1, 0, 0, 2, 1);

    auto *sessao = new QWidget(meio);
    sessao->setObjectName(QStringLiteral("PSessao"));
    sessao->setAttribute(Qt::WA_StyledBackground); // the backing of the session texts
    auto *linhas = new QGridLayout(sessao);
    linhas->setContentsMargins(8, 4, 8, 4);
    b.setParent(sessao);
    Label314 = b.make<QLabel>(QStringLiteral("Label314"));
    Label314->setText(QStringLiteral("NIF:"));
    LContribuinte = b.make<QLabel>(QStringLiteral("LContribuinte"));
    Label319 = b.make<QLabel>(QStringLiteral("Label319"));
    Label319->setText(QStringLiteral("DESIGNAÇÃO:"));
    // One line: a long name wrapped down into the environment tag.
    LEntidade = b.make<RotuloElidido>(QStringLiteral("LEntidade"));
    for (QLabel *l : {Label314, Label319}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    BInicioSessao = b.make<QPushButton>(QStringLiteral("BInicioSessao"));
    BInicioSessao->setMinimumWidth(150);
    aplicaBotaoSessao(false);
    linhas->addWidget(Label314, 0, 0);
    linhas->addWidget(LContribuinte, 0, 1);
    linhas->addWidget(BInicioSessao, 0, 2, 2, 1, Qt::AlignVCenter);
    linhas->addWidget(Label319, 1, 0);
    linhas->addWidget(LEntidade, 1, 1);
    linhas->setColumnStretch(1, 1);
    grelha->addWidget(sessao, 0, 0, Qt::AlignTop);
    header->addWidget(meio, 1);

    b.setParent(HeaderToolBar);
    PImagemCM = b.make<QFrame>(QStringLiteral("PImagemCM"));
    auto *logos = new QHBoxLayout(PImagemCM);
    logos->setContentsMargins(0, 0, 0, 0);
    b.setParent(PImagemCM);
    Image11 = b.make<Imagem>(QStringLiteral("Image11"));
    Image11->setPixmap(Logotipos::brasao());
    Image8 = b.make<Imagem>(QStringLiteral("Image8"));
    Image8->setPixmap(Logotipos::marca());
    logos->addWidget(Image11);
    logos->addWidget(Image8);
    header->addWidget(PImagemCM);
}

void TFVestralOrvela::criaRodape(QWidget *host)
{
    RecordBuilder b(m_componentes, host);
    PAtencao = b.make<QFrame>(QStringLiteral("PAtencao"));
    PAtencao->setFixedHeight(30);
    PAtencao->setStyleSheet(QStringLiteral("#PAtencao { background: %1; border-top: 1px solid %2; }")
                                .arg(Cores::css(Cores::rodapeFundo()), Cores::css(Cores::rodapeBorda())));
    auto *strip = new QGridLayout(PAtencao);
    strip->setContentsMargins(10, 2, 10, 2);
    b.setParent(PAtencao);
    Label69 = b.make<QLabel>(QStringLiteral("Label69"));
    Label69->setText(
        QStringLiteral("ATENÇÃO: Os campos assinalados com * são de preenchimento obrigatório."));
    Label69->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(Cores::css(Cores::aviso())));
    PB = b.make<QProgressBar>(QStringLiteral("PB"));
    PB->setMaximum(18);
    PB->setValue(0); // an untouched bar stands at 0, not at Qt's "no position" -1
    PB->setTextVisible(false);
    strip->addWidget(Label69, 0, 0);
    strip->addWidget(PB, 0, 0);
    PInfo = b.make<QFrame>(QStringLiteral("PInfo"));
    auto *info = new QHBoxLayout(PInfo);
    info->setContentsMargins(0, 0, 0, 0);
    b.setParent(PInfo);
    LInfo = b.make<QLabel>(QStringLiteral("LInfo"));
    LVersao = b.make<QLabel>(QStringLiteral("LVersao"));
    LVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    info->addWidget(LInfo, 1);
    info->addWidget(LVersao);
    strip->addWidget(PInfo, 0, 1);
    strip->setColumnStretch(0, 1);
    strip->setColumnStretch(1, 1);
}

void TFVestralOrvela::criaPainelErros(QWidget *host)
{
    RecordBuilder b(m_componentes, host);
    CalloutPanel1 = b.make<QFrame>(QStringLiteral("CalloutPanel1"));
    CalloutPanel1->setFrameShape(QFrame::StyledPanel);
    CalloutPanel1->setMinimumHeight(kAlturaPainelFechado);
    auto *layout = new QVBoxLayout(CalloutPanel1);
    layout->setContentsMargins(8, 0, 8, 4);
    layout->setSpacing(2);
    auto *topo = new QHBoxLayout;
    b.setParent(CalloutPanel1);
    LResultaValida = b.make<QLabel>(QStringLiteral("LResultaValida"));
    Anuncios::tornaAlerta(LResultaValida);
    QFont f = LResultaValida->font();
    f.setBold(true);
    LResultaValida->setFont(f);
    BFechaPainelLog = b.make<QPushButton>(QStringLiteral("BFechaPainelLog"));
    BFechaPainelLog->setText(QStringLiteral("Fechar janela"));
    BFechaPainelLog->setFlat(true);
    BFechaPainelLog->setMaximumHeight(kAlturaPainelFechado);
    topo->addWidget(LResultaValida, 1);
    topo->addWidget(BFechaPainelLog);
    layout->addLayout(topo);
    ListBox15 = b.make<QListWidget>(QStringLiteral("ListBox15"));
    ListBox16 = b.make<QListWidget>(QStringLiteral("ListBox16"));
    ListBox17 = b.make<QListWidget>(QStringLiteral("ListBox17"));
    ListBox16->hide();
    ListBox17->hide();
    layout->addWidget(ListBox15, 1);
}

void TFVestralOrvela::setAlturaPainelErros(int height)
{
    m_alturaPainel = height;
    // Collapsed, the panel is only a bar under the splitter.
    mostraConteudoPainel(height > kAlturaPainelFechado);
    const int total = Splitter1->height() > height ? Splitter1->height() : 600;
    Splitter1->setSizes({total - height, height});
}

void TFVestralOrvela::mostraConteudoPainel(bool aberto)
{
    for (QWidget *w : {static_cast<QWidget *>(LResultaValida), static_cast<QWidget *>(BFechaPainelLog),
                       static_cast<QWidget *>(ListBox15)})
        w->setVisible(aberto);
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

QString TFVestralOrvela::etiquetaAmbiente()
{
    // The tag names the service the calls go to: the same reading of the marker files.
    switch (chosenEndpoint()) {
    case Endpoint::Demo:
        return QStringLiteral("Demo");
    case Endpoint::Local:
        return QStringLiteral("BD Local");
    case Endpoint::Production:
        break;
    }
    return QString();
}

void TFVestralOrvela::aplicaEtiquetaAmbiente()
{
    StyleTextObject1->setText(etiquetaAmbiente());
}

void TFVestralOrvela::aplicaBotaoSessao(bool aberta)
{
    BInicioSessao->setText(aberta ? QStringLiteral("Terminar sessão") : QStringLiteral("Iniciar sessão"));
    // The caption's colour: sea green to start a session, red to end it.
    BInicioSessao->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: bold; padding: 6px 14px; }")
            .arg(Cores::css(aberta ? Cores::sessaoTerminar() : Cores::sessaoIniciar())));
}

void TFVestralOrvela::Timer1Timer()
{
    versao = QString::fromLatin1(kVersaoOrvela);
    LVersao->setText(QStringLiteral("(V") + versao + QStringLiteral(") - ") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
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

void TFVestralOrvela::aplicaNivelUtilizador()
{
    const bool backOffice = nivelBackOffice(TipoUser);
    Label5->setText(backOffice ? QStringLiteral("Abrir pasta") : QStringLiteral("Validar"));
    Label6->setText(backOffice ? QStringLiteral("Entidades") : QStringLiteral("Submeter"));
    Image5->setVisible(!backOffice);
    Image5a->setVisible(backOffice);
    Image6->setVisible(!backOffice);
    Image6a->setVisible(backOffice);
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
