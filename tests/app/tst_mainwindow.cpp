// The main window driven headless: start-up, the clear operation, read-only mode, the
// applicant layouts and the grids.

#include "Componentes.h"
#include "Cores.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "LeituraConfiguracao.h"
#include "ProgramaTeste.h"
#include "RotuloElidido.h"
#include "SaveStateHelper.h"
#include "ULogin.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <memory>

namespace {

std::unique_ptr<TFVestralOrvela> novaJanela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    return w;
}

// Fills one control of every kind, so a clear can be checked kind by kind.
void preenche(TFVestralOrvela &w)
{
    w.PBTipo->setCurrentIndex(0);
    w.RGEmp->setChecked(true);
    w.ENome->setText(QStringLiteral("Ana"));
    w.EFj->setText(QStringLiteral("3"));
    w.ECapitalSocial->setNumber(5000);
    w.EDataConstituicao->setDateValue(QDate(2020, 5, 17));
    w.MDP->setPlainText(QStringLiteral("Um projeto"));
    w.Memo6Es->setPlainText(QStringLiteral("/tmp/cv.pdf"));
    w.ListBox1->addItem(QStringLiteral("/tmp/cc.pdf"));
    w.ListBox15->addItem(QStringLiteral("erro"));
    w.EFormaJuridica->setCurrentIndex(2);
    w.CBCAEPrincipal->setCurrentIndex(10);
    w.CBLoc->setChecked(true);
    w.CBAceitacao->setChecked(true);
    w.RBAno1->setChecked(true);
    w.NBMu1->setNumber(2);
    w.CBCAESecundario->setCurrentIndex(4);
    w.BtAEntidadesCAEClick();
    w.DSEntidadesEstruturaSociataria->appendRow(
        {QVariant(), QStringLiteral("Rui"), 40.0, QStringLiteral("Sócio"), QStringLiteral("123456789")});
    w.LInfo->setText(QStringLiteral("info"));
}

// The colour most of the widget is painted in: its background.
QRgb fundo(QWidget *w)
{
    const QImage imagem = w->grab().toImage();
    QHash<QRgb, int> contagem;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            ++contagem[imagem.pixel(x, y) & 0xFFFFFF];
    QRgb maior = 0;
    int vezes = -1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > vezes) {
            maior = it.key();
            vezes = it.value();
        }
    return maior;
}

// The pixels of the outer ring of an image, where a focus frame is drawn (the selection of
// a text the focus brings is no frame).
QList<QRgb> moldura(const QImage &imagem)
{
    constexpr int kLargura = 3;
    QList<QRgb> anel;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (x < kLargura || y < kLargura || x >= imagem.width() - kLargura ||
                y >= imagem.height() - kLargura)
                anel << imagem.pixel(x, y);
    return anel;
}

// Brings the pages that hold `w` to the front, so that it can take the focus.
void mostraPaginaDe(QWidget *w)
{
    for (QWidget *p = w; p && p->parentWidget(); p = p->parentWidget())
        if (auto *pilha = qobject_cast<QStackedWidget *>(p->parentWidget()))
            if (auto *separadores = qobject_cast<QTabWidget *>(pilha->parentWidget()))
                separadores->setCurrentWidget(p);
}

} // namespace

class TstMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No marker file: the environment tests add their own.
        m_programa = std::make_unique<ProgramaTeste>(QString());
        Dialogs::setScripted(true);
    }
    void init() { Dialogs::clearScript(); }
    void cleanup()
    {
        QFile::remove(QDir(m_programa->path()).filePath(QStringLiteral("Demo.cfg")));
        QFile::remove(QDir(m_programa->path()).filePath(QStringLiteral("Local.cfg")));
        QDir(m_programa->path()).rmdir(QStringLiteral("Demo.cfg"));
    }

    void startUpState();
    void environmentTag_data();
    void environmentTag();
    void clearByKind_data();
    void clearByKind();
    void newCommandAsks();
    void readOnlyByKind();
    void readOnlyLooksReadOnly_data();
    void readOnlyLooksReadOnly();
    void longEntityNameIsElided();
    void closingAsksApplicantsOnly_data();
    void closingAsksApplicantsOnly();
    void applicantType_data();
    void applicantType();
    void applicantTypeNoneChangesNothing();
    void entityKindCompanyAssociationCompany();
    void entityKindNeedsTypeE();
    void modalitySequence_data();
    void modalitySequence();
    void otherArea_data();
    void otherArea();
    void activityCodePairsInStep();
    void secondaryCodes();
    void shareholders();
    void gridColumns();
    void everyVisibleTabHasItsPlace_data();
    void everyVisibleTabHasItsPlace();
    void pasteKeepsTheAllowedCharacters_data();
    void pasteKeepsTheAllowedCharacters();
    void typedNumberCountsForTheCommand_data();
    void typedNumberCountsForTheCommand();
    void numberBoxRefusesWhatIsNotANumber_data();
    void numberBoxRefusesWhatIsNotANumber();
    void emptyDateBoxStartsToday();
    void errorPanelReopensWithItsEntries();
    void sessionButtonColoursTheCaption();
    void untouchedProgressBarStandsAtZero();
    void configurationReadAfterTheWindowIsShown();

private:
    std::unique_ptr<ProgramaTeste> m_programa;
};

