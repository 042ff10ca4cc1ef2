// Field marks and whole-form validation on the real main window.

#include "Cores.h"
#include "FormularioTeste.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

using namespace FormularioTeste;
using Preparo = std::function<void(TFVestralOrvela &)>;
// Checks field marks and whole-form validation on the real main window, using only a ProgramaTeste
// and scripted dialogs. Tipo and Preparo are registered so that data rows can carry a form type
// and a preparation step. Valida, or a click on Image5, fills three parallel lists: ListBox15 with
// messages, ListBox16 with control kinds, and ListBox17 with each control's index in
// componentes(). entradas reads these back as one string per row. Other tests check the result
// line, the errors panel height, vPermiteSubmissao, the jump from an entry to its control, and
// what the close button and the clearing command do.
Q_DECLARE_METATYPE(FormularioTeste::Tipo)
Q_DECLARE_METATYPE(Preparo)

class TstFormValidacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void marksAtStart();
    void marks_data();
    void marks();

    void freshTypeN();
    void noTypeChosenChecksEveryPage();
    void entries_data();
    void entries();
    void resultLine_data();
    void resultLine();
    void jumpToControl_data();
    void jumpToControl();
    void closeButtonKeepsEntries();
    void newClearsTheResult_data();
    void newClearsTheResult();

private:
    std::unique_ptr<TFVestralOrvela> janela();
    // Each entry as "message | kind | control name".
    QStringList entradas(const TFVestralOrvela &w);
    // Created once in initTestCase and kept for the whole run, before any window is built.
    std::unique_ptr<ProgramaTeste> m_programa;
};

std::unique_ptr<TFVestralOrvela> TstFormValidacao::janela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    paraRelogio(*w);
    return w;
}

QStringList TstFormValidacao::entradas(const TFVestralOrvela &w)
{
    QStringList out;
    const int n = w.ListBox15->count();
    // When the three lists differ in length, a single marker entry is returned, so any comparison
    // fails and names the cause instead of reading past a shorter list.
    if (w.ListBox16->count() != n || w.ListBox17->count() != n) return {QStringLiteral("lists out of step")};
    for (int i = 0; i < n; ++i) {
        // ListBox17's text is parsed as an index into componentes(); a null component shows as ?.
        const QObject *c = w.componentes().at(w.ListBox17->item(i)->text().toInt());
        out << QStringLiteral("%1 | %2 | %3")
                   .arg(w.ListBox15->item(i)->text(), w.ListBox16->item(i)->text(),
                        c ? c->objectName() : QStringLiteral("?"));
    }
    return out;
}

void TstFormValidacao::initTestCase()
{
    m_programa = std::make_unique<ProgramaTeste>();
    Dialogs::setScripted(true);
}

void TstFormValidacao::init()
{
    // clearScript empties the queued answers and the record of shown messages before each test
    // function and data row.
    Dialogs::clearScript();
}

void TstFormValidacao::marksAtStart()
{
    // A fresh window already shows the NIF, e-mail and postal-code marks, while the NIPC mark
    // starts hidden.
    auto w = janela();
    QVERIFY(!w->ErroENIF->isHidden());
    QVERIFY(!w->ErroEEmail->isHidden());
    QVERIFY(!w->ErroECodigoPostal->isHidden());
    QVERIFY(w->ErroENIPC->isHidden());
}

namespace {
// Sends FocusOut straight to the field, so the field reacts as if left without the window being
// shown or focus actually moving.
void sai(QWidget *field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}
} // namespace

