// The application record: the tabs of the main window and every control on them.

#include "RecordBuilder.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Shared by the utilização pontual tab (LNota2) and the documents tab (LNota1).
const QString kNota = QStringLiteral(
    "Nota: Os dados preenchidos são confidenciais, não sendo fornecidos a terceiros pela Câmara "
    "Municipal de Vestral.");
// Hint of both motivation memos, MMotiv1 and MMotUtil1.
const QString kMotivacaoHint =
    QStringLiteral("Motivação para utilizar no Orvela “Zelvar- Criatividade e Inovação”");

// Fourteen areas; the last one, index 13, is the none-of-these entry, which is why each areas
// block's other box ends in 13. The first applicant type starts at index 1 and so shows no box for
// index 0.
const QStringList kAreas = {
    QStringLiteral("Agenciamento de eventos:"),
    QStringLiteral("Cenografia:"),
    QStringLiteral("Luminotecnia:"),
    QStringLiteral("Sonoplastia:"),
    QStringLiteral("Tecnologias de informação, comunicação e multimédia:"),
    QStringLiteral("Moda:"),
    QStringLiteral("Publicidade:"),
    QStringLiteral("Arquitetura:"),
    QStringLiteral("Arte e design:"),
    QStringLiteral("Gastronomia:"),
    QStringLiteral("Artesanato urbano:"),
    QStringLiteral("Turismo:"),
    QStringLiteral("Artes performativas:"),
    QStringLiteral("O projeto não se enquadra em nenhuma das áreas:"),
};

// Items of EFormaJuridica in this order, so a combo index matches a position in this list.
const QStringList kFormasJuridicas = {
    QStringLiteral("Sociedade Anónima"),
    QStringLiteral("Sociedade por Quotas"),
    QStringLiteral("Sociedade em Nome Coletivo"),
    QStringLiteral("Sociedade em Comandita"),
    QStringLiteral("Sociedade Unipessoal por Quotas"),
    QStringLiteral("Cooperativa"),
    QStringLiteral("Estabelecimento Individual de Responsabilidade Limitada"),
    QStringLiteral("Empresário em Nome Individual"),
};

// Joined with newlines into Memo1; each empty string becomes a blank line between paragraphs.
const QStringList kAceitacao = {
    QStringLiteral("Para os devidos efeitos, declara ter tomado conhecimento e ter aceite as condições "
                   "previstas no Regulamento de Apoio a Iniciativas Económicas de Interesse Municipal – "
                   "Vestral Investe.  "),
    QString(),
    QStringLiteral("Mais declara que:"),
    QString(),
    QStringLiteral(
        "  - Tem a sua situação regularizada relativamente a contribuições para a segurança social "
        "em Portugal ou no Estado de que sejam nacionais ou no qual se situe o estabelecimento "
        "principal da empresa;"),
    QString(),
    QStringLiteral("  - Tem a sua situação regularizada relativamente a dívidas por impostos ao Estado "
                   "Português ou ao Estado de que sejam nacionais ou no qual se situe o estabelecimento "
                   "principal da empresa;"),
    QString(),
    QStringLiteral("  - Tem a sua situação regularizada relativamente a dívidas por impostos ou de qualquer "
                   "outra natureza ao Município de Vestral;"),
    QString(),
    QStringLiteral("  - Cumpre as condições legais necessárias ao exercício da respetiva atividade, "
                   "nomeadamente em matéria de licenciamento;"),
    QString(),
    QStringLiteral(
        "  - Apresenta uma situação económico-financeira equilibrada ou, tratando-se de projetos de "
        "investimento de elevada densidade tecnológica, demonstrem ter capacidade e evidências de "
        "financiamento do projeto de investimento;"),
    QString(),
    QStringLiteral("  - Não se encontra em estado de insolvência, de liquidação ou de cessação de atividade, "
                   "nem tenham o respetivo processo pendente;"),
};

// Heading text in bold.
void heading(QLabel *l)
{
    // The font is copied, made bold and set back on this label only, leaving the parent's font as
    // it is.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
}

// A scroll box filling its page; the controls lie in its content widget.
QWidget *scrollBox(RecordBuilder &b, TabPage *page, const QString &name)
{
    // The scroll area is registered with the page as its explicit parent; the content widget is
    // created directly, not through the builder, so it is not registered, and it takes the area's
    // name with Conteudo added.
    auto *box = b.make<QScrollArea>(name, page);
    box->setFrameShape(QFrame::NoFrame);
    // With a resizable widget the content fills the viewport yet never shrinks below the minimum
    // size fitContents gives it, so scroll bars appear only when the page is smaller than its
    // controls.
    box->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setObjectName(name + QStringLiteral("Conteudo"));
    box->setWidget(content);
    auto *layout = new QVBoxLayout(page);
    // No margins, so the scroll area fills the whole page.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    // Side effect: every later builder call puts its controls into this content; callers read it
    // back through b.parent() and set the parent back to host before the next top-level tab.
    b.setParent(content);
    return content;
}

QTabWidget *innerTabs(RecordBuilder &b, TabPage *page, const QString &name)
{
    // Unlike scrollBox this leaves the builder's parent unchanged; the inner pages get their own
    // scroll boxes afterwards.
    auto *tabs = b.make<QTabWidget>(name, page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs);
    return tabs;
}

} // namespace