void TstMainWindow::startUpState()
{
    auto w = novaJanela();
    QVERIFY(w->TC->isHidden());
    QCOMPARE(w->vPermiteSubmissao, QStringLiteral("N"));
    QCOMPARE(w->TipoUser, qint16(0));
    QVERIFY(!w->cSessaoIniciada);
    QVERIFY(w->versao.isEmpty());
    QCOMPARE(w->PBTipo->currentIndex(), -1);
    QCOMPARE(w->TC->currentWidget(), w->TabItem1);
    QCOMPARE(w->alturaPainelErros(), 17);
    QVERIFY(!w->TabItem5->pageVisible());
    QVERIFY(w->PB->isHidden());
    QVERIFY(!w->Label69->isHidden());

    const int ano = QDate::currentDate().year();
    QCOMPARE(w->LNQn->text(), QString::number(ano));
    QCOMPARE(w->LNQn1->text(), QString::number(ano + 1));
    QCOMPARE(w->LNQn2->text(), QString::number(ano + 2));

    // Applicant commands show, back-office ones lie hidden under them.
    QVERIFY(w->Image5a->isHidden());
    QVERIFY(w->Image6a->isHidden());
    QVERIFY(!w->Image5->isHidden());
    QCOMPARE(w->Label5->text(), QStringLiteral("Validar"));
    QCOMPARE(w->Label6->text(), QStringLiteral("Submeter"));

    // Marks: NIF, e-mail and postal code show before anything is typed; NIPC does not.
    QVERIFY(!w->ErroENIF->isHidden());
    QVERIFY(!w->ErroEEmail->isHidden());
    QVERIFY(!w->ErroECodigoPostal->isHidden());
    QVERIFY(w->ErroENIPC->isHidden());

    // The activity codes: every combo holds the whole list, code and name in step.
    QCOMPARE(w->DSCAE->recordCount(), 854);
    for (QComboBox *c :
         {w->CBCAEPrincipal, w->CBCAESecundario, w->CBCAEPrincipalDesc, w->CBCAESecundarioDesc})
        QCOMPARE(c->count(), 854);
    QCOMPARE(w->CBCAEPrincipal->model(), w->CBCAESecundario->model());
    QCOMPARE(w->CBCAEPrincipal->itemText(0), QStringLiteral("01111"));
    QCOMPARE(w->CBCAEPrincipalDesc->itemText(0), QStringLiteral("Cerealicultura (excepto arroz)"));
    const int design = w->CBCAEPrincipal->findText(QStringLiteral("74100"));
    QCOMPARE(w->CBCAEPrincipalDesc->itemText(design), QStringLiteral("Actividades de design"));
    QCOMPARE(w->CBCAEPrincipal->itemText(853), QStringLiteral("99000"));

    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
    QCOMPARE(w->DSEntidadesEstruturaSociataria->recordCount(), 0);
    QCOMPARE(w->CDSVazio->recordCount(), 1);
    QCOMPARE(w->Memo1->document()->blockCount(), 15);

    // The first component is a visual one, and every visual one has a unique name.
    QSet<QString> nomes;
    const auto &items = w->componentes().items();
    QVERIFY(Componentes::isVisual(Componentes::kind(items.first())));
    for (QObject *o : items) {
        QVERIFY2(!o->objectName().isEmpty(), o->metaObject()->className());
        QVERIFY2(!nomes.contains(o->objectName()), qPrintable(o->objectName()));
        nomes.insert(o->objectName());
    }

    w->Timer1Timer();
    QCOMPARE(w->versao, QStringLiteral("2.0.0.2"));
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\(V2\.0\.0\.2\) - \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"))
                .match(w->LVersao->text())
                .hasMatch());
}

void TstMainWindow::environmentTag_data()
{
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QString>("tag");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("local") << QStringList{QStringLiteral("Local.cfg")} << QStringLiteral("BD Local");
    QTest::newRow("demo") << QStringList{QStringLiteral("Demo.cfg")} << QStringLiteral("Demo");
    QTest::newRow("both") << QStringList{QStringLiteral("Local.cfg"), QStringLiteral("Demo.cfg")}
                          << QStringLiteral("Demo");
    // A folder is no marker file: the tag and the service agree on it.
    QTest::newRow("folder named Demo.cfg") << QStringList{QStringLiteral("Demo.cfg/")} << QString();
    QTest::newRow("folder named Demo.cfg, local file")
        << QStringList{QStringLiteral("Demo.cfg/"), QStringLiteral("Local.cfg")}
        << QStringLiteral("BD Local");
}