void TstFormValidacao::marks_data()
{
    QTest::addColumn<QString>("campo");      // the field left
    QTest::addColumn<QStringList>("textos"); // name=text pairs set before leaving
    QTest::addColumn<bool>("enter");         // Enter instead of leaving
    // marca is the mark label checked, antes is its visibility before the action, and visivel is
    // the expected result. antes is mostly the opposite of visivel, so the change itself is
    // proven.
    QTest::addColumn<QString>("marca");
    QTest::addColumn<bool>("antes");
    QTest::addColumn<bool>("visivel");

    // Turns UTF-8 literals into the name=text list. marks() splits each pair at its first '=', so
    // ENIF= sets an empty text.
    const auto l = [](std::initializer_list<const char *> pairs) {
        QStringList out;
        for (const char *p : pairs)
            out << QString::fromUtf8(p);
        return out;
    };
    QTest::newRow("NIF valid") << "ENIF" << l({"ENIF=123456789"}) << false << "ErroENIF" << true << false;
    QTest::newRow("NIF valid, Enter")
        << "ENIF" << l({"ENIF=123456789"}) << true << "ErroENIF" << true << false;
    QTest::newRow("NIF bad check digit")
        << "ENIF" << l({"ENIF=123456780"}) << false << "ErroENIF" << false << true;
    QTest::newRow("NIF first digit 3")
        << "ENIF" << l({"ENIF=323456789"}) << false << "ErroENIF" << false << true;
    QTest::newRow("NIF 8 digits") << "ENIF" << l({"ENIF=12345678"}) << false << "ErroENIF" << false << true;
    QTest::newRow("NIF empty") << "ENIF" << l({"ENIF="}) << false << "ErroENIF" << false << true;
    QTest::newRow("NIPC valid") << "ENIPC" << l({"ENIPC=500000000"}) << false << "ErroENIPC" << true << false;
    QTest::newRow("NIPC invalid") << "ENIPC" << l({"ENIPC=500000001"}) << false << "ErroENIPC" << false
                                  << true;
    QTest::newRow("e-mail valid") << "EEmail" << l({"EEmail=a@b.c"}) << false << "ErroEEmail" << true
                                  << false;
    QTest::newRow("e-mail valid, Enter")
        << "EEmail" << l({"EEmail=a@b.c"}) << true << "ErroEEmail" << true << false;
    QTest::newRow("e-mail ends in dot")
        << "EEmail" << l({"EEmail=a@b.c."}) << false << "ErroEEmail" << false << true;
    QTest::newRow("e-mail two at signs")
        << "EEmail" << l({"EEmail=a@b@c.d"}) << false << "ErroEEmail" << false << true;
    // Leaving ESitProf re-checks the e-mail mark.
    QTest::newRow("leaving ESitProf checks the e-mail")
        << "ESitProf" << l({"EEmail=a@b.c", "ESitProf=Designer"}) << false << "ErroEEmail" << true << false;
    QTest::newRow("leaving ESitProf, bad e-mail")
        << "ESitProf" << l({"EEmail=a.b@c", "ESitProf=x"}) << false << "ErroEEmail" << false << true;
    // Leaving ECodigoPostal2 leaves the postal mark as it was, so visible stays visible. Leaving
    // the locality field checks all three parts: 4700, 123 and a locality pass, while a two-digit
    // second part or no locality fails.
    QTest::newRow("postal code: leaving a digit field does nothing")
        << "ECodigoPostal2"
        << l({"ECodigoPostal1=4700", "ECodigoPostal2=123", "EDescricaoCodigoPostal=Vestral"}) << false
        << "ErroECodigoPostal" << true << true;
    QTest::newRow("postal code complete")
        << "EDescricaoCodigoPostal"
        << l({"ECodigoPostal1=4700", "ECodigoPostal2=123", "EDescricaoCodigoPostal=Vestral"}) << false
        << "ErroECodigoPostal" << true << false;
    QTest::newRow("postal code second part short")
        << "EDescricaoCodigoPostal"
        << l({"ECodigoPostal1=4700", "ECodigoPostal2=12", "EDescricaoCodigoPostal=Vestral"}) << false
        << "ErroECodigoPostal" << false << true;
    QTest::newRow("postal code without locality")
        << "EDescricaoCodigoPostal" << l({"ECodigoPostal1=4700", "ECodigoPostal2=123"}) << true
        << "ErroECodigoPostal" << false << true;
}

