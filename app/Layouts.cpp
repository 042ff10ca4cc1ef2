// How the form changes shape with the applicant type, the entity kind, the usage modality
// and the other-area boxes.

#include "DataSet.h"
#include "RecordBuilder.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace {
// Gives every widget in the list the same visibility.
void mostra(std::initializer_list<QWidget *> widgets, bool visible)
{
    for (QWidget *w : widgets)
        w->setVisible(visible);
}

// Gives every component the same tag; TipoEntidade uses 1 for required and 0 for not required.
void setTags(std::initializer_list<QObject *> components, int tag)
{
    for (QObject *c : components)
        Componentes::setTag(c, tag);
}
} // namespace

// Index 0, 1 and 2 select the three applicant types. Any other index, such as -1 with no
// selection, leaves the form unchanged.
void TFVestralOrvela::PBTipoChange()
{
    const int tipo = PBTipo->currentIndex();
    if (tipo < 0 || tipo > 2) return;
    const bool e = tipo == 0, s = tipo == 1, n = tipo == 2;

    // Hidden while it changes, so the intermediate state is never shown.
    TC->hide();
    TabItem100->setPageVisible(e);
    for (TabPage *p : {TIE, TabItem300, TabItem2, TabItem301})
        p->setPageVisible(e);
    for (TabPage *p : {TIS, TabItem8, TabItem9})
        p->setPageVisible(s);
    TIN->setPageVisible(n);
    if (e) TabItem300->activate();
    if (s) TabItem8->activate();
    mostra({ESitProf, LSitProf0}, s);
    // The documents tab exists only for types 0 and 1, so the block layout below is skipped for
    // type 2.
    TBDoc->setPageVisible(e || s);

    if (e || s) {
        const std::initializer_list<QWidget *> blocosAE = {
            Pda, Pdb, Pdc, Pdd, Pde, LDa, LDb, LDc,      LDd,      LDe,      BS1,      BS2,     BS3,
            BS4, BS5, BR1, BR2, BR3, BR4, BR5, ListBox1, ListBox2, ListBox3, ListBox4, ListBox5};
        // Blocks A to E belong only to type 0, while block F is shown for both types.
        mostra(blocosAE, e);
        mostra({Pdf, LDf, BS6, BR6, ListBox6}, true);
        if (e) {
            Pdf->move(Pdf->x(), kYPainelCVEmpresa);
            LNota1->move(LNota1->x(), kYNotaDocumentos);
        } else {
            // For type 1, F's label, buttons and list also move to their own row, along with the
            // panel and the note.
            Pdf->move(Pdf->x(), kYPainelCVSem);
            for (QWidget *w : std::initializer_list<QWidget *>{LDf, BS6, BR6, ListBox6})
                w->move(w->x(), kYLinhaCVSem);
            LNota1->move(LNota1->x(), kYNotaDocumentosSem);
        }
    }
    mostra({LNota2, LNota3}, n);

    // Each type change ends with TabItem1 and TabItem6 activated, whatever was active before.
    TabItem1->activate();
    TabItem6->activate();
    TC->show();
}

// The activity-code, share-capital, date and shareholder-structure widgets, shown or hidden
// together.
void TFVestralOrvela::mostraBlocoEmpresa(bool show)
{
    mostra({LCAEPrinc,
            CBCAEPrincipal,
            CBCAEPrincipalDesc,
            LCAESec,
            CBCAESecundario,
            CBCAESecundarioDesc,
            BtAEntidadesCAE,
            BtREntidadesCAE,
            GEntidadesCAE,
            LCapSoc,
            ECapitalSocial,
            Label8,
            EDataConstituicao,
            LDtIniAt,
            EDataInicioAtividade,
            LEstSec,
            GEntidadesEstruturaSociataria,
            BtREntidadesEstruturaSociataria,
            BtGEntidadesEstruturaSociataria,
            BtAEntidadesEstruturaSociataria},
           show);
}