void TstMainWindow::environmentTag()
{
    QFETCH(QStringList, markers);
    QFETCH(QString, tag);
    const QDir pasta(m_programa->path());
    for (const QString &m : markers) {
        if (m.endsWith(QLatin1Char('/'))) {
            QVERIFY(pasta.mkpath(m));
            continue;
        }
        QFile f(pasta.filePath(m));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto w = novaJanela();
    QCOMPARE(w->StyleTextObject1->text(), tag);
    const Endpoint esperado = tag == QLatin1String("Demo")       ? Endpoint::Demo
                              : tag == QLatin1String("BD Local") ? Endpoint::Local
                                                                 : Endpoint::Production;
    QCOMPARE(chosenEndpoint(), esperado);
}

void TstMainWindow::clearByKind_data()
{
    QTest::addColumn<bool>("sessao");
    QTest::addColumn<int>("tipoUser");
    QTest::newRow("applicant, no session") << false << 0;
    QTest::newRow("applicant, session") << true << 1;
    QTest::newRow("back office, session") << true << 2;
}

void TstMainWindow::clearByKind()
{
    QFETCH(bool, sessao);
    QFETCH(int, tipoUser);
    auto w = novaJanela();
    preenche(*w);
    w->cSessaoIniciada = sessao;
    w->TipoUser = qint16(tipoUser);
    if (tipoUser > 1) w->SoLeitura(true);

    w->LimpaTudo();

    QVERIFY(w->ENome->text().isEmpty());
    QVERIFY(w->EFj->text().isEmpty());
    QCOMPARE(w->ECapitalSocial->value(), 0.0);
    QVERIFY(w->EDataConstituicao->isEmpty());
    QVERIFY(w->EDataConstituicao->dateText().isEmpty());
    QVERIFY(w->MDP->toPlainText().isEmpty());
    QVERIFY(w->Memo6Es->toPlainText().isEmpty());
    QVERIFY(w->Memo1->toPlainText().startsWith(QStringLiteral("Para os devidos efeitos")));
    QCOMPARE(w->ListBox1->count(), 0);
    QCOMPARE(w->ListBox15->count(), 0);
    QCOMPARE(w->EFormaJuridica->currentIndex(), -1);
    QCOMPARE(w->CBCAEPrincipal->currentIndex(), -1);
    QCOMPARE(w->CBCAEPrincipalDesc->currentIndex(), -1);
    QVERIFY(!w->CBLoc->isChecked());
    QVERIFY(!w->CBAceitacao->isChecked());
    QVERIFY(!w->RBAno1->isChecked());
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
    QCOMPARE(w->DSEntidadesEstruturaSociataria->recordCount(), 0);
    QVERIFY(w->LInfo->text().isEmpty());
    QVERIFY(w->PB->isHidden());
    QVERIFY(w->TBDoc->pageVisible());
    QCOMPARE(w->LNota1->y(), 345);
    QVERIFY(w->LNota2->isHidden() && w->LNota3->isHidden());
    for (NumberBox *n : {w->NBMu1, w->NBMu2, w->NBMu3, w->NBMu01, w->NBMu02, w->NBMu03})
        QVERIFY(n->isHidden());
    QVERIFY(w->ErroENIPC->isHidden());
    // The selector and the tabs stay as they were.
    QCOMPARE(w->PBTipo->currentIndex(), 0);
    QVERIFY(w->TabItem100->pageVisible());

    if (sessao) {
        // The entity kind of the session's entity stays, with its layout.
        QVERIFY(w->RGEmp->isChecked());
        QVERIFY(!w->EFormaJuridica->isHidden());
        QVERIFY(!w->GEntidadesEstruturaSociataria->isHidden());
        QVERIFY(w->Pdb->isEnabled() && !w->Pdc->isEnabled());
    } else {
        QVERIFY(!w->Pdb->isEnabled() && !w->Pdc->isEnabled());
        QVERIFY(!w->RGEmp->isChecked() && !w->RGAssoc->isChecked());
        QVERIFY(w->EFormaJuridica->isHidden());
        QVERIFY(w->EDesignacaoSocial->isHidden());
        QVERIFY(w->GEntidadesEstruturaSociataria->isHidden());
    }

    const bool backOffice = tipoUser > 1;
    QCOMPARE(w->Label69->isHidden(), backOffice);
    QCOMPARE(w->ENome->isReadOnly(), backOffice);
    QCOMPARE(w->EFormaJuridica->isEnabled(), !backOffice);
    QVERIFY(w->CBLoc->isEnabled());
    QVERIFY(w->BInicioSessao->isEnabled());
}

void TstMainWindow::newCommandAsks()
{
    auto w = novaJanela();
    w->ENome->setText(QStringLiteral("Ana"));
    w->Novo(); // no answer queued: the default button, No
    QCOMPARE(w->ENome->text(), QStringLiteral("Ana"));
    QCOMPARE(Dialogs::shownTexts(),
             QStringList{QStringLiteral("Vai limpar todos os dados recolhidos, tem a certeza?")});
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    w->Novo();
    QVERIFY(w->ENome->text().isEmpty());

    // A cancelled log-in disables the type selector; without a session, New gives it back.
    Dialogs::setNextDialogAction([&](QDialog *) { w->FLogin->BLoginCancela->click(); });
    w->BInicioSessaoClick();
    QVERIFY(!w->PBTipo->isEnabled());
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    w->Novo();
    QVERIFY(w->PBTipo->isEnabled());
    // With a session open the selector stays as the log-in left it.
    w->cSessaoIniciada = true;
    w->PBTipo->setEnabled(false);
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    w->Novo();
    QVERIFY(!w->PBTipo->isEnabled());
}

void TstMainWindow::readOnlyByKind()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    w->SoLeitura(true);
    QVERIFY(w->ENome->isReadOnly());
    QVERIFY(w->ECapitalSocial->isReadOnly());
    QVERIFY(w->EDataConstituicao->isReadOnly());
    QVERIFY(w->MDP->isReadOnly());
    QCOMPARE(w->GEntidadesEstruturaSociataria->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!w->RGEmp->isEnabled());
    QVERIFY(!w->ListBox6->isEnabled());
    QVERIFY(!w->EFormaJuridica->isEnabled());
    QVERIFY(!w->BS1->isEnabled());
    QVERIFY(!w->BtAEntidadesEstruturaSociataria->isEnabled());
    // Stay usable: check boxes, the session button, the panel's close button, the toolbar.
    QVERIFY(w->CBLoc->isEnabled());
    QVERIFY(w->BInicioSessao->isEnabled());
    QVERIFY(w->BFechaPainelLog->isEnabled());
    QVERIFY(w->Image2->isEnabled());

    w->SoLeitura(false);
    QVERIFY(!w->ENome->isReadOnly());
    QVERIFY(!w->MDP->isReadOnly());
    QVERIFY(w->Memo1->isReadOnly()); // the acceptance text is never editable
    QVERIFY(w->RGEmp->isEnabled());
    QVERIFY(w->BS1->isEnabled());
    QVERIFY(w->GEntidadesEstruturaSociataria->editTriggers() != QAbstractItemView::NoEditTriggers);
}

void TstMainWindow::readOnlyLooksReadOnly_data()
{
    QTest::addColumn<QString>("campo");
    QTest::newRow("edit") << "ENome";
    QTest::newRow("number box") << "ECapitalSocial";
    QTest::newRow("date box") << "EDataConstituicao";
    QTest::newRow("memo") << "MDP";
}

// A back-office form must not look as if it could be typed in: no white field, no focus
// frame; an applicant's form keeps the look of an edit.
void TstMainWindow::readOnlyLooksReadOnly()
{
    QFETCH(QString, campo);
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    w->resize(1280, 900);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *c = w->findChild<QWidget *>(campo);
    QVERIFY(c);
    mostraPaginaDe(c);
    QTRY_VERIFY(c->isVisible());
    const QRgb branco = c->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
    const QRgb janela = c->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    QVERIFY(branco != janela);
    QCOMPARE(fundo(c), branco);

    w->SoLeitura(true);
    QCOMPARE(fundo(c), janela);
    auto focado = [c] {
        return c == QApplication::focusWidget() || c->isAncestorOf(QApplication::focusWidget());
    };
    c->clearFocus();
    QTRY_VERIFY(!focado());
    const QImage semFoco = c->grab().toImage();
    c->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focado());
    QCOMPARE(moldura(c->grab().toImage()), moldura(semFoco));

    w->SoLeitura(false);
    QCOMPARE(fundo(c), branco);
}

