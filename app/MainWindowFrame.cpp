// The frame around the record: the header with the toolbar, the type selector, the
// environment tag and the session area; the status strip; the error panel.
#include "UVestralOrvela.h"

#include "Anuncios.h"
#include "Cores.h"
#include "Endpoints.h"
#include "Logotipos.h"
#include "Niveis.h"
#include "RecordBuilder.h"
#include "RotuloElidido.h"
#include "Versao.h"
#include "Widgets.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// The width of one toolbar place.
constexpr int kLarguraLugar = 68;
} // namespace

// Builds the 150-pixel header in three parts from left to right: the toolbar grid with the type
// selector below it, the environment tag with the session area over it, and the two logos. Every
// widget comes from RecordBuilder b, built on m_componentes, and b's parent is switched with
// setParent before each group so the widgets land in the right container.
void TFVestralOrvela::criaCabecalho(QWidget *host)
{
    RecordBuilder b(m_componentes, host);
    HeaderToolBar = b.make<QFrame>(QStringLiteral("HeaderToolBar"));
    HeaderToolBar->setFixedHeight(150);
    // The selectors use object names, so the gradient and the label colour apply only inside
    // HeaderToolBar and the dark backing applies only to PSessao.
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

    // From here b creates widgets inside the header, and then inside PBotes.
    b.setParent(HeaderToolBar);
    PBotes = b.make<QFrame>(QStringLiteral("PBotes"));
    auto *botoes = new QGridLayout(PBotes);
    botoes->setContentsMargins(0, 0, 0, 0);
    botoes->setHorizontalSpacing(2);
    botoes->setVerticalSpacing(2);
    b.setParent(PBotes);

    // Lugar holds references to the window's member pointers, so assigning l.image and l.caption
    // in the loop sets the members themselves.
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
        // Each place puts its image in row 0 and its caption in row 1 of its own column.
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
        // The alternate images share the grid cell of place 5 or 6 and start hidden;
        // aplicaNivelUtilizador swaps them with Image5 and Image6.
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
    // No entry is chosen at first, so the placeholder text shows.
    PBTipo->setCurrentIndex(-1);
    PBTipo->setPlaceholderText(QStringLiteral("Escolha o tipo de candidatura"));
    PBTipo->setMinimumWidth(380);
    tipo->addWidget(Label98);
    tipo->addWidget(PBTipo, 1);
    // The type row sits in grid row 2 and spans all nine columns under the commands.
    botoes->addLayout(tipo, 2, 0, 1, 9);
    botoes->setRowMinimumHeight(2, 34);
    // The commands take their own width; the session area gets what is left.
    PBotes->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(PBotes);

    // Middle: the environment tag, with the session area over it.
    b.setParent(HeaderToolBar);
    // meio is made with new rather than through b; b is then moved into it.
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
    // The tag spans both grid rows. The session area is later added to the same cell (0, 0),
    // aligned to the top, so it lies over the tag.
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
    // Sets the starting "Iniciar sessão" text and colour, so BInicioSessao must already exist.
    aplicaBotaoSessao(false);
    linhas->addWidget(Label314, 0, 0);
    linhas->addWidget(LContribuinte, 0, 1);
    // The button spans both rows at the right. Column 1 stretches, so the NIF and the name take
    // the spare width.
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
    // The logos are the drawn pixmaps from Logotipos, 96 × 116 and 150 × 116.
    Image11->setPixmap(Logotipos::brasao());
    Image8 = b.make<Imagem>(QStringLiteral("Image8"));
    Image8->setPixmap(Logotipos::marca());
    logos->addWidget(Image11);
    logos->addWidget(Image8);
    header->addWidget(PImagemCM);
}

// Builds the 30-pixel status strip: the warning text and the progress bar share cell (0, 0), with
// the info panel beside them, and both columns stretch equally.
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
    // Same cell as Label69, so the bar and the warning overlap.
    strip->addWidget(PB, 0, 0);
    PInfo = b.make<QFrame>(QStringLiteral("PInfo"));
    auto *info = new QHBoxLayout(PInfo);
    info->setContentsMargins(0, 0, 0, 0);
    b.setParent(PInfo);
    LInfo = b.make<QLabel>(QStringLiteral("LInfo"));
    LVersao = b.make<QLabel>(QStringLiteral("LVersao"));
    LVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // LInfo takes the spare width; the version and clock stay at the right.
    info->addWidget(LInfo, 1);
    info->addWidget(LVersao);
    strip->addWidget(PInfo, 0, 1);
    strip->setColumnStretch(0, 1);
    strip->setColumnStretch(1, 1);
}

// Builds the error panel: a top row with the result line and the close button, then the error list
// taking the rest. Its minimum height is the collapsed height, so it can shrink to a bar.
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
    // Capped at the collapsed height, so the bar stays that tall with the button in it.
    BFechaPainelLog->setMaximumHeight(kAlturaPainelFechado);
    topo->addWidget(LResultaValida, 1);
    topo->addWidget(BFechaPainelLog);
    layout->addLayout(topo);
    ListBox15 = b.make<QListWidget>(QStringLiteral("ListBox15"));
    // ListBox16 and ListBox17 are created hidden and are not added to the layout.
    ListBox16 = b.make<QListWidget>(QStringLiteral("ListBox16"));
    ListBox17 = b.make<QListWidget>(QStringLiteral("ListBox17"));
    ListBox16->hide();
    ListBox17->hide();
    layout->addWidget(ListBox15, 1);
}

// Stores the height, hides the contents at the collapsed height or below, and gives the splitter's
// second part that height. When the splitter is no taller than height, 600 is used as the total:
// height 200 then gives sizes {400, 200}.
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
    // Only these three are hidden; the panel frame stays, as the collapsed bar.
    for (QWidget *w : {static_cast<QWidget *>(LResultaValida), static_cast<QWidget *>(BFechaPainelLog),
                       static_cast<QWidget *>(ListBox15)})
        w->setVisible(aberto);
}

// Production, like any value the switch does not return for, gives an empty string, so the tag
// shows no text.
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
    // The large tag in the header's middle shows this text, or nothing for production.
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
    // Each tick resets versao and writes "(V<versao>) - " followed by the local time as yyyy-MM-dd
    // hh:mm:ss.
    versao = QString::fromLatin1(kVersaoOrvela);
    LVersao->setText(QStringLiteral("(V") + versao + QStringLiteral(") - ") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TFVestralOrvela::aplicaNivelUtilizador()
{
    // In the back office, places 5 and 6 swap roles: "Abrir pasta" and "Entidades" replace
    // "Validar" and "Submeter", with the alternate images in the same grid cells. The hidden
    // images keep their space.
    const bool backOffice = nivelBackOffice(TipoUser);
    Label5->setText(backOffice ? QStringLiteral("Abrir pasta") : QStringLiteral("Validar"));
    Label6->setText(backOffice ? QStringLiteral("Entidades") : QStringLiteral("Submeter"));
    Image5->setVisible(!backOffice);
    Image5a->setVisible(backOffice);
    Image6->setVisible(!backOffice);
    Image6a->setVisible(backOffice);
}