// Leaving a field (or pressing Enter in it) sets its mark from the current texts, whether or
// not the field was edited.
void TstFormValidacao::marks()
{
    QFETCH(QString, campo);
    QFETCH(QStringList, textos);
    QFETCH(bool, enter);
    QFETCH(QString, marca);
    QFETCH(bool, antes);
    QFETCH(bool, visivel);

    auto w = janela();
    // byName looks controls up by object name; a null cast means the row names a wrong control.
    auto *mark = qobject_cast<QLabel *>(w->componentes().byName(marca));
    QVERIFY(mark);
    mark->setVisible(antes);
    for (const QString &pair : textos) {
        const int eq = pair.indexOf(QLatin1Char('='));
        auto *edit = qobject_cast<QLineEdit *>(w->componentes().byName(pair.left(eq)));
        QVERIFY(edit);
        edit->setText(pair.mid(eq + 1));
    }
    auto *field = qobject_cast<QLineEdit *>(w->componentes().byName(campo));
    QVERIFY(field);
    if (enter)
        QTest::keyClick(field, Qt::Key_Return);
    else
        sai(field);
    QCOMPARE(!mark->isHidden(), visivel);
}

// A fresh type-N form: the identification edits (three postal-code entries), the days and the
// jobs, then the project area after every tagged control.
void TstFormValidacao::freshTypeN()
{
    auto w = janela();
    // Index 2 picks type N and nothing else is filled, so every required field of that type
    // reports.
    w->PBTipo->setCurrentIndex(2);
    QTest::mouseClick(w->Image5, Qt::LeftButton);
    // The order follows the form: identification edits first, then the two number boxes, then a
    // single area entry naming CBAPb0.
    const QStringList expected = {
        QStringLiteral("[Denominação do projeto] não pode estar vazio! | TEdit | EDesignacao"),
        QStringLiteral("[Nome] não pode estar vazio! | TEdit | ENome"),
        QStringLiteral("[Morada] não pode estar vazio! | TEdit | EMorada"),
        QStringLiteral("[Código postal] não pode estar vazio! | TEdit | ECodigoPostal1"),
        QStringLiteral("[Código postal] não pode estar vazio! | TEdit | ECodigoPostal2"),
        QStringLiteral("[Código postal] não pode estar vazio! | TEdit | EDescricaoCodigoPostal"),
        QStringLiteral("[Cartão de Cidadão/Bilhete de Identidade] não pode estar vazio! | TEdit | ECC"),
        QStringLiteral("[NIF] não pode estar vazio! | TEdit | ENIF"),
        QStringLiteral("[Contato telefónico] não pode estar vazio! | TEdit | ETelefone"),
        QStringLiteral("[Email] não pode estar vazio! | TEdit | EEmail"),
        QStringLiteral("[Nº de dias de utilização pretendidos] não pode ser zero! | TNumberBox | NBDU2"),
        QStringLiteral("[Nº de postos de trabalho pretendidos] não pode ser zero! | TNumberBox | NBP2"),
        QStringLiteral("Área do projeto! | TCheckBox | CBAPb0"),
    };
    QCOMPARE(entradas(*w), expected);
    // Thirteen entries give the plural line and a 200-high panel, and vPermiteSubmissao becomes E.
    QCOMPARE(w->LResultaValida->text(),
             QStringLiteral("Existem 13 erros (clique em cada linha para corrigir erro):"));
    QCOMPARE(w->vPermiteSubmissao, QStringLiteral("E"));
    QCOMPARE(w->alturaPainelErros(), 200);
}