// A long name stays on its line, ends in "…" where the space ends, and is whole in the
// tooltip and in the label's text.
void TstMainWindow::longEntityNameIsElided()
{
    auto w = novaJanela();
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *rotulo = qobject_cast<RotuloElidido *>(w->LEntidade);
    QVERIFY(rotulo);
    const int larguraMinima = w->minimumSizeHint().width();
    QString nome;
    for (int i = 0; i < 12; ++i)
        nome += QStringLiteral("Associação Cultural e Recreativa dos Amigos da Música de Vestral ");
    nome = nome.trimmed();
    w->LEntidade->setText(nome);
    w->LEntidade->repaint();
    QApplication::processEvents();
    QCOMPARE(w->LEntidade->text(), nome);
    QCOMPARE(w->LEntidade->toolTip(), nome);
    const QString mostrado = rotulo->textoMostrado();
    QVERIFY2(mostrado.endsWith(QChar(0x2026)) && mostrado.size() < nome.size(), qPrintable(mostrado));
    QVERIFY(w->LEntidade->fontMetrics().horizontalAdvance(mostrado) <= w->LEntidade->contentsRect().width());
    // One line, and the window is not made wider by it.
    QVERIFY(w->LEntidade->height() < 2 * w->LEntidade->fontMetrics().height());
    QCOMPARE(w->minimumSizeHint().width(), larguraMinima);
    QCOMPARE(w->width(), 1280);

    // A short name shows whole.
    w->LEntidade->setText(QStringLiteral("Oficina"));
    QCOMPARE(rotulo->textoMostrado(), QStringLiteral("Oficina"));
}

void TstMainWindow::closingAsksApplicantsOnly_data()
{
    QTest::addColumn<int>("tipoUser");
    QTest::addColumn<bool>("asks");
    QTest::newRow("applicant") << 0 << true;
    QTest::newRow("applicant with session") << 1 << true;
    QTest::newRow("back office") << 2 << false;
    QTest::newRow("administrator") << 3 << false;
}

void TstMainWindow::closingAsksApplicantsOnly()
{
    QFETCH(int, tipoUser);
    QFETCH(bool, asks);
    auto w = novaJanela();
    w->show();
    QVERIFY(w->Abriu);
    w->TipoUser = qint16(tipoUser);
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    QVERIFY(w->close());
    QCOMPARE(Dialogs::shown().size(), asks ? 1 : 0);
    if (asks)
        QVERIFY(Dialogs::shownTexts().first().startsWith(
            QStringLiteral("Antes de sair deve gravar a informação.\r\n")));
}

void TstMainWindow::applicantType_data()
{
    QTest::addColumn<int>("tipo");
    QTest::newRow("E") << 0;
    QTest::newRow("S") << 1;
    QTest::newRow("N") << 2;
}

void TstMainWindow::applicantType()
{
    QFETCH(int, tipo);
    const bool e = tipo == 0, s = tipo == 1, n = tipo == 2;
    auto w = novaJanela();
    w->TIE->activate();
    w->TabItem100->activate();
    w->PBTipo->setCurrentIndex(tipo);

    QVERIFY(!w->TC->isHidden());
    QCOMPARE(w->TC->currentWidget(), w->TabItem1);
    QCOMPARE(w->TabControl1->currentWidget(), w->TabItem6);
    QVERIFY(w->TabItem1->pageVisible() && w->TabItem6->pageVisible());
    QVERIFY(!w->TabItem5->pageVisible());
    QCOMPARE(w->TabItem100->pageVisible(), e);
    for (TabPage *p : {w->TIE, w->TabItem300, w->TabItem2, w->TabItem301})
        QCOMPARE(p->pageVisible(), e);
    for (TabPage *p : {w->TIS, w->TabItem8, w->TabItem9})
        QCOMPARE(p->pageVisible(), s);
    QCOMPARE(w->TIN->pageVisible(), n);
    QCOMPARE(w->TBDoc->pageVisible(), e || s);
    QCOMPARE(w->TC->isTabVisible(w->TC->indexOf(w->TBDoc)), e || s);
    QCOMPARE(!w->ESitProf->isHidden(), s);
    QCOMPARE(!w->LSitProf0->isHidden(), s);
    QCOMPARE(!w->LNota2->isHidden(), n);
    QCOMPARE(!w->LNota3->isHidden(), n);
    if (e) {
        QCOMPARE(w->TabControl2->currentWidget(), w->TabItem300);
        QVERIFY(!w->Pda->isHidden() && !w->ListBox5->isHidden());
        QCOMPARE(w->Pdf->y(), 260);
        QCOMPARE(w->LNota1->y(), 345);
        // Before an entity kind: only the two radio buttons.
        QVERIFY(!w->RGEmp->isHidden() && !w->RGAssoc->isHidden());
        QVERIFY(w->EDesignacaoSocial->isHidden() && w->ENIPC->isHidden());
    }
    if (s) {
        QCOMPARE(w->TabControl3->currentWidget(), w->TabItem8);
        QVERIFY(w->Pda->isHidden() && w->BS5->isHidden());
        QVERIFY(!w->Pdf->isHidden());
        QCOMPARE(w->Pdf->y(), 0);
        for (QWidget *x : std::initializer_list<QWidget *>{w->LDf, w->BS6, w->BR6, w->ListBox6})
            QCOMPARE(x->y(), 12);
        QCOMPARE(w->LNota1->y(), 87);
    }
}

void TstMainWindow::applicantTypeNoneChangesNothing()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(1);
    w->ENome->setText(QStringLiteral("Ana"));
    w->PBTipo->setCurrentIndex(-1);
    QVERIFY(!w->TC->isHidden());
    QVERIFY(w->TIS->pageVisible());
    QVERIFY(!w->TIE->pageVisible());
    // Changing the type clears nothing.
    w->PBTipo->setCurrentIndex(2);
    QCOMPARE(w->ENome->text(), QStringLiteral("Ana"));
}