// Acts only for applicant type 0. With neither radio button checked, only the resize at the end
// runs.
void TFVestralOrvela::TipoEntidade()
{
    if (PBTipo->currentIndex() != 0) return;
    // The secondary-code selector stays untagged: secondary codes are optional, and a tag
    // would make validation demand a selection in it.
    const std::initializer_list<QObject *> exigidosEmpresa = {LForJur,
                                                              EFormaJuridica,
                                                              LCAEPrinc,
                                                              CBCAEPrincipal,
                                                              CBCAEPrincipalDesc,
                                                              LCAESec,
                                                              BtAEntidadesCAE,
                                                              BtREntidadesCAE,
                                                              GEntidadesCAE,
                                                              LCapSoc,
                                                              ECapitalSocial,
                                                              Label8,
                                                              EDataConstituicao,
                                                              LDtIniAt,
                                                              EDataInicioAtividade,
                                                              LEstSec,
                                                              GEntidadesEstruturaSociataria,
                                                              BtREntidadesEstruturaSociataria,
                                                              BtGEntidadesEstruturaSociataria,
                                                              BtAEntidadesEstruturaSociataria};

    if (RGEmp->isChecked()) {
        mostra({LDesSoc, EDesignacaoSocial, Label82, ENIPC, Label86, Eprodutos}, true);
        mostraBlocoEmpresa(true);
        LDesSoc->setText(QStringLiteral("Denominação Social *"));
        Label82->move(xLegenda(kFimLegendaNIPCEmpresa), kYLinha1Legenda);
        ENIPC->move(xCampo(kXNIPCEmpresa), kYLinha1Campo);
        ErroENIPC->move(xCampo(kXErroNIPCEmpresa), kYLinha1Campo);
        LForJur->move(xLegenda(kFimLegendaColuna1), kYLinha1Legenda);
        LForJur->show();
        EFormaJuridica->move(xCampo(kXColuna1), kYLinha1Campo);
        EFormaJuridica->show();
        Label86->setText(QStringLiteral("Principais produtos/Serviços"));
        Label86->move(xLegenda(kFimLegendaColuna1), kYProdutosLegendaEmpresa);
        Eprodutos->move(xCampo(kXColuna1), kYProdutosEmpresa);
        // Tag 1 marks the company fields as required, and Pdb is enabled while Pdc is disabled.
        setTags(exigidosEmpresa, 1);
        Pdb->setEnabled(true);
        Pdc->setEnabled(false);
    } else if (RGAssoc->isChecked()) {
        LDesSoc->setText(QStringLiteral("Denominação *"));
        Label82->move(xLegenda(kFimLegendaColuna1), kYLinha1Legenda);
        ENIPC->move(xCampo(kXColuna1), kYLinha1Campo);
        ErroENIPC->move(xCampo(kXErroNIPCAssociacao), kYLinha1Campo);
        Label86->setText(QStringLiteral("Fim/Objetivo *"));
        Label86->move(xLegenda(kFimLegendaColuna1), kYProdutosLegendaAssociacao);
        Eprodutos->move(xCampo(kXColuna1), kYProdutosAssociacao);
        mostra({LForJur, EFormaJuridica}, false);
        // Index -1 leaves the combo box with no selection, so no company choice stays behind in
        // the hidden fields.
        for (QComboBox *c :
             {EFormaJuridica, CBCAEPrincipal, CBCAEPrincipalDesc, CBCAESecundario, CBCAESecundarioDesc})
            c->setCurrentIndex(-1);
        mostra({LDesSoc, EDesignacaoSocial, Label82, ENIPC, Label86, Eprodutos}, true);
        mostraBlocoEmpresa(false);
        ECapitalSocial->clear();
        EDataConstituicao->clearDate();
        EDataInicioAtividade->clearDate();
        setTags(exigidosEmpresa, 0);
        Pdb->setEnabled(false);
        Pdc->setEnabled(true);
        // The capital, dates and both tables are emptied as well, so an association carries no
        // company data.
        DSEntidadesCAE->clearRows();
        DSEntidadesEstruturaSociataria->clearRows();
    }
    // Resizes the container of the moved fields to hold their new places.
    RecordBuilder::fitContents(ENIPC->parentWidget());
}

// A checked button shows its own box. An unchecked one hides it and shows the other two. Both
// other boxes are cleared either way, so checking RBAno1 shows NBMu1 and clears NBMu2 and NBMu3.
void TFVestralOrvela::aplicaModalidade(QRadioButton *button, NumberBox *own, NumberBox *other1,
                                       NumberBox *other2)
{
    const bool checked = button->isChecked();
    own->setVisible(checked);
    other1->setVisible(!checked);
    other2->setVisible(!checked);
    other1->clear();
    other2->clear();
}

// The first modality group drives NBMu1 to NBMu3.
void TFVestralOrvela::RBAno1Change()
{
    aplicaModalidade(RBAno1, NBMu1, NBMu2, NBMu3);
}

void TFVestralOrvela::RBSEM1Change()
{
    aplicaModalidade(RBSEM1, NBMu2, NBMu1, NBMu3);
}

void TFVestralOrvela::RBMen1Change()
{
    aplicaModalidade(RBMen1, NBMu3, NBMu1, NBMu2);
}

// The second modality group drives NBMu01 to NBMu03.
void TFVestralOrvela::RBAno2Change()
{
    aplicaModalidade(RBAno2, NBMu01, NBMu02, NBMu03);
}

void TFVestralOrvela::RBSem2Change()
{
    aplicaModalidade(RBSem2, NBMu02, NBMu01, NBMu03);
}

void TFVestralOrvela::RBMen2Change()
{
    aplicaModalidade(RBMen2, NBMu03, NBMu01, NBMu02);
}

// Each other-area box shows its area field and label only while it is checked.
void TFVestralOrvela::CBAP13Change()
{
    mostra({EAreaEnquadra, LAE}, CBAP13->isChecked());
}

void TFVestralOrvela::CBAPa13Change()
{
    mostra({EAreaEnquadra1, LAE1}, CBAPa13->isChecked());
}

void TFVestralOrvela::CBAPb13Change()
{
    mostra({EAreaEnquadra2, LAE2}, CBAPb13->isChecked());
}