// Before a type is chosen every page has its own flag set: all three area checks run, last.
void TstFormValidacao::noTypeChosenChecksEveryPage()
{
    auto w = janela();
    // Identification is filled but no type is chosen. The last three entries must be the area
    // checks of the three groups, and MDP, MAspRelev1 and NBDU2 from the other pages must each
    // appear somewhere.
    preencheIdentificacao(*w);
    w->Valida();
    const QStringList got = entradas(*w);
    QVERIFY(got.size() >= 3);
    QCOMPARE(got.mid(got.size() - 3), QStringList({QStringLiteral("Área do projeto! | TCheckBox | CBAP1"),
                                                   QStringLiteral("Área do projeto! | TCheckBox | CBAPa0"),
                                                   QStringLiteral("Área do projeto! | TCheckBox | CBAPb0")}));
    for (const char *name : {"MDP", "MAspRelev1", "NBDU2"}) {
        bool found = false;
        // Matching ' | ' plus the name tests the whole control column, so a longer name ending in
        // the same letters cannot match.
        for (const QString &entry : got)
            found = found || entry.endsWith(QLatin1String(" | ") + QLatin1String(name));
        QVERIFY2(found, name);
    }
}

void TstFormValidacao::entries_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<Preparo>("preparo");
    QTest::addColumn<QStringList>("esperado");

    // nada leaves the filled form as it is, so the four complete rows must give no entry at all.
    const Preparo nada = [](TFVestralOrvela &) {};
    const QString postal = QStringLiteral("O Código postal introduzido não é válido! | TEdit | ");

    QTest::newRow("E company complete") << Tipo::Empresa << nada << QStringList();
    QTest::newRow("E association complete") << Tipo::Associacao << nada << QStringList();
    QTest::newRow("S complete") << Tipo::SemEmpresa << nada << QStringList();
    QTest::newRow("N complete") << Tipo::Pontual << nada << QStringList();

    QTest::newRow("company without shareholders")
        << Tipo::Empresa << Preparo([](TFVestralOrvela &w) { w.DSEntidadesEstruturaSociataria->clearRows(); })
        << QStringList{QStringLiteral("Estrutura societária tem que ter no mínimo um elemento! | TGrid | "
                                      "GEntidadesEstruturaSociataria")};
    // EDataConstituicao carries no caption, so its message shows empty brackets.
    QTest::newRow("company, empty constitution date has no hint")
        << Tipo::Empresa << Preparo([](TFVestralOrvela &w) { w.EDataConstituicao->clearDate(); })
        << QStringList{QStringLiteral("[] não pode estar vazio! | TDateEdit | EDataConstituicao")};
    QTest::newRow("company, no legal form")
        << Tipo::Empresa << Preparo([](TFVestralOrvela &w) { w.EFormaJuridica->setCurrentIndex(-1); })
        << QStringList{QStringLiteral("[Forma Jurídica] não pode estar vazio! | TComboBox | EFormaJuridica")};
    QTest::newRow("company, capital zero")
        << Tipo::Empresa << Preparo([](TFVestralOrvela &w) { w.ECapitalSocial->setNumber(0); })
        << QStringList{QStringLiteral("[Capital Social] não pode ser zero! | TNumberBox | ECapitalSocial")};
    QTest::newRow("NIPC invalid") << Tipo::Empresa << Preparo([](TFVestralOrvela &w) {
        w.ENIPC->setText(QStringLiteral("500000001"));
    }) << QStringList{QStringLiteral("O NIF introduzido não é válido! | TEdit | ENIPC")};
    // The association type skips the company-only checks, yet an NIPC of 1 still fails.
    QTest::newRow("association: no company entries, NIPC still checked")
        << Tipo::Associacao << Preparo([](TFVestralOrvela &w) { w.ENIPC->setText(QStringLiteral("1")); })
        << QStringList{QStringLiteral("O NIF introduzido não é válido! | TEdit | ENIPC")};
    // A three-digit first part and a two-digit second part give one entry per part, both with the
    // same message.
    QTest::newRow("postal code 3 + 2 digits") << Tipo::Pontual << Preparo([](TFVestralOrvela &w) {
        w.ECodigoPostal1->setText(QStringLiteral("470"));
        w.ECodigoPostal2->setText(QStringLiteral("12"));
    }) << QStringList{postal + QStringLiteral("ECodigoPostal1"), postal + QStringLiteral("ECodigoPostal2")};
    QTest::newRow("e-mail invalid") << Tipo::Pontual << Preparo([](TFVestralOrvela &w) {
        w.EEmail->setText(QStringLiteral("a.b@c"));
    }) << QStringList{QStringLiteral("O e-mail introduzido não é válido! | TEdit | EEmail")};
    // The field's red mark and the validation agree on a wrong check digit.
    QTest::newRow("NIF check digit") << Tipo::Pontual << Preparo([](TFVestralOrvela &w) {
        w.ENIF->setText(QStringLiteral("123456780"));
    }) << QStringList{QStringLiteral("O NIF introduzido não é válido! | TEdit | ENIF")};
    QTest::newRow("session NIF differs")
        << Tipo::Pontual << Preparo([](TFVestralOrvela &w) {
               w.cSessaoIniciada = true;
               w.LContribuinte->setText(QStringLiteral("500000000"));
           })
        << QStringList{QStringLiteral(
               "O NIF inserido não é igual ao da identidade que iniciou sessão. | TEdit | ENIF")};
    QTest::newRow("session NIF equal") << Tipo::Pontual << Preparo([](TFVestralOrvela &w) {
        w.cSessaoIniciada = true;
        w.LContribuinte->setText(QStringLiteral("123456789"));
    }) << QStringList();
    // Setting NBMu02 to zero alone gives its entry in the filled S form. The next row shows that
    // an annual count of 2 does not count once semestral is picked after annual.
    QTest::newRow("S semestral at zero")
        << Tipo::SemEmpresa << Preparo([](TFVestralOrvela &w) { w.NBMu02->setNumber(0); })
        << QStringList{
               QStringLiteral("[Semestral (máximo 2 semestres)] não pode ser zero! | TNumberBox | NBMu02")};
    QTest::newRow("S semestral picked after annual")
        << Tipo::SemEmpresa << Preparo([](TFVestralOrvela &w) {
               w.RBAno2->setChecked(true);
               w.NBMu01->setNumber(2);
               w.RBSem2->setChecked(true);
           })
        << QStringList{
               QStringLiteral("[Semestral (máximo 2 semestres)] não pode ser zero! | TNumberBox | NBMu02")};
    // With no modality checked and all three counts hidden, no count is checked, so there is no
    // entry.
    QTest::newRow("S no modality chosen") << Tipo::SemEmpresa << Preparo([](TFVestralOrvela &w) {
        for (QRadioButton *r : {w.RBAno2, w.RBSem2, w.RBMen2})
            Componentes::setChecked(r, false);
        for (NumberBox *n : {w.NBMu01, w.NBMu02, w.NBMu03})
            n->hide();
    }) << QStringList();
    QTest::newRow("S empty memo")
        << Tipo::SemEmpresa << Preparo([](TFVestralOrvela &w) { w.MAspRelev1->clear(); })
        << QStringList{
               QStringLiteral("[Aspetos que considera relevantes nas vertentes de criatividade e inovação] "
                              "não pode estar vazio! | TMemo | MAspRelev1")};
    // Ticking the other-area box makes EAreaEnquadra2 required. Unticking it drops that rule
    // again, and with a name filled in the box alone satisfies the area rule.
    QTest::newRow("other area ticked, name empty")
        << Tipo::Pontual << Preparo([](TFVestralOrvela &w) { w.CBAPb13->setChecked(true); })
        << QStringList{
               QStringLiteral("[Área onde se enquadra] não pode estar vazio! | TEdit | EAreaEnquadra2")};
    QTest::newRow("other area unticked again") << Tipo::Pontual << Preparo([](TFVestralOrvela &w) {
        w.CBAPb13->setChecked(true);
        w.CBAPb13->setChecked(false);
    }) << QStringList();
    QTest::newRow("other area alone counts as an area") << Tipo::Pontual << Preparo([](TFVestralOrvela &w) {
        w.CBAPb.at(5)->setChecked(false);
        w.CBAPb13->setChecked(true);
        w.EAreaEnquadra2->setText(QStringLiteral("Outra"));
    }) << QStringList();
    // Unticking box 5, the one ticked by preenche, leaves the group empty; the entry still names
    // CBAPb0.
    QTest::newRow("N no area") << Tipo::Pontual
                               << Preparo([](TFVestralOrvela &w) { w.CBAPb.at(5)->setChecked(false); })
                               << QStringList{QStringLiteral("Área do projeto! | TCheckBox | CBAPb0")};
    // The area entry comes after the Nome entry although the area was changed first, so entries
    // follow the form's order, not the order of edits.
    QTest::newRow("E no area after another entry")
        << Tipo::Empresa << Preparo([](TFVestralOrvela &w) {
               for (QCheckBox *c : w.CBAP)
                   c->setChecked(false);
               w.ENome->clear();
           })
        << QStringList{QStringLiteral("[Nome] não pode estar vazio! | TEdit | ENome"),
                       QStringLiteral("Área do projeto! | TCheckBox | CBAP1")};
    // Inner pages count on their own flag, whatever their outer tab.
    QTest::newRow("inner page with its outer tab hidden") << Tipo::Empresa << Preparo([](TFVestralOrvela &w) {
        w.TIE->setPageVisible(false);
        w.MDP->clear();
    }) << QStringList{QStringLiteral("[Descrição resumida do projeto] não pode estar vazio! | TMemo | MDP")};
    // The check-box rule ignores the box's own visibility; the list rules name each problem.
    QTest::newRow("acceptance page shown") << Tipo::Pontual << Preparo([](TFVestralOrvela &w) {
        w.TabItem5->setPageVisible(true);
        w.CBAceitacao->hide();
    }) << QStringList{QStringLiteral("[Declara que aceita] tem que validar! | TCheckBox | CBAceitacao")};
    // Tag 1 makes ListBox6 required, so an empty list gives one selection message. With files
    // listed, each missing path gives its own entry, and the existing file (this source, found by
    // QFINDTESTDATA) gives none.
    QTest::newRow("required document list")
        << Tipo::SemEmpresa << Preparo([](TFVestralOrvela &w) {
               Componentes::setTag(w.ListBox6, 1);
               w.ListBox6->clear();
           })
        << QStringList{
               QStringLiteral("Deve seleccionar um ficheiro para submissão no campo [h) Curriculum Vitae "
                              "do(s) candidato(s)] | TListBox | ListBox6")};
    QTest::newRow("required document list, missing files")
        << Tipo::SemEmpresa << Preparo([](TFVestralOrvela &w) {
               Componentes::setTag(w.ListBox6, 1);
               w.ListBox6->clear();
               w.ListBox6->addItems({QStringLiteral("/nao/existe.pdf"),
                                     QFINDTESTDATA("tst_form_validacao.cpp"),
                                     QStringLiteral("/nao/existe2.pdf")});
           })
        << QStringList{QStringLiteral("O ficheiro  [/nao/existe.pdf] não existe! | TListBox | ListBox6"),
                       QStringLiteral("O ficheiro  [/nao/existe2.pdf] não existe! | TListBox | ListBox6")};
}