void TstMainWindow::entityKindCompanyAssociationCompany()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(0);
    const QList<QWidget *> required = {
        w->EFormaJuridica,    w->CBCAEPrincipal,       w->CBCAEPrincipalDesc,           w->ECapitalSocial,
        w->EDataConstituicao, w->EDataInicioAtividade, w->GEntidadesEstruturaSociataria};

    w->RGEmp->setChecked(true);
    QCOMPARE(w->LDesSoc->text(), QStringLiteral("Denominação Social *"));
    QCOMPARE(w->Label86->text(), QStringLiteral("Principais produtos/Serviços"));
    for (QWidget *c : required) {
        QVERIFY2(!c->isHidden(), qPrintable(c->objectName()));
        QCOMPARE(Componentes::tag(c), 1);
    }
    QCOMPARE(Componentes::tag(w->CBCAESecundario), 0); // secondary codes are optional
    QVERIFY(w->Pdb->isEnabled() && !w->Pdc->isEnabled());
    QCOMPARE(w->ENIPC->y(), w->EFormaJuridica->y());
    QVERIFY(w->ENIPC->x() > w->EFormaJuridica->x() + w->EFormaJuridica->width());
    const QPoint lugarCodigos = w->CBCAEPrincipal->pos();

    w->EFormaJuridica->setCurrentIndex(1);
    w->CBCAEPrincipal->setCurrentIndex(3);
    w->ECapitalSocial->setNumber(100);
    w->EDataInicioAtividade->setDateValue(QDate(2021, 1, 1));
    w->CBCAESecundario->setCurrentIndex(7);
    w->BtAEntidadesCAEClick();
    w->DSEntidadesEstruturaSociataria->appendRow(
        {QVariant(), QStringLiteral("Rui"), 50.0, QString(), QString()});

    w->RGAssoc->setChecked(true);
    QCOMPARE(w->LDesSoc->text(), QStringLiteral("Denominação *"));
    QCOMPARE(w->Label86->text(), QStringLiteral("Fim/Objetivo *"));
    // The purpose stands where the activity codes stood; the NIPC takes the legal form's place.
    QCOMPARE(w->Eprodutos->pos(), lugarCodigos);
    QCOMPARE(w->ENIPC->x(), w->EFormaJuridica->x());
    QVERIFY(w->ErroENIPC->x() > w->ENIPC->x() + w->ENIPC->width() - 1);
    QVERIFY(w->EFormaJuridica->isHidden() && w->LForJur->isHidden());
    for (QWidget *c : required) {
        QVERIFY2(c->isHidden(), qPrintable(c->objectName()));
        QCOMPARE(Componentes::tag(c), 0);
    }
    QCOMPARE(w->EFormaJuridica->currentIndex(), -1);
    QCOMPARE(w->CBCAEPrincipal->currentIndex(), -1);
    QCOMPARE(w->CBCAESecundario->currentIndex(), -1);
    QCOMPARE(w->ECapitalSocial->value(), 0.0);
    QVERIFY(w->EDataInicioAtividade->isEmpty());
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
    QCOMPARE(w->DSEntidadesEstruturaSociataria->recordCount(), 0);
    QVERIFY(!w->Pdb->isEnabled() && w->Pdc->isEnabled());
    QVERIFY(!w->EDesignacaoSocial->isHidden() && !w->Eprodutos->isHidden());

    w->RGEmp->setChecked(true);
    QCOMPARE(Componentes::tag(w->EFormaJuridica), 1);
    QVERIFY(!w->EFormaJuridica->isHidden());
    QCOMPARE(w->EFormaJuridica->currentIndex(), -1);
    QCOMPARE(w->CBCAEPrincipal->currentIndex(), -1);
    QCOMPARE(w->Eprodutos->y(), 281);
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
}

void TstMainWindow::entityKindNeedsTypeE()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(1);
    w->RGEmp->setChecked(true);
    QVERIFY(w->EFormaJuridica->isHidden());
    w->PBTipo->setCurrentIndex(0);
    w->TipoEntidade(); // as a click on the entity tab does
    QVERIFY(!w->EFormaJuridica->isHidden());
}

void TstMainWindow::modalitySequence_data()
{
    QTest::addColumn<int>("grupo");
    QTest::newRow("type E") << 1;
    QTest::newRow("type S") << 2;
}

void TstMainWindow::modalitySequence()
{
    QFETCH(int, grupo);
    auto w = novaJanela();
    const bool e = grupo == 1;
    QRadioButton *ano = e ? w->RBAno1 : w->RBAno2, *sem = e ? w->RBSEM1 : w->RBSem2;
    NumberBox *anos = e ? w->NBMu1 : w->NBMu01, *semestres = e ? w->NBMu2 : w->NBMu02,
              *meses = e ? w->NBMu3 : w->NBMu03;

    ano->setChecked(true);
    QVERIFY(!anos->isHidden() && semestres->isHidden() && meses->isHidden());
    anos->setNumber(2);
    sem->setChecked(true);
    QVERIFY(anos->isHidden() && !semestres->isHidden() && meses->isHidden());
    QCOMPARE(anos->value(), 0.0);
    QCOMPARE(semestres->value(), 0.0);
    QCOMPARE(meses->value(), 0.0);
    QCOMPARE(Componentes::tag(semestres), e ? 0 : 1);
}

void TstMainWindow::otherArea_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("caption");
    QTest::newRow("E") << "CBAP13"
                       << "EAreaEnquadra"
                       << "LAE";
    QTest::newRow("S") << "CBAPa13"
                       << "EAreaEnquadra1"
                       << "LAE1";
    QTest::newRow("N") << "CBAPb13"
                       << "EAreaEnquadra2"
                       << "LAE2";
}

void TstMainWindow::otherArea()
{
    QFETCH(QString, box);
    QFETCH(QString, edit);
    QFETCH(QString, caption);
    auto w = novaJanela();
    auto *c = w->findChild<QCheckBox *>(box);
    auto *e = w->findChild<QLineEdit *>(edit);
    auto *l = w->findChild<QLabel *>(caption);
    QVERIFY(c && e && l);
    QVERIFY(e->isHidden() && l->isHidden());
    QCOMPARE(Componentes::tag(e), 1);
    c->setChecked(true);
    QVERIFY(!e->isHidden() && !l->isHidden());
    e->setText(QStringLiteral("Cerâmica"));
    c->setChecked(false);
    QVERIFY(e->isHidden() && l->isHidden());
    QCOMPARE(e->text(), QStringLiteral("Cerâmica"));
}

void TstMainWindow::activityCodePairsInStep()
{
    auto w = novaJanela();
    const QList<QPair<QComboBox *, QComboBox *>> pares = {{w->CBCAEPrincipal, w->CBCAEPrincipalDesc},
                                                          {w->CBCAESecundario, w->CBCAESecundarioDesc}};
    for (const auto &[codigo, nome] : pares) {
        codigo->setCurrentIndex(0);
        QCOMPARE(nome->currentIndex(), 0);
        nome->setCurrentIndex(853);
        QCOMPARE(codigo->currentText(), QStringLiteral("99000"));
        codigo->setCurrentIndex(-1);
        QCOMPARE(nome->currentIndex(), -1);
    }
}