namespace {
TabPage *newPage(ComponentRegistry &registry, QTabWidget *tabs, const QString &name, const QString &caption)
{
    // Registers the page in the record's registry like any other control; TabPage receives the tab
    // widget, the name and the caption.
    return registry.add(new TabPage(tabs, name, caption));
}
} // namespace

// Builds the tabs in one fixed order, and since every control is registered as it is created, that
// order is also the registry's order, on which several blocks below rely. The builder's parent
// moves into each page's content and is set back to host before each top-level tab. criaDados
// later binds the CAE combos and the two grids made here.
void TFVestralOrvela::criaSeparadores(QWidget *host)
{
    RecordBuilder b(m_componentes, host);
    // Page names are ASCII literals, read as Latin-1.
    auto pg = [this](QTabWidget *tabs, const char *name, const QString &caption) {
        return newPage(m_componentes, tabs, QString::fromLatin1(name), caption);
    };

    // TC and the inner tab widgets pass their parent explicitly, so they do not depend on where
    // the builder's parent points.
    TC = b.make<QTabWidget>(QStringLiteral("TC"), host);
    TC->setDocumentMode(true);

    // ---- Caraterização do beneficiário
    TabItem1 = pg(TC, "TabItem1", QStringLiteral("Caraterização do beneficiário"));
    // The first top-level tab holds inner tabs, each inner page with its own scroll box.
    TabControl1 = innerTabs(b, TabItem1, QStringLiteral("TabControl1"));

    TabItem6 = pg(TabControl1, "TabItem6", QStringLiteral("Identificação"));
    scrollBox(b, TabItem6, QStringLiteral("ScrollBox6"));
    {
        // Captions span 20 to 300 and fields start at 310, leaving a 10 px gap.
        const int lx = 20, lw = 280, fx = 310;
        b.label(QStringLiteral("LDesignacao"), QStringLiteral("Denominação do projeto *"), lx, 20, lw);
        EDesignacao =
            b.edit(QStringLiteral("EDesignacao"), fx, 20, 640, QStringLiteral("Denominação do projeto"), 200);
        heading(b.text(QStringLiteral("LRepresentante"),
                       QStringLiteral("Identificação do representante do projeto"), lx, 64, 600));
        b.label(QStringLiteral("LNome"), QStringLiteral("Nome *"), lx, 96, lw);
        ENome = b.edit(QStringLiteral("ENome"), fx, 96, 640, QStringLiteral("Nome"), 200);
        b.label(QStringLiteral("LMorada"), QStringLiteral("Morada *"), lx, 128, lw);
        EMorada = b.edit(QStringLiteral("EMorada"), fx, 128, 640, QStringLiteral("Morada"), 100);
        b.label(QStringLiteral("LCodigoPostal"), QStringLiteral("Código postal *"), lx, 160, lw);
        // The postal code row packs its controls from fx: the first part at fx (56 wide), the dash
        // at fx + 60, the second part at fx + 72, the description at fx + 136 (220 wide, ending at
        // fx + 356) and the mark at fx + 362, 6 px beyond it.
        ECodigoPostal1 = b.edit(QStringLiteral("ECodigoPostal1"), fx, 160, 56,
                                QStringLiteral("Código postal"), 4, QStringLiteral("0123456789"));
        b.text(QStringLiteral("LTracoCodigoPostal"), QStringLiteral("-"), fx + 60, 160, 10);
        ECodigoPostal2 = b.edit(QStringLiteral("ECodigoPostal2"), fx + 72, 160, 56,
                                QStringLiteral("Código postal"), 4, QStringLiteral("0123456789"));
        EDescricaoCodigoPostal = b.edit(QStringLiteral("EDescricaoCodigoPostal"), fx + 136, 160, 220,
                                        QStringLiteral("Código postal"), 20);
        ErroECodigoPostal = b.mark(QStringLiteral("ErroECodigoPostal"), fx + 362, 160);
        b.label(QStringLiteral("LCC"), QStringLiteral("Cartão de Cidadão/Bilhete de Identidade *"), lx, 192,
                lw);
        ECC = b.edit(QStringLiteral("ECC"), fx, 192, 220,
                     QStringLiteral("Cartão de Cidadão/Bilhete de Identidade"), 20,
                     QStringLiteral("0123456789"));
        b.label(QStringLiteral("LNIF"), QStringLiteral("NIF *"), lx, 224, lw);
        ENIF = b.edit(QStringLiteral("ENIF"), fx, 224, 110, QStringLiteral("NIF"), 9,
                      QStringLiteral("0123456789"));
        // The mark sits 6 px past the end of the 110-wide NIF field, the same gap used for the
        // postal code and e-mail marks.
        ErroENIF = b.mark(QStringLiteral("ErroENIF"), fx + 116, 224);
        b.label(QStringLiteral("LTelefone"), QStringLiteral("Contato telefónico *"), lx, 256, lw);
        // The slash is allowed besides digits, so more than one number fits in the field.
        ETelefone = b.edit(QStringLiteral("ETelefone"), fx, 256, 300, QStringLiteral("Contato telefónico"),
                           40, QStringLiteral("0123456789/"));
        b.label(QStringLiteral("LEmail"), QStringLiteral("E-mail *"), lx, 288, lw);
        EEmail = b.edit(QStringLiteral("EEmail"), fx, 288, 400, QStringLiteral("Email"), 50);
        ErroEEmail = b.mark(QStringLiteral("ErroEEmail"), fx + 406, 288);
        // Kept as a member, unlike most captions on this page, which are created and left only in
        // the registry.
        LSitProf0 = b.label(QStringLiteral("LSitProf0"), QStringLiteral("Situação profissional atual *"), lx,
                            320, lw);
        ESitProf = b.edit(QStringLiteral("ESitProf"), fx, 320, 400,
                          QStringLiteral("Situação Profissional atual"), 60);
        // Run after the last control, so the content's minimum size covers every row of the page.
        RecordBuilder::fitContents(b.parent());
    }

    TabItem100 = pg(TabControl1, "TabItem100", QStringLiteral("Identificação da empresa ou associação"));
    scrollBox(b, TabItem100, QStringLiteral("ScrollBox100"));
    {
        // Captions end at 144 and fields start at 151 (plus the page margin); the entity-kind
        // layout moves the NIPC and products rows between the places it names.
        RGEmp = b.radio(QStringLiteral("RGEmp"), QStringLiteral("Empresa"), xCampo(151), 12, 110);
        RGAssoc = b.radio(QStringLiteral("RGAssoc"), QStringLiteral("Associação"), xCampo(271), 12, 130);
        LDesSoc = b.label(QStringLiteral("LDesSoc"), QStringLiteral("Denominação social *"), xLegenda(144),
                          46, kLarguraLegenda);
        EDesignacaoSocial = b.edit(QStringLiteral("EDesignacaoSocial"), xCampo(151), 45, 680,
                                   QStringLiteral("Denominação Social"), 200);
        LForJur = b.label(QStringLiteral("LForJur"), QStringLiteral("Forma jurídica *"),
                          xLegenda(kFimLegendaColuna1), kYLinha1Legenda, kLarguraLegenda);
        // Required by default, with the legal forms as its fixed items.
        EFormaJuridica = b.combo(QStringLiteral("EFormaJuridica"), xCampo(kXColuna1), kYLinha1Campo, 300,
                                 QStringLiteral("Forma Jurídica"));
        EFormaJuridica->addItems(kFormasJuridicas);
        Label82 = b.label(QStringLiteral("Label82"), QStringLiteral("NIPC *"),
                          xLegenda(kFimLegendaNIPCEmpresa), kYLinha1Legenda, kLarguraLegenda);
        ENIPC = b.edit(QStringLiteral("ENIPC"), xCampo(kXNIPCEmpresa), kYLinha1Campo, 78,
                       QStringLiteral("NIPC"), 9, QStringLiteral("0123456789"));
        ErroENIPC = b.mark(QStringLiteral("ErroENIPC"), xCampo(kXErroNIPCEmpresa), kYLinha1Campo);

        LCAEPrinc = b.label(QStringLiteral("LCAEPrinc"), QStringLiteral("CAE principal *"), xLegenda(144),
                            113, kLarguraLegenda);
        // Code combo 90 wide at 151, description combo from 247, 6 px after it; both share row y
        // 110 and take their models in criaDados.
        CBCAEPrincipal =
            b.combo(QStringLiteral("CBCAEPrincipal"), xCampo(151), 110, 90, QStringLiteral("CAE Principal"));
        CBCAEPrincipalDesc = b.combo(QStringLiteral("CBCAEPrincipalDesc"), xCampo(247), 110, 584,
                                     QStringLiteral("CAE Principal Descrição"));
        LCAESec = b.label(QStringLiteral("LCAESec"), QStringLiteral("CAE(s) secundário (s)"), xLegenda(144),
                          145, kLarguraLegenda);
        // The secondary pair passes required false, so its tag is 0 while the principal pair's is
        // 1.
        CBCAESecundario = b.combo(QStringLiteral("CBCAESecundario"), xCampo(151), 142, 90,
                                  QStringLiteral("CAE Principal"), false);
        CBCAESecundarioDesc = b.combo(QStringLiteral("CBCAESecundarioDesc"), xCampo(247), 142, 584,
                                      QStringLiteral("CAE Principal Descrição"), false);
        BtAEntidadesCAE = b.button(QStringLiteral("BtAEntidadesCAE"), QStringLiteral("Adicionar linha"),
                                   xCampo(843), 174, 130);
        BtREntidadesCAE = b.button(QStringLiteral("BtREntidadesCAE"), QStringLiteral("Remover linha"),
                                   xCampo(843), 206, 130);
        // Tables are made through make rather than a helper, so they get no hint and their
        // required tag is set by hand; their models are bound in criaDados.
        GEntidadesCAE = b.make<QTableView>(QStringLiteral("GEntidadesCAE"));
        GEntidadesCAE->setGeometry(xCampo(151), 174, 680, 100);
        Componentes::setTag(GEntidadesCAE, 1);

        Label86 = b.label(QStringLiteral("Label86"), QStringLiteral("Principais produtos/serviços *"),
                          xLegenda(kFimLegendaColuna1), kYProdutosLegendaEmpresa, kLarguraLegenda);
        Eprodutos = b.edit(QStringLiteral("Eprodutos"), xCampo(kXColuna1), kYProdutosEmpresa, 680,
                           QStringLiteral("Principais produtos/serviços"), 200);
        LCapSoc = b.label(QStringLiteral("LCapSoc"), QStringLiteral("Capital social *"), xLegenda(144), 317,
                          kLarguraLegenda);
        // Up to 1000000000 with two decimals, never negative.
        ECapitalSocial = b.number(QStringLiteral("ECapitalSocial"), xCampo(151), 313, 160,
                                  QStringLiteral("Capital Social"), 1000000000, 2);
        Label8 = b.label(QStringLiteral("Label8"), QStringLiteral("Data de constituição *"), xLegenda(144),
                         349, kLarguraLegenda);
        // An empty hint, though the date is still required.
        EDataConstituicao = b.date(QStringLiteral("EDataConstituicao"), xCampo(151), 345, 160, QString());
        LDtIniAt = b.label(QStringLiteral("LDtIniAt"), QStringLiteral("Data Início de Atividade *"),
                           xLegenda(596), 349, kLarguraLegenda);
        EDataInicioAtividade = b.date(QStringLiteral("EDataInicioAtividade"), xCampo(603), 345, 160,
                                      QStringLiteral("Data Início de Atividade"));
        LEstSec = b.label(QStringLiteral("LEstSec"), QStringLiteral("Estrutura societária *"), xLegenda(144),
                          381, kLarguraLegenda);
        GEntidadesEstruturaSociataria = b.make<QTableView>(QStringLiteral("GEntidadesEstruturaSociataria"));
        GEntidadesEstruturaSociataria->setGeometry(xCampo(151), 381, 842, 160);
        Componentes::setTag(GEntidadesEstruturaSociataria, 1);
        // The buttons are created right to left, remove, save, add, at 863, 723 and 583, each 130
        // wide with 10 px between them; this is also their registration order.
        BtREntidadesEstruturaSociataria = b.button(QStringLiteral("BtREntidadesEstruturaSociataria"),
                                                   QStringLiteral("Remover linha"), xCampo(863), 549, 130);
        BtGEntidadesEstruturaSociataria = b.button(QStringLiteral("BtGEntidadesEstruturaSociataria"),
                                                   QStringLiteral("Gravar linha"), xCampo(723), 549, 130);
        BtAEntidadesEstruturaSociataria = b.button(QStringLiteral("BtAEntidadesEstruturaSociataria"),
                                                   QStringLiteral("Adicionar linha"), xCampo(583), 549, 130);
        // Buttons get tag 1 by hand, as button() sets no tag.
        for (QWidget *w : {static_cast<QWidget *>(BtAEntidadesCAE), static_cast<QWidget *>(BtREntidadesCAE),
                           static_cast<QWidget *>(BtAEntidadesEstruturaSociataria),
                           static_cast<QWidget *>(BtGEntidadesEstruturaSociataria),
                           static_cast<QWidget *>(BtREntidadesEstruturaSociataria)})
            Componentes::setTag(w, 1);

        // Mirrors of the combos for the form-state file; never shown.
        EFj = b.edit(QStringLiteral("EFj"), 0, 0, 10, QString(), 0, QString(), false);
        // Created at the origin, 10 px wide, with no hint, length limit or required tag, and
        // hidden just below.
        ECAEPrincipal = b.edit(QStringLiteral("ECAEPrincipal"), 0, 0, 10, QString(), 0, QString(), false);
        ECAEPrincipalDesc =
            b.edit(QStringLiteral("ECAEPrincipalDesc"), 0, 0, 10, QString(), 0, QString(), false);
        for (QWidget *w : {static_cast<QWidget *>(EFj), static_cast<QWidget *>(ECAEPrincipal),
                           static_cast<QWidget *>(ECAEPrincipalDesc)})
            w->hide();
        RecordBuilder::fitContents(b.parent());
    }

    // ---- Projeto com empresa constituída ou em regime de associação
    b.setParent(host);
    // Same structure as the first tab: inner tabs on the page and a scroll box on each inner page,
    // which is why the builder's parent goes back to host first.
    TIE = pg(TC, "TIE", QStringLiteral("Projeto com empresa constituída ou em regime de associação"));
    TabControl2 = innerTabs(b, TIE, QStringLiteral("TabControl2"));

    // The areas of one applicant type: a heading, one box per area, and the other-area
    // caption and edit (named with the type's suffix). Returns the y of the other-area row.
    auto areas = [&b](const char *prefix, int first, QList<QCheckBox *> &boxes, QCheckBox *&other,
                      const QString &sufixo, QLabel *&caption, QLineEdit *&edit) {
        // Every heading, label, box and edit name gets the type's prefix or suffix, so the three
        // area blocks register under distinct names.
        heading(
            b.text(QStringLiteral("LAreaProjeto") + sufixo, QStringLiteral("Área do projeto"), 20, 12, 400));
        int y = 44;
        // One label and one box per area from index first to 13, 28 px apart from y 44. With first
        // 1 that is 13 rows and the loop leaves y at 44 + 13 × 28 = 408; with first 0 it is 14
        // rows and y ends at 436.
        for (int i = first; i < kAreas.size(); ++i, y += 28) {
            // Names join prefix and index: for prefix CBAP and index 5 the label is LCBAP5 and the
            // box CBAP5.
            b.label(QStringLiteral("L%1%2").arg(QLatin1String(prefix)).arg(i), kAreas.at(i), 20, y, 420);
            // Boxes carry no text of their own; their caption is the label to the left, and they
            // keep the default 22 px width.
            boxes << b.check(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i), QString(), 452, y);
        }
        // The last appended box is always the one for index 13, the none-of-these area, as long as
        // first stays below 14 so the loop appends at least one.
        other = boxes.last();
        // The other-area caption and edit take the row y left by the loop, lowered by 4 px.
        caption =
            b.label(QStringLiteral("LAE") + sufixo, QStringLiteral("Área onde se enquadra:"), 20, y + 4, 420);
        edit = b.edit(QStringLiteral("EAreaEnquadra") + sufixo, 452, y + 4, 500,
                      QStringLiteral("Área onde se enquadra"));
        // Callers place the rows below the area list relative to this y.
        return y;
    };

    TabItem300 = pg(TabControl2, "TabItem300", QStringLiteral("Área do projeto"));
    scrollBox(b, TabItem300, QStringLiteral("ScrollBox300"));
    {
        // Builds CBAP1 to CBAP13, with CBAP13 as the other box, and the unsuffixed LAE and
        // EAreaEnquadra; y is 408, so the description caption lands at 452 and its memo at 478.
        const int y = areas("CBAP", 1, CBAP, CBAP13, QString(), LAE, EAreaEnquadra);
        b.text(QStringLiteral("LDP"), QStringLiteral("Descrição resumida do projeto:"), 20, y + 44, 600);
        MDP = b.memo(QStringLiteral("MDP"), 20, y + 70, 932, 120,
                     QStringLiteral("Descrição resumida do projeto"));
        RecordBuilder::fitContents(b.parent());
    }

    TabItem2 = pg(TabControl2, "TabItem2", QStringLiteral("Caraterização do projeto"));
    scrollBox(b, TabItem2, QStringLiteral("ScrollBox2"));
    {
        // The same question is both the caption, with a colon added, and the memo's hint.
        const QString cc = QStringLiteral("Caráter criativo, original, inovador ou diferenciador do projeto, "
                                          "o que apresenta de novo / o que o "
                                          "distingue no mercado");
        const QString fc = QStringLiteral(
            "Quais os fatores críticos de sucesso e os principais riscos que o projeto poderá enfrentar");
        // Height 36 lets the long question wrap to two lines.
        b.text(QStringLiteral("LCC2"), cc + QLatin1Char(':'), 20, 12, 932, 36);
        MCC = b.memo(QStringLiteral("MCC"), 20, 50, 932, 110, cc);
        b.text(QStringLiteral("LFC"), fc + QLatin1Char(':'), 20, 172, 932);
        MFC = b.memo(QStringLiteral("MFC"), 20, 196, 932, 110, fc);
        heading(b.text(QStringLiteral("LFF"), QStringLiteral("Fontes de financiamento (primeiros 2 anos):"),
                       20, 320, 600));
        b.label(QStringLiteral("LFFCP"), QStringLiteral("Capitais próprios:"), 20, 350, 280);
        // The three funding sources share the same number settings: up to 1000000000, two
        // decimals, required.
        NBFFCP = b.number(QStringLiteral("NBFFCP"), 310, 350, 160, QStringLiteral("Capitais próprios"),
                          1000000000, 2);
        b.label(QStringLiteral("LFFEB"), QStringLiteral("Empréstimos bancários:"), 20, 382, 280);
        NBFFEB = b.number(QStringLiteral("NBFFEB"), 310, 382, 160, QStringLiteral("Empréstimos bancários"),
                          1000000000, 2);
        b.label(QStringLiteral("LFFII"), QStringLiteral("Incentivos ou outros investimentos:"), 20, 414, 280);
        NBFFII = b.number(QStringLiteral("NBFFII"), 310, 414, 160,
                          QStringLiteral("Incentivos ou outros investimentos"), 1000000000, 2);
        heading(b.text(QStringLiteral("LMercado"), QStringLiteral("Qual é o mercado alvo do negócio?"), 20,
                       458, 600));
        // Target markets are separate check boxes, so any number of them can be ticked; unlike the
        // area boxes they carry their own caption.
        CBLoc = b.check(QStringLiteral("CBLoc"), QStringLiteral("Local"), 310, 488, 120);
        CBNac = b.check(QStringLiteral("CBNac"), QStringLiteral("Nacional"), 440, 488, 120);
        CBInt = b.check(QStringLiteral("CBInt"), QStringLiteral("Internacional"), 570, 488, 140);
        RecordBuilder::fitContents(b.parent());
    }

    TabItem301 = pg(TabControl2, "TabItem301", QStringLiteral("Prospetiva do projeto"));
    scrollBox(b, TabItem301, QStringLiteral("ScrollBox301"));
    {
        heading(b.text(QStringLiteral("LProspetiva"), QStringLiteral("Prospetiva económica:"), 20, 12, 400));
        // Column headers start with no text; their x positions 330, 500 and 670 match the three
        // number columns below.
        LNQn = b.label(QStringLiteral("LNQn"), QString(), 330, 40, 160);
        LNQn1 = b.label(QStringLiteral("LNQn1"), QString(), 500, 40, 160);
        LNQn2 = b.label(QStringLiteral("LNQn2"), QString(), 670, 40, 160);
        for (QLabel *l : {LNQn, LNQn1, LNQn2})
            heading(l);
        const QStringList linhas = {QStringLiteral("Investimento"),
                                    QStringLiteral("N.º de colaboradores"),
                                    QStringLiteral("Volume total das vendas e serviços"),
                                    QStringLiteral("Percentagem de exportação"),
                                    QStringLiteral("Total de gastos"),
                                    QStringLiteral("Total de resultados antes de impostos")};
        // Six rows, 32 px apart from y 70, by three columns at 330 + c × 170; the bounds must
        // match the six captions in linhas and the three headers. Names join row and column, so
        // row 1, column 2 is NBNQ12. None is required.
        for (int r = 0; r < 6; ++r) {
            const int y = 70 + r * 32;
            b.label(QStringLiteral("LQ%1").arg(r + 1), linhas.at(r), 20, y, 290);
            for (int c = 0; c < 3; ++c)
                NBNQ[r][c] = b.number(QStringLiteral("NBNQ%1%2").arg(r + 1).arg(c), 330 + c * 170, y, 160,
                                      QString(), 1000000000, 2, false);
        }
        // Placed below the last grid row, which starts at 70 + 5 × 32 = 230.
        b.text(QStringLiteral("LMotiv1"), QStringLiteral("Motivação para integrar o espaço"), 20, 274, 600);
        MMotiv1 = b.memo(QStringLiteral("MMotiv1"), 20, 298, 932, 110, kMotivacaoHint);
        b.label(QStringLiteral("LPT1"), QStringLiteral("Nº de postos de trabalho pretendidos:"), 20, 422,
                290);
        // A whole count from 0 to 1000.
        NBPT1 = b.number(QStringLiteral("NBPT1"), 330, 422, 100,
                         QStringLiteral("Nº de postos de trabalho pretendidos"), 1000, 0);
        heading(b.text(QStringLiteral("LMU1"), QStringLiteral("Modalidade de utilização:"), 20, 462, 400));
        // The radio buttons come before their boxes: a loaded form sets the modality first.
        RBAno1 = b.radio(QStringLiteral("RBAno1"), QStringLiteral("Anual (máximo 2 anos):"), 40, 492, 280);
        RBSEM1 = b.radio(QStringLiteral("RBSEM1"), QStringLiteral("Semestral (máximo 2 semestres):"), 40, 524,
                         280);
        RBMen1 = b.radio(QStringLiteral("RBMen1"), QStringLiteral("Mensal (máximo 6 meses):"), 40, 556, 280);
        // Maximums follow the radio captions (2 years, 2 semesters, 6 months); each box shares its
        // radio's row, and none is required.
        NBMu1 = b.number(QStringLiteral("NBMu1"), 330, 492, 60, QString(), 2, 0, false);
        NBMu2 = b.number(QStringLiteral("NBMu2"), 330, 524, 60, QString(), 2, 0, false);
        NBMu3 = b.number(QStringLiteral("NBMu3"), 330, 556, 60, QString(), 6, 0, false);
        RecordBuilder::fitContents(b.parent());
    }

    // ---- Projeto sem empresa ou associação constituída
    b.setParent(host);
    TIS = pg(TC, "TIS", QStringLiteral("Projeto sem empresa ou associação constituída"));
    TabControl3 = innerTabs(b, TIS, QStringLiteral("TabControl3"));

    TabItem8 = pg(TabControl3, "TabItem8", QStringLiteral("Área do projeto"));
    scrollBox(b, TabItem8, QStringLiteral("ScrollBox8"));
    {
        // Starts at index 0, so this type has 14 boxes, CBAPa0 to CBAPa13, and y is 436; its
        // caption and edit take the suffix 1.
        const int y = areas("CBAPa", 0, CBAPa, CBAPa13, QStringLiteral("1"), LAE1, EAreaEnquadra1);
        b.text(QStringLiteral("LDescProj1"), QStringLiteral("Descrição resumida do projeto:"), 20, y + 44,
               600);
        MDescProj1 = b.memo(QStringLiteral("MDescProj1"), 20, y + 70, 932, 120,
                            QStringLiteral("Descrição resumida do projeto"));
        RecordBuilder::fitContents(b.parent());
    }

    TabItem9 = pg(TabControl3, "TabItem9", QStringLiteral("Caraterização do projeto"));
    scrollBox(b, TabItem9, QStringLiteral("ScrollBox9"));
    {
        const QString ar =
            QStringLiteral("Aspetos que considera relevantes nas vertentes de criatividade e inovação");
        b.text(QStringLiteral("LAspRelev1"), ar + QLatin1Char(':'), 20, 12, 932);
        MAspRelev1 = b.memo(QStringLiteral("MAspRelev1"), 20, 36, 932, 110, ar);
        b.text(QStringLiteral("LMotUtil1"), QStringLiteral("Motivação para integrar o espaço"), 20, 158, 600);
        MMotUtil1 = b.memo(QStringLiteral("MMotUtil1"), 20, 182, 932, 110, kMotivacaoHint);
        heading(b.text(QStringLiteral("LMU2"), QStringLiteral("Modalidade de utilização:"), 20, 306, 400));
        // The boxes come before their radio buttons: a loaded form checks the modality last.
        NBMu03 =
            b.number(QStringLiteral("NBMu03"), 330, 400, 60, QStringLiteral("Mensal (máximo 6 meses)"), 6, 0);
        // Built bottom to top (400, 368, 336) and, unlike NBMu1 to NBMu3, required, with the
        // modality text as hint.
        NBMu02 = b.number(QStringLiteral("NBMu02"), 330, 368, 60,
                          QStringLiteral("Semestral (máximo 2 semestres)"), 2, 0);
        NBMu01 =
            b.number(QStringLiteral("NBMu01"), 330, 336, 60, QStringLiteral("Anual (máximo 2 anos)"), 2, 0);
        // The radios follow the same bottom-to-top order as their boxes.
        RBMen2 = b.radio(QStringLiteral("RBMen2"), QStringLiteral("Mensal (máximo 6 meses):"), 40, 400, 280);
        RBSem2 = b.radio(QStringLiteral("RBSem2"), QStringLiteral("Semestral (máximo 2 semestres):"), 40, 368,
                         280);
        RBAno2 = b.radio(QStringLiteral("RBAno2"), QStringLiteral("Anual (máximo 2 anos):"), 40, 336, 280);
        b.text(QStringLiteral("LEC"),
               QStringLiteral("Tenciona constituir empresa ou associação no Concelho de Vestral?"), 20, 444,
               560);
        CBEC = b.check(QStringLiteral("CBEC"), QStringLiteral("Sim"), 590, 444, 80);
        b.label(QStringLiteral("LP1"), QStringLiteral("Nº de postos de trabalho pretendidos:"), 20, 480, 290);
        // Same settings as NBPT1 on the other project type: a whole count up to 1000.
        NBP1 = b.number(QStringLiteral("NBP1"), 330, 480, 100,
                        QStringLiteral("Nº de postos de trabalho pretendidos"), 1000, 0);
        RecordBuilder::fitContents(b.parent());
    }

    // ---- Utilização pontual
    b.setParent(host);
    TIN = pg(TC, "TIN", QStringLiteral("Projeto candidatos a utilização pontual"));
    // This top-level tab has no inner tabs: its scroll box sits directly on the page.
    scrollBox(b, TIN, QStringLiteral("ScrollBoxN"));
    {
        // Same layout as the other types, with prefix CBAPb and suffix 2; y is 436 again.
        const int y = areas("CBAPb", 0, CBAPb, CBAPb13, QStringLiteral("2"), LAE2, EAreaEnquadra2);
        // The days come before the jobs in the walk, as the error list shows them.
        b.label(QStringLiteral("LDU2"), QStringLiteral("Nº de dias de utilização pretendidos:"), 20, y + 76,
                420);
        // At most 19, matching the under-twenty note; it lies at y + 76 = 512, below the jobs row
        // at y + 44 = 480, yet is created first.
        NBDU2 = b.number(QStringLiteral("NBDU2"), 452, y + 76, 100,
                         QStringLiteral("Nº de dias de utilização pretendidos"), 19, 0);
        b.text(QStringLiteral("LDU2b"), QStringLiteral("(inferior a vinte)"), 560, y + 76, 200);
        b.label(QStringLiteral("LP2"), QStringLiteral("Nº de postos de trabalho pretendidos:"), 20, y + 44,
                420);
        // Unlike the other job counts, this one allows up to 1000000000.
        NBP2 = b.number(QStringLiteral("NBP2"), 452, y + 44, 100,
                        QStringLiteral("Nº de postos de trabalho pretendidos"), 1000000000, 0);
        // The notes follow at y + 120 and y + 146, that is 556 and 582, the second one two lines
        // high.
        LNota2 = b.text(QStringLiteral("LNota2"), kNota, 20, y + 120, 932);
        LNota3 =
            b.text(QStringLiteral("LNota3"),
                   QStringLiteral("Serão atribuídos os postos de trabalho pretendidos de acordo com a "
                                  "disponibilidade dos lugares reservados à utilização pontual do espaço"),
                   20, y + 146, 932, 36);
        RecordBuilder::fitContents(b.parent());
    }

    // ---- Documentos
    b.setParent(host);
    TBDoc = pg(TC, "TBDoc", QStringLiteral("Documentos"));
    // docs is kept because the builder's parent moves into each document panel below and has to be
    // set back.
    QWidget *docs = scrollBox(b, TBDoc, QStringLiteral("ScrollBoxDoc"));
    {
        const QString umFicheiro = QStringLiteral("Selecionar ficheiro");
        const QString removeUm = QStringLiteral("Remover ficheiro");
        // Bloco holds references to the window's member pointers, so assigning through d.panel and
        // the others in the loop sets those members even though each Bloco is const.
        struct Bloco
        {
            QFrame *&panel;
            QLabel *&caption;
            QPushButton *&select;
            QListWidget *&list;
            QPushButton *&remove;
            char letter;
            QString text, hint;
        };
        // Six documents, a to f; the loop number i (1 to 6) names the buttons and lists, while the
        // letter names the panel and caption.
        const Bloco blocos[] = {
            {Pda, LDa, BS1, ListBox1, BR1, 'a',
             QStringLiteral("a) Cartão de cidadão ou bilhete de identidade do representante do projeto;"),
             QStringLiteral("a) Cartão de cidadão ou bilhete de identidade do representante do projeto")},
            {Pdb, LDb, BS2, ListBox2, BR2, 'b',
             QStringLiteral("b) Certidão Permanente do Registo Comercial, no caso de empresa constituída;"),
             QStringLiteral("b) Cartão de identificação de pessoa coletiva")},
            {Pdc, LDc, BS3, ListBox3, BR3, 'c',
             QStringLiteral("c) Estatutos, no caso de Associação constituída;"),
             QStringLiteral("c) Certidão permanente")},
            {Pdd, LDd, BS4, ListBox4, BR4, 'd',
             QStringLiteral(
                 "d) Declaração da situação regularizada relativamente a contribuições para a segurança "
                 "social em Portugal ou no Estado de que sejam nacionais ou no qual se situe o "
                 "estabelecimento principal da empresa ;"),
             QStringLiteral("d) Declaração fiscal de início de atividade")},
            {Pde, LDe, BS5, ListBox5, BR5, 'e',
             QStringLiteral(
                 "e) Declaração da situação regularizada relativamente a dívidas por impostos ao Estado "
                 "Português ou ao Estado de que sejam nacionais ou no qual se situe o estabelecimento "
                 "principal da empresa ;"),
             QStringLiteral("d) Declaração fiscal de início de atividade")},
            {Pdf, LDf, BS6, ListBox6, BR6, 'f', QStringLiteral("f) Curriculum Vitae do(s) candidato(s);"),
             QStringLiteral("h) Curriculum Vitae do(s) candidato(s)")},
        };
        int i = 0;
        for (const Bloco &d : blocos) {
            ++i;
            // Only block f takes several files: its panel is 80 high, its list 68, and its buttons
            // use the plural captions.
            const bool many = d.letter == 'f';
            const int height = many ? 80 : 52;
            // Set on every pass, since the previous pass left the builder inside that block's
            // panel.
            b.setParent(docs);
            d.panel = b.make<QFrame>(QStringLiteral("Pd%1").arg(QLatin1Char(d.letter)));
            // Panels a to e stack 52 px apart from 0, at 0, 52, 104, 156 and 208; panel f goes to
            // kYPainelCVEmpresa.
            d.panel->setGeometry(8, many ? kYPainelCVEmpresa : (i - 1) * 52, 1224, height);
            // The caption, buttons and list of the block are created inside its panel, with
            // coordinates relative to it.
            b.setParent(d.panel);
            const int y = 4;
            // Top-aligned and 44 high, so a long caption wraps into two lines from the panel's
            // top.
            d.caption = b.text(QStringLiteral("LD%1").arg(QLatin1Char(d.letter)), d.text, 8, y, 560, 44);
            d.caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            d.select = b.button(QStringLiteral("BS%1").arg(i),
                                many ? QStringLiteral("Selecionar ficheiro(s)") : umFicheiro, 580, y, 150);
            // The list gets the document's hint but no required tag.
            d.list = b.make<QListWidget>(QStringLiteral("ListBox%1").arg(i));
            d.list->setGeometry(740, y, 340, many ? 68 : 40);
            Componentes::setHint(d.list, d.hint);
            d.remove = b.button(QStringLiteral("BR%1").arg(i),
                                many ? QStringLiteral("Remover ficheiro(s)") : removeUm, 1090, y, 130);
        }
        // Back to the content, so the note and the mirrors lie beside the panels and not inside
        // the last one.
        b.setParent(docs);
        LNota1 = b.text(QStringLiteral("LNota1"), kNota, 16, kYNotaDocumentos, 1200);
        // Mirrors of the document lists for the form-state file; never shown.
        QPlainTextEdit **mirrors[] = {&Memo1Es, &Memo2Es, &Memo3Es, &Memo4Es, &Memo5Es, &Memo6Es};
        // Six hidden mirrors, Memo1Es to Memo6Es, created at the origin, 10 × 10, not required.
        for (int m = 0; m < 6; ++m) {
            *mirrors[m] = b.memo(QStringLiteral("Memo%1Es").arg(m + 1), 0, 0, 10, 10, QString(), false);
            (*mirrors[m])->hide();
        }
        // Only direct children count, so the panels and not the controls inside them set the size:
        // a panel at x 8 and 1224 wide ends at 1231, giving a minimum width of 1247 with the 16 px
        // margin.
        RecordBuilder::fitContents(docs);
    }

    // ---- Declaração de Aceitação (never shown)
    b.setParent(host);
    TabItem5 = pg(TC, "TabItem5", QStringLiteral("Declaração de Aceitação"));
    scrollBox(b, TabItem5, QStringLiteral("ScrollBox5"));
    {
        Memo1 = b.memo(QStringLiteral("Memo1"), 20, 12, 932, 300, QString(), false);
        Memo1->setPlainText(kAceitacao.join(QLatin1Char('\n')));
        // Users cannot edit the declaration text; the orvelaAlwaysReadOnly property is set as
        // well.
        Memo1->setReadOnly(true);
        Memo1->setProperty("orvelaAlwaysReadOnly", true);
        // check() sets neither hint nor tag, so the acceptance box gets both by hand, which marks
        // it as required.
        CBAceitacao =
            b.check(QStringLiteral("CBAceitacao"),
                    QStringLiteral("Declara que aceita e que são verdadeiras as informações prestadas *"), 20,
                    324, 700);
        Componentes::setHint(CBAceitacao, QStringLiteral("Declara que aceita"));
        Componentes::setTag(CBAceitacao, 1);
        RecordBuilder::fitContents(b.parent());
    }
    // The page and every control on it are still built and registered above; only the page is
    // hidden.
    TabItem5->setPageVisible(false);
}