// A complete form of each type validates clean; one problem gives exactly its entry.
void TstFormValidacao::entries()
{
    QFETCH(Tipo, tipo);
    QFETCH(Preparo, preparo);
    QFETCH(QStringList, esperado);
    auto w = janela();
    // Every row fills the form of its type before the row's preparation step runs.
    preenche(*w, tipo, QStringLiteral("/documentos"));
    preparo(*w);
    w->Valida();
    QCOMPARE(entradas(*w), esperado);
    // A clean run gives S and any entry gives E. Validation shows no dialog; it reports only
    // through the lists.
    QCOMPARE(w->vPermiteSubmissao, esperado.isEmpty() ? QStringLiteral("S") : QStringLiteral("E"));
    QVERIFY(Dialogs::shown().isEmpty());
}

void TstFormValidacao::resultLine_data()
{
    QTest::addColumn<int>("erros");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("cor");
    QTest::addColumn<int>("altura");
    // A clean run gives the 130 height, and one or more errors give 200, with singular or plural
    // wording.
    QTest::newRow("none") << 0 << QStringLiteral("Validação efetuada sem erros!")
                          << Cores::css(Cores::resultadoSemErros()) << 130;
    QTest::newRow("one") << 1 << QStringLiteral("Existe 1 erro (clique na linha para corrigir erro):")
                         << Cores::css(Cores::resultadoComErros()) << 200;
    QTest::newRow("two") << 2 << QStringLiteral("Existem 2 erros (clique em cada linha para corrigir erro):")
                         << Cores::css(Cores::resultadoComErros()) << 200;
}