void TstMainWindow::secondaryCodes()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->TabItem100->activate();

    w->EDesignacaoSocial->setFocus();
    w->BtAEntidadesCAEClick(); // nothing selected: focus only
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
    QTRY_COMPARE(QApplication::focusWidget(), w->CBCAESecundario);

    w->CBCAESecundario->setCurrentIndex(0); // 01111, the first of the list
    w->BtAEntidadesCAEClick();
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 1);
    QCOMPARE(w->DSEntidadesCAE->state(), DataSet::State::Browse);
    QCOMPARE(w->DSEntidadesCAE->value(0, QStringLiteral("CAE")).toString(), QStringLiteral("01111"));
    QCOMPARE(w->DSEntidadesCAE->value(0, QStringLiteral("Descricao")).toString(),
             QStringLiteral("Cerealicultura (excepto arroz)"));
    QVERIFY(w->DSEntidadesCAE->value(0, QStringLiteral("Id")).isNull());

    w->EDesignacaoSocial->setFocus();
    w->BtAEntidadesCAEClick(); // duplicate: refused silently
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 1);
    QTRY_COMPARE(QApplication::focusWidget(), w->CBCAESecundario);
    QVERIFY(Dialogs::shown().isEmpty());

    w->CBCAESecundarioDesc->setCurrentIndex(w->CBCAESecundario->findText(QStringLiteral("90030")));
    w->BtAEntidadesCAEClick();
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 2);

    w->BtREntidadesCAEClick();
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 1);
    w->BtREntidadesCAEClick();
    w->BtREntidadesCAEClick(); // empty: nothing happens
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
}

void TstMainWindow::shareholders()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    DataSet *ds = w->DSEntidadesEstruturaSociataria;

    w->BtGEntidadesEstruturaSociatariaClick(); // browsing: nothing happens
    w->BtAEntidadesEstruturaSociatariaClick();
    w->BtAEntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(ds->state(), DataSet::State::Insert);

    // Typed in the grid.
    QAbstractItemModel *m = w->GEntidadesEstruturaSociataria->model();
    QVERIFY(m->setData(m->index(0, 0), QStringLiteral("Rui Costa")));
    QVERIFY(m->setData(m->index(0, 1), 150.0));
    QVERIFY(m->setData(m->index(0, 3), QStringLiteral("123456789")));

    w->BtGEntidadesEstruturaSociatariaClick();
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Shown::Error);
    QCOMPARE(ds->state(), DataSet::State::Insert);

    QVERIFY(m->setData(m->index(0, 1), 100.0));
    w->BtGEntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->state(), DataSet::State::Browse);
    QCOMPARE(ds->value(0, QStringLiteral("Participacao")).toDouble(), 100.0);
    QCOMPARE(ds->value(0, QStringLiteral("Nome")).toString(), QStringLiteral("Rui Costa"));
    QVERIFY(ds->value(0, QStringLiteral("Numero")).isNull());

    w->BtAEntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->recordCount(), 2);
    QCOMPARE(ds->currentRow(), 1); // appended at the end
    w->BtREntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->recordCount(), 1);
    w->BtREntidadesEstruturaSociatariaClick();
    w->BtREntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->recordCount(), 0);
}

void TstMainWindow::gridColumns()
{
    auto w = novaJanela();
    struct Coluna
    {
        QTableView *grid;
        QStringList headers;
        QList<int> widths; // -1: not fixed
    };
    const QList<Coluna> grelhas = {
        {w->GEntidadesCAE, {QStringLiteral("CAE"), QStringLiteral("Descrição")}, {-1, 468}},
        {w->GEntidadesEstruturaSociataria,
         {QStringLiteral("Nome"), QStringLiteral("Participação (%)"), QStringLiteral("Função na empresa"),
          QStringLiteral("NIF")},
         {400, 100, 200, 100}},
    };
    for (const Coluna &g : grelhas) {
        QAbstractItemModel *m = g.grid->model();
        QCOMPARE(m->columnCount(), g.headers.size());
        for (int c = 0; c < g.headers.size(); ++c) {
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), g.headers.at(c));
            if (g.widths.at(c) > 0) QCOMPARE(g.grid->columnWidth(c), g.widths.at(c));
        }
    }
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"

void TstMainWindow::everyVisibleTabHasItsPlace_data()
{
    QTest::addColumn<QList<int>>("tipos");
    QTest::newRow("S then E") << QList<int>{1, 0};
    QTest::newRow("N then S") << QList<int>{2, 1};
    QTest::newRow("E then N then E") << QList<int>{0, 2, 0};
    QTest::newRow("S, N, E, S") << QList<int>{1, 2, 0, 1};
    QTest::newRow("E, S, E") << QList<int>{0, 1, 0};
}

void TstMainWindow::everyVisibleTabHasItsPlace()
{
    QFETCH(QList<int>, tipos);
    auto w = novaJanela();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    for (int tipo : tipos) {
        w->PBTipo->setCurrentIndex(tipo);
        if (tipo == 0) w->RGEmp->setChecked(true);
        QApplication::processEvents();
    }
    for (QTabWidget *tabs : {w->TC, w->TabControl1, w->TabControl2, w->TabControl3}) {
        if (!tabs->isVisible()) continue;
        QTabBar *bar = tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            const QRect r = bar->tabRect(i);
            const QString where = tabs->objectName() + QLatin1Char('/') + tabs->tabText(i);
            QVERIFY2(!r.isEmpty(), qPrintable(where));
            QVERIFY2(bar->rect().contains(r.center()), qPrintable(where));
            QVERIFY2(bar->tabAt(r.center()) == i, qPrintable(where));
        }
    }
}

void TstMainWindow::pasteKeepsTheAllowedCharacters_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("antes"); // selected whole when it ends in "|"
    QTest::addColumn<QString>("colado");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<int>("ficaria"); // the refused length, 0 when the paste is taken
    QTest::newRow("NIF with blanks") << "ENIF"
                                     << ""
                                     << "123 456 789"
                                     << "123456789" << 0;
    QTest::newRow("postal code") << "ECodigoPostal1"
                                 << ""
                                 << "4 000"
                                 << "4000" << 0;
    QTest::newRow("nothing allowed") << "ENIF"
                                     << ""
                                     << "abc"
                                     << "" << 0;
    QTest::newRow("over a selected whole value") << "ENIF"
                                                 << "111111111|"
                                                 << "123 456 789"
                                                 << "123456789" << 0;
    // Too long once filtered: refused whole, never cut to the field's length.
    QTest::newRow("international telephone into the NIF") << "ENIF"
                                                          << ""
                                                          << "+351 912 345 678"
                                                          << "" << 12;
    QTest::newRow("international telephone into the registration's") << "FCriaEntidades/ETelefone"
                                                                     << ""
                                                                     << "+351 912 345 678"
                                                                     << "" << 12;
    QTest::newRow("registration's telephone with blanks") << "FCriaEntidades/ETelefone"
                                                          << ""
                                                          << "912 345 678"
                                                          << "912345678" << 0;
    QTest::newRow("NIF with dots and a digit too many") << "ENIF"
                                                        << ""
                                                        << "12.345.678.901"
                                                        << "" << 11;
    QTest::newRow("after what is there") << "ENIF"
                                         << "12345"
                                         << "6789 0"
                                         << "12345" << 10;
    // An edit with a length limit and no filter.
    QTest::newRow("e-mail that fits") << "EEmail"
                                      << ""
                                      << "ana@exemplo.pt"
                                      << "ana@exemplo.pt" << 0;
    QTest::newRow("e-mail too long") << "EEmail"
                                     << "a@" << QString(49, u'x') + QStringLiteral(".pt") << "a@" << 54;
}