void TstFormValidacao::resultLine()
{
    QFETCH(int, erros);
    QFETCH(QString, linha);
    QFETCH(QString, cor);
    QFETCH(int, altura);
    auto w = janela();
    // Before any validation the flag is N.
    QCOMPARE(w->vPermiteSubmissao, QStringLiteral("N"));
    preenchePontual(*w);
    if (erros >= 1) w->ENome->clear();
    if (erros >= 2) w->EMorada->clear();
    w->Valida();
    QCOMPARE(w->ListBox15->count(), erros);
    QCOMPARE(w->LResultaValida->text(), linha);
    // The colour is read from the label's WindowText palette entry and compared as the #rrggbb
    // text that QColor::name gives.
    QCOMPARE(w->LResultaValida->palette().color(QPalette::WindowText).name(), cor);
    QCOMPARE(w->alturaPainelErros(), altura);
    QCOMPARE(w->vPermiteSubmissao, erros ? QStringLiteral("E") : QStringLiteral("S"));

    // Editing after a validation does not change its outcome.
    w->ENome->setText(erros ? QStringLiteral("Nome") : QString());
    QCOMPARE(w->vPermiteSubmissao, erros ? QStringLiteral("E") : QStringLiteral("S"));
}

void TstFormValidacao::jumpToControl_data()
{
    QTest::addColumn<QString>("controlo");
    QTest::addColumn<QString>("exterior");
    QTest::addColumn<QString>("interior");
    // exterior is the outer tab expected in TC, and interior is the inner page that holds the
    // control.
    QTest::newRow("EDesignacaoSocial") << "EDesignacaoSocial"
                                       << "TabItem1"
                                       << "TabItem100";
    QTest::newRow("MDP") << "MDP"
                         << "TIE"
                         << "TabItem300";
    QTest::newRow("shareholder grid") << "GEntidadesEstruturaSociataria"
                                      << "TabItem1"
                                      << "TabItem100";
    QTest::newRow("EDataInicioAtividade") << "EDataInicioAtividade"
                                          << "TabItem1"
                                          << "TabItem100";
}

// A click on an entry shows its page, through the outer tab first, and focuses the control.
void TstFormValidacao::jumpToControl()
{
    QFETCH(QString, controlo);
    QFETCH(QString, exterior);
    QFETCH(QString, interior);

    auto w = janela();
    // The window is shown and active so that focus can really move and be compared.
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    preencheEmpresa(*w, QStringLiteral("/documentos"));
    w->EDesignacaoSocial->clear();
    w->MDP->clear();
    w->DSEntidadesEstruturaSociataria->clearRows();
    w->EDataInicioAtividade->clearDate();
    // Both tab levels are moved away from the targets, so the jump has to switch them.
    w->TBDoc->activate();
    w->TabControl1->setCurrentWidget(w->TabItem6);
    w->TabControl2->setCurrentWidget(w->TabItem2);
    QWidget *before = QApplication::focusWidget();
    QTest::mouseClick(w->Image5, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), before); // validation moves nothing by itself

    auto *target = qobject_cast<QWidget *>(w->componentes().byName(controlo));
    QVERIFY(target);
    int row = -1;
    // Finds the row whose component index points at the target; if several do, the last one wins.
    for (int i = 0; i < w->ListBox17->count(); ++i)
        if (w->componentes().at(w->ListBox17->item(i)->text().toInt()) == target) row = i;
    QVERIFY(row >= 0);
    // Runs pending events before item positions are read for the click.
    QTest::qWait(0);
    QListWidgetItem *item = w->ListBox15->item(row);
    // Scrolling first keeps the item's rectangle inside the viewport, where the click lands.
    w->ListBox15->scrollToItem(item);
    QTest::mouseClick(w->ListBox15->viewport(), Qt::LeftButton, {},
                      w->ListBox15->visualItemRect(item).center());

    // The kind and index lists follow the message list's current row.
    QCOMPARE(w->ListBox16->currentRow(), row);
    QCOMPARE(w->ListBox17->currentRow(), row);
    QCOMPARE(w->TC->currentWidget()->objectName(), exterior);
    auto *page = Componentes::pageOf(target);
    QCOMPARE(page->objectName(), interior);
    QCOMPARE(page->tabControl()->currentWidget(), page);
    // Focus may arrive after the click returns, so it is polled.
    QTRY_COMPARE(QApplication::focusWidget(), target);
}