void TstMainWindow::pasteKeepsTheAllowedCharacters()
{
    QFETCH(QString, campo);
    QFETCH(QString, antes);
    QFETCH(QString, colado);
    QFETCH(QString, esperado);
    QFETCH(int, ficaria);
    auto w = novaJanela();
    // "window/edit" for an edit of one of the dialogs.
    QObject *janela = w.get();
    if (campo.contains(u'/')) janela = w->findChild<QDialog *>(campo.section(u'/', 0, 0));
    QVERIFY(janela);
    auto *edit = janela->findChild<QLineEdit *>(campo.section(u'/', -1));
    QVERIFY(edit);
    const bool seleciona = antes.endsWith(u'|');
    edit->setText(seleciona ? antes.chopped(1) : antes);
    if (seleciona) edit->selectAll();
    QToolTip::hideText();
    QGuiApplication::clipboard()->setText(colado);
    edit->setFocus();
    QTest::keySequence(edit, QKeySequence::Paste);
    QCOMPARE(edit->text(), esperado);
    if (ficaria > 0) {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), textoColagemRecusada(ficaria, edit->maxLength()));
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Não colado: o campo aceita no máximo %1 caracteres e ficaria com %2.")
                     .arg(edit->maxLength())
                     .arg(ficaria));
    } else {
        QVERIFY(!QToolTip::isVisible());
    }
    if (campo == QLatin1String("EEmail")) return;
    // Typed characters outside the set are still refused; texts set by the program stay.
    edit->setText(esperado);
    QTest::keyClicks(edit, QStringLiteral("x"));
    QCOMPARE(edit->text(), esperado);
    edit->setText(QStringLiteral("../x"));
    QCOMPARE(edit->text(), QStringLiteral("../x"));
}

void TstMainWindow::typedNumberCountsForTheCommand_data()
{
    QTest::addColumn<QString>("comando");
    QTest::newRow("F7") << "F7";
    QTest::newRow("click on Validar") << "clique";
    QTest::newRow("Ctrl+S") << "gravar";
}

// A number typed and not yet left is what the command reads, whether it is given by its
// shortcut or by a click on its image (neither takes the focus from the box).
void TstMainWindow::typedNumberCountsForTheCommand()
{
    QFETCH(QString, comando);
    QTemporaryDir pasta;
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(2);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    mostraPaginaDe(w->NBP2);
    w->NBP2->setFocus();
    QVERIFY(w->NBP2->hasFocus());
    w->NBP2->selectAll();
    QTest::keyClicks(w->NBP2, QStringLiteral("2"));
    QCOMPARE(w->NBP2->text(), QStringLiteral("2"));

    const QString ficheiro = pasta.filePath(QStringLiteral("f.dat"));
    if (comando == QLatin1String("F7")) {
        QTest::keyClick(w->NBP2, Qt::Key_F7);
    } else if (comando == QLatin1String("clique")) {
        QTest::mouseClick(w->Image5, Qt::LeftButton);
    } else {
        Dialogs::setNextFileName(ficheiro);
        QTest::keyClick(w->NBP2, Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(w->NBP2->value(), 2.0);
    if (comando == QLatin1String("gravar")) {
        auto outra = novaJanela();
        QVERIFY(outra->abreEstado(ficheiro, nullptr));
        QCOMPARE(outra->NBP2->value(), 2.0);
    } else {
        QVERIFY(w->ListBox15->count() > 0); // the other required fields are empty
        const QString zero =
            QLatin1Char('[') + Componentes::hint(w->NBP2) + QStringLiteral("] não pode ser zero!");
        for (int i = 0; i < w->ListBox15->count(); ++i)
            QVERIFY2(w->ListBox15->item(i)->text() != zero, qPrintable(zero));
    }
}

// A number box never changes a magnitude without a word: under a "." locale "7500,25" is
// 7500.25 (one separator and two digits can only be decimals); a text that is not a number
// in range is refused, the box keeps its value and shows a red frame and the reason.
void TstMainWindow::numberBoxRefusesWhatIsNotANumber_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<double>("valor");
    QTest::addColumn<bool>("recusado");
    QTest::addColumn<int>("decimais");
    const struct
    {
        const char *locale, *digitado;
        double valor;
        bool recusado;
        int decimais = 2;
    } casos[] = {
        {"en_US", "7500,25", 7500.25, false},
        {"en_US", "7500.25", 7500.25, false},
        {"en_US", "1,234.5", 1234.5, false},
        {"en_US", "12,34,567", 100, true},
        {"en_US", "7500,255", 100, true},
        {"en_US", "75OO", 100, true},
        {"en_US", "2000000000", 100, true},
        {"en_US", "-5", 100, true},
        {"en_US", "", 100, true},
        {"pt_PT", "7500,25", 7500.25, false},
        {"pt_PT", "7500.25", 7500.25, false},
        {"pt_PT", "7.500,25", 7500.25, false},
        {"pt_PT", "1.234", 100, true},
        {"C", "7500,25", 7500.25, false},
        // More decimals than the box holds: refused, not rounded.
        {"pt_PT", "7500,255", 100, true},
        {"pt_PT", "1,5", 100, true, 0},
        {"pt_PT", "1,0", 1, false, 0},
        {"en_US", "2.5", 2.5, false, 1},
        {"en_US", "2.55", 100, true, 1},
    };
    for (const auto &c : casos)
        QTest::addRow("%s \"%s\" %d decimals", c.locale, c.digitado, c.decimais)
            << c.locale << QString::fromUtf8(c.digitado) << c.valor << c.recusado << c.decimais;
}

void TstMainWindow::numberBoxRefusesWhatIsNotANumber()
{
    QFETCH(QString, locale);
    QFETCH(QString, digitado);
    QFETCH(double, valor);
    QFETCH(bool, recusado);
    QFETCH(int, decimais);
    const QLocale antes;
    QLocale::setDefault(QLocale(locale));
    const auto repoe = qScopeGuard([&] { QLocale::setDefault(antes); });
    QWidget janela;
    auto *box = new NumberBox(&janela);
    auto *outro = new QLineEdit(&janela);
    outro->move(0, 40);
    box->setDecimals(decimais);
    box->setRange(0, 1000000000);
    box->setToolTip(QStringLiteral("Investimento"));
    box->setNumber(100);
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));

    // Left with Enter.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, digitado);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), valor);
    QCOMPARE(box->recusou(), recusado);
    if (recusado) {
        QVERIFY(box->toolTip().startsWith(QStringLiteral("Valor recusado: ")));
        QVERIFY(box->toolTip().endsWith(QStringLiteral(" Mantém-se o valor anterior.")));
        QVERIFY(!box->styleSheet().isEmpty());
        // The box shows its value again, not the refused text, and the mark stays while
        // the box is only passed through.
        QCOMPARE(box->text(), box->textFromValue(100));
        outro->setFocus();
        box->setFocus();
        outro->setFocus();
        QVERIFY(box->recusou());
    } else {
        QCOMPARE(box->toolTip(), QStringLiteral("Investimento"));
        QVERIFY(box->styleSheet().isEmpty());
    }

    // Left with Tab: the same reading.
    box->setNumber(100);
    QVERIFY(!box->recusou());
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, digitado);
    outro->setFocus();
    QCOMPARE(box->value(), valor);
    QCOMPARE(box->recusou(), recusado);

    // A number accepted afterwards takes the mark away.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QStringLiteral("42"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), 42.0);
    QVERIFY(!box->recusou());
    QCOMPARE(box->toolTip(), QStringLiteral("Investimento"));
    QVERIFY(box->styleSheet().isEmpty());
}

void TstMainWindow::emptyDateBoxStartsToday()
{
    auto holder = std::make_unique<QWidget>();
    auto *box = new DateBox(holder.get());
    box->resize(160, 26);
    holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
    QVERIFY(box->isEmpty());
    // The user opens the calendar with the box's arrow.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    QTRY_VERIFY(box->calendarWidget()->isVisible());
    const QDate today = QDate::currentDate();
    QCOMPARE(box->calendarWidget()->yearShown(), today.year());
    QCOMPARE(box->calendarWidget()->monthShown(), today.month());
    QVERIFY(box->isEmpty()); // opening is not choosing
    box->calendarWidget()->window()->hide();
    box->stepBy(1);
    QCOMPARE(box->dateValue(), today);
    box->stepBy(1);
    QCOMPARE(box->dateValue(), today.addDays(1));
}

void TstMainWindow::errorPanelReopensWithItsEntries()
{
    auto w = novaJanela();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->PBTipo->setCurrentIndex(2);
    w->Valida();
    const int entradas = w->ListBox15->count();
    QVERIFY(entradas > 0);
    QVERIFY(w->ListBox15->isVisible());
    w->BFechaPainelLog->click();
    QVERIFY(!w->ListBox15->isVisible());
    // The user drags the splitter open again.
    const int total = w->Splitter1->height();
    w->Splitter1->setSizes({total - 150, 150});
    emit w->Splitter1->splitterMoved(total - 150, 1);
    QVERIFY(w->ListBox15->isVisible());
    QVERIFY(w->LResultaValida->isVisible());
    QCOMPARE(w->ListBox15->count(), entradas);
}

void TstMainWindow::sessionButtonColoursTheCaption()
{
    auto w = novaJanela();
    // Sea green and red, darkened to read (the contrast suite checks their hues).
    QVERIFY(w->BInicioSessao->styleSheet().contains(QStringLiteral("color: ") +
                                                    Cores::css(Cores::sessaoIniciar())));
    QVERIFY(!w->BInicioSessao->styleSheet().contains(QStringLiteral("background")));
    w->aplicaBotaoSessao(true);
    QCOMPARE(w->BInicioSessao->text(), QStringLiteral("Terminar sessão"));
    QVERIFY(w->BInicioSessao->styleSheet().contains(QStringLiteral("color: ") +
                                                    Cores::css(Cores::sessaoTerminar())));
    QVERIFY(!w->BInicioSessao->styleSheet().contains(QStringLiteral("background")));
}

void TstMainWindow::untouchedProgressBarStandsAtZero()
{
    auto w = novaJanela();
    QCOMPARE(w->PB->value(), 0);
    QVERIFY(TSaveStateHelper(w->componentes()).formStateJson().contains(R"("PB":{"data":0})"));
}

void TstMainWindow::configurationReadAfterTheWindowIsShown()
{
    // A service that never answers must not hold the window: the read waits for the first
    // paint and is bounded by a short deadline.
    QList<std::optional<TransportTimeouts>> leituras;
    const ProgramaTeste programa(QString(), QStringLiteral("PDF|*.pdf"));
    LeituraConfiguracao::setLeitor([&](const std::optional<TransportTimeouts> &limites) {
        leituras.append(limites);
        return std::optional<QString>(QStringLiteral("PDF|*.pdf"));
    });
    auto w = novaJanela();
    QVERIFY(leituras.isEmpty());
    w->show();
    QVERIFY(leituras.isEmpty());
    QTRY_COMPARE(leituras.size(), 1);
    QVERIFY(leituras.first().has_value());
    const TransportTimeouts t = *leituras.first();
    QVERIFY(t.connectMs > 0 && t.connectMs + t.totalMs <= 5000);
    QVERIFY(t.totalMs > 0 && t.receiveMs <= t.totalMs);
    QCOMPARE(w->filtroDocumentos(), QStringLiteral("PDF|*.pdf"));
    // A later clear reads it again, with the program's own time-outs.
    w->LimpaTudo();
    QCOMPARE(leituras.size(), 2);
    QVERIFY(!leituras.last().has_value());
}