void TstFormValidacao::closeButtonKeepsEntries()
{
    auto w = janela();
    // Type N with nothing filled gives the 13 entries seen in freshTypeN.
    w->PBTipo->setCurrentIndex(2);
    w->Valida();
    QCOMPARE(w->alturaPainelErros(), 200);
    // The close button only shrinks the panel to 17; all 13 entries stay in the lists.
    QTest::mouseClick(w->BFechaPainelLog, Qt::LeftButton);
    QCOMPARE(w->alturaPainelErros(), 17);
    QCOMPARE(w->ListBox15->count(), 13);
    // A new validation starts from empty lists.
    preenchePontual(*w);
    w->Valida();
    // All three lists are emptied by the new validation, not appended to.
    QCOMPARE(w->ListBox15->count(), 0);
    QCOMPARE(w->ListBox16->count(), 0);
    QCOMPARE(w->ListBox17->count(), 0);
}

void TstFormValidacao::newClearsTheResult_data()
{
    QTest::addColumn<int>("erros");
    QTest::newRow("clean") << 0;
    QTest::newRow("with errors") << 2;
}

// An emptied form shows no result of a validation it never had.
void TstFormValidacao::newClearsTheResult()
{
    QFETCH(int, erros);
    auto w = janela();
    preenchePontual(*w);
    if (erros >= 1) w->ENome->clear();
    if (erros >= 2) w->EMorada->clear();
    w->Valida();
    QVERIFY(!w->LResultaValida->text().isEmpty());
    // The queued Yes answers the question asked before the form is cleared.
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    QTest::mouseClick(w->Image3, Qt::LeftButton);
    QVERIFY(w->ENome->text().isEmpty()); // the form was cleared
    // The result line, all three lists and the panel height return to their state before any
    // validation.
    QVERIFY(w->LResultaValida->text().isEmpty());
    for (const QListWidget *l : {w->ListBox15, w->ListBox16, w->ListBox17})
        QCOMPARE(l->count(), 0);
    QCOMPARE(w->alturaPainelErros(), TFVestralOrvela::kAlturaPainelFechado);
}

QTEST_MAIN(TstFormValidacao)
#include "tst_form_validacao.moc"
