// Use without a mouse and with a screen reader: the accessibility tree of the main window and of
// every dialog, the focus order, the keyboard road of a whole application, and the contrast of
// every colour the program draws text with.

#include "Acessibilidade.h"
#include "Anuncios.h"
#include "Cores.h"
#include "Dialogs.h"
#include "Escala.h"
#include "ImpressaoJanela.h"
#include "MainWindowAccessibility.h"
#include "ProgramaTeste.h"
#include "UConfiguracoes.h"
#include "UCopias.h"
#include "UCriaEntidades.h"
#include "UCriaUtilizadores.h"
#include "UEntidades.h"
#include "UFerramentas.h"
#include "ULogin.h"
#include "UNovoAcesso.h"
#include "UPedidoNovaPassword.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// What a screen reader must hear of a control that takes the focus.
struct Visto
{
    QWidget *widget = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString nome;
    QString descricao;
};

// The roles a focusable control may show, by its class.
QList<QAccessible::Role> papeisAceites(const QWidget *w)
{
    if (qobject_cast<const ImageButton *>(w) || qobject_cast<const QPushButton *>(w))
        return {QAccessible::Button};
    if (qobject_cast<const QCheckBox *>(w)) return {QAccessible::CheckBox};
    if (qobject_cast<const QRadioButton *>(w)) return {QAccessible::RadioButton};
    if (qobject_cast<const QComboBox *>(w)) return {QAccessible::ComboBox};
    if (qobject_cast<const QAbstractSpinBox *>(w)) return {QAccessible::SpinBox};
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
        return {QAccessible::EditableText};
    if (qobject_cast<const QListWidget *>(w)) return {QAccessible::List};
    if (qobject_cast<const QTableView *>(w)) return {QAccessible::Table};
    if (qobject_cast<const QTabBar *>(w)) return {QAccessible::PageTabList};
    return {};
}

// Walks the accessibility tree from the window, as an assistive technology does, and returns
// every object that takes the focus and is shown.
QList<Visto> percorre(QWidget *janela)
{
    QList<Visto> vistos;
    QList<QAccessibleInterface *> pilha = {QAccessible::queryAccessibleInterface(janela)};
    QSet<QAccessibleInterface *> visitados;
    while (!pilha.isEmpty()) {
        QAccessibleInterface *i = pilha.takeLast();
        if (!i || !i->isValid() || visitados.contains(i)) continue;
        visitados.insert(i);
        const QAccessible::State s = i->state();
        if (s.invisible) continue;
        auto *w = qobject_cast<QWidget *>(i->object());
        if (s.focusable && w && w != janela && !s.disabled) {
            vistos << Visto{w, i->role(), i->text(QAccessible::Name), i->text(QAccessible::Description)};
        }
        for (int c = i->childCount() - 1; c >= 0; --c)
            pilha << i->child(c);
    }
    return vistos;
}

// Every control that Tab reaches in the window as it is shown now.
QList<QWidget *> alcancaveis(QWidget *janela)
{
    QList<QWidget *> w;
    for (QWidget *c : janela->findChildren<QWidget *>()) {
        if (c->window() != janela || !c->isVisible() || !c->isEnabled()) continue;
        if (!(c->focusPolicy() & Qt::TabFocus)) continue;
        if (c->parentWidget() && c->parentWidget()->focusProxy() == c) continue;
        if (qobject_cast<QAbstractScrollArea *>(c->parentWidget())) continue; // viewports
        if (qobject_cast<QAbstractSpinBox *>(c->parentWidget())) continue;    // reached through its box
        if (c->inherits("QScrollArea")) continue;
        // Tab reaches the chosen one of a group of radio buttons; the arrows the others.
        if (auto *r = qobject_cast<QRadioButton *>(c); r && !r->isChecked() && r->autoExclusive()) {
            bool outro = false;
            for (QRadioButton *irmao :
                 r->parentWidget()->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
                outro = outro || (irmao->isChecked() && irmao->autoExclusive());
            if (outro) continue;
        }
        w << c;
    }
    return w;
}

QString descreve(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Every focusable control of `janela` is in the tree with a name and the role of its kind.
void verificaArvore(QWidget *janela, const QString &onde)
{
    const QList<Visto> vistos = percorre(janela);
    QSet<QWidget *> naArvore;
    for (const Visto &v : vistos) {
        naArvore.insert(v.widget);
        const QString quem = onde + QLatin1Char('/') + descreve(v.widget);
        // The tabs name themselves.
        if (qobject_cast<QTabBar *>(v.widget) || qobject_cast<QTabWidget *>(v.widget)) continue;
        // On Linux a combo's name is its choice; its caption comes through the labelled-by
        // relation, or else opens its description.
        if (qobject_cast<QComboBox *>(v.widget)) {
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(v.widget);
            QString legenda;
            for (const auto &r : i->relations(QAccessible::Label))
                legenda += r.first->text(QAccessible::Name);
            QVERIFY2(!legenda.trimmed().isEmpty() || !v.descricao.trimmed().isEmpty(),
                     qPrintable(quem + QStringLiteral(" has no caption")));
            QCOMPARE(v.role, QAccessible::ComboBox);
            continue;
        }
        QVERIFY2(!v.nome.trimmed().isEmpty(), qPrintable(quem + QStringLiteral(" has no name")));
        QVERIFY2(!v.nome.contains(QLatin1Char('*')), qPrintable(quem + QStringLiteral(": ") + v.nome));
        const QList<QAccessible::Role> papeis = papeisAceites(v.widget);
        QVERIFY2(papeis.isEmpty() || papeis.contains(v.role),
                 qPrintable(quem + QStringLiteral(" role %1").arg(int(v.role))));
    }
    for (QWidget *w : alcancaveis(janela))
        QVERIFY2(
            naArvore.contains(w) || qobject_cast<QTabBar *>(w) || qobject_cast<QTabWidget *>(w),
            qPrintable(onde + QLatin1Char('/') + descreve(w) + QStringLiteral(" missing from the tree")));
}

QString nomeAcessivel(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}
QString descricaoAcessivel(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
}

// A point in reading order: rows from the top, then from the left.
bool leAntes(QWidget *a, QWidget *b, QWidget *raiz)
{
    const QRect ra(a->mapTo(raiz, QPoint()), a->size()), rb(b->mapTo(raiz, QPoint()), b->size());
    const int tolerancia = std::max(4, std::min(ra.height(), rb.height()) / 2);
    if (std::abs(ra.center().y() - rb.center().y()) <= tolerancia) return ra.left() <= rb.left();
    return ra.center().y() < rb.center().y();
}

// What a widget draws: a caption only the part its text takes in its box.
QRect desenhado(const QWidget *w)
{
    const QRect g = w->geometry();
    auto *l = qobject_cast<const QLabel *>(w);
    if (!l) return g;
    const int largura = l->fontMetrics().horizontalAdvance(l->text());
    if (l->wordWrap() && largura > g.width()) return g;
    if (l->alignment() & Qt::AlignRight) return QRect(g.right() - largura, g.y(), largura, g.height());
    if (l->alignment() & Qt::AlignHCenter)
        return QRect(g.center().x() - largura / 2, g.y(), largura, g.height());
    return QRect(g.x(), g.y(), largura, g.height());
}

QWidget *foco()
{
    return QApplication::focusWidget();
}

// The widget that owns the focus (a spin box, not its inner edit).
QWidget *donoDoFoco()
{
    QWidget *f = foco();
    if (f && f->parentWidget() &&
        (f->parentWidget()->focusProxy() == f || qobject_cast<QAbstractSpinBox *>(f->parentWidget())))
        return f->parentWidget();
    return f;
}

} // namespace

class TstAcessibilidade : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void janelaPrincipal_data();
    void janelaPrincipal();
    void nomesDasLegendas();
    void obrigatoriosEMarcas();
    void comandosDaBarra();
    void ordemDoFocoPorPagina_data();
    void ordemDoFocoPorPagina();
    void separadoresComCtrlTab();
    void listaDeErrosComEnter();
    void listaDeErrosMostraOCampo();
    void focoVoltaDepoisDoComando_data();
    void focoVoltaDepoisDoComando();
    void previsualizacaoPorTeclado();
    void atalhosSemRato();
    void anunciosChegamAoLeitor();
    void senhaForaDosEventos();
    void nomesEstaveis();
    void dialogos();
    void dialogosEnterEEscape();
    void enterNumBotaoNoLugarDeOutro();
    void caminhoSoComTeclado();
    void contraste();
    void botoesColoridosLegiveis();
    void coresUsadas();
    void fatorDaFonte();
    void janelaCabeNoEcra_data();
    void janelaCabeNoEcra();
    void fonteGrande_data();
    void fonteGrande();

private:
    std::unique_ptr<TFVestralOrvela> janela();
    std::unique_ptr<ProgramaTeste> m_programa;
};

void TstAcessibilidade::init()
{
    QAccessible::setActive(true);
    m_programa = std::make_unique<ProgramaTeste>();
    Dialogs::setScripted(true);
    Dialogs::clearScript();
}

void TstAcessibilidade::cleanup()
{
    m_programa.reset();
}

std::unique_ptr<TFVestralOrvela> TstAcessibilidade::janela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->Timer1->stop();
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
    return w;
}

void TstAcessibilidade::janelaPrincipal_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("associacao");
    QTest::newRow("sem tipo") << -1 << false;
    QTest::newRow("E empresa") << 0 << false;
    QTest::newRow("E associação") << 0 << true;
    QTest::newRow("S") << 1 << false;
    QTest::newRow("N") << 2 << false;
    QTest::newRow("back office") << 3 << false; // type E, read-only, the back office's commands
}

// Every page of every applicant type, as a screen reader walks it.
void TstAcessibilidade::janelaPrincipal()
{
    QFETCH(int, tipo);
    QFETCH(bool, associacao);
    auto w = janela();
    if (tipo == 3) {
        w->TipoUser = 2;
        w->aplicaNivelUtilizador();
        tipo = 0;
        w->PBTipo->setCurrentIndex(tipo);
        w->RGEmp->setChecked(true);
        w->SoLeitura(true);
        QCOMPARE(nomeAcessivel(w->Image5a), QStringLiteral("Abrir pasta"));
        QVERIFY(w->Image6a->toolTip().startsWith(QStringLiteral("Entidades (")));
    }
    w->PBTipo->setCurrentIndex(tipo);
    if (tipo == 0 && !w->RGEmp->isChecked()) (associacao ? w->RGAssoc : w->RGEmp)->setChecked(true);
    w->setAlturaPainelErros(200);
    if (tipo < 0) {
        verificaArvore(w.get(), QStringLiteral("inicio"));
        return;
    }
    for (QWidget *pagina : Acessibilidade::paginasVisiveis(*w)) {
        auto *p = static_cast<TabPage *>(pagina);
        if (TabPage *exterior = Componentes::pageOf(p->tabControl())) exterior->activate();
        p->activate();
        QCoreApplication::processEvents();
        verificaArvore(w.get(), p->objectName());
        if (QTest::currentTestFailed()) return;
    }
}

void TstAcessibilidade::nomesDasLegendas()
{
    auto w = janela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    const int ano = QDate::currentDate().year();
    const QList<std::pair<QWidget *, QString>> casos = {
        {w->EDesignacao, QStringLiteral("Denominação do projeto")},
        {w->ENIF, QStringLiteral("NIF")},
        {w->ECodigoPostal2, QStringLiteral("Código postal (segunda parte)")},
        {w->ECC, QStringLiteral("Cartão de Cidadão/Bilhete de Identidade")},
        {w->EFormaJuridica, QStringLiteral("Forma jurídica")},
        {w->ECapitalSocial, QStringLiteral("Capital social")},
        {w->EDataInicioAtividade, QStringLiteral("Data Início de Atividade")},
        {w->GEntidadesEstruturaSociataria, QStringLiteral("Estrutura societária")},
        {w->CBAP.at(0), QStringLiteral("Cenografia")},
        {w->MDP, QStringLiteral("Descrição resumida do projeto")},
        {w->NBNQ[0][1], QStringLiteral("Investimento %1").arg(ano + 1)},
        {w->NBMu2, QStringLiteral("Semestral (máximo 2 semestres)")},
        {w->RBAno1, QStringLiteral("Anual (máximo 2 anos)")},
        {w->CBEC, QStringLiteral("Tenciona constituir empresa ou associação no Concelho de Vestral? Sim")},
        {w->NBDU2, QStringLiteral("Nº de dias de utilização pretendidos")},
        {w->ListBox4, w->LDd->text()},
        {w->Image5, QStringLiteral("Validar")},
        {w->Image6a, QStringLiteral("Entidades")},
    };
    for (const auto &[campo, nome] : casos)
        QCOMPARE(nomeAcessivel(campo), nome);
    // The caption is the field's buddy, so the reader relates them.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LNIF"))->buddy(), w->ENIF);
    QCOMPARE(w->Label98->buddy(), w->PBTipo);
    // A combo without a caption of its own opens its description with its name.
    QVERIFY(
        descricaoAcessivel(w->CBCAEPrincipalDesc).startsWith(QStringLiteral("CAE principal (descrição)")));
    // The caption follows the entity kind.
    w->RGAssoc->setChecked(true);
    w->Eprodutos->setFocus();
    QCOMPARE(nomeAcessivel(w->Eprodutos), Acessibilidade::nomeDaLegenda(w->Label86->text()));
    QVERIFY(nomeAcessivel(w->Eprodutos).startsWith(QStringLiteral("Fim/Objetivo")));
    // Buttons of the same text tell which list they serve.
    QCOMPARE(descricaoAcessivel(w->BS2), w->LDb->text());
    // The progress of a long operation: a progress bar with its value.
    QAccessibleInterface *barra = QAccessible::queryAccessibleInterface(w->PB);
    QCOMPARE(barra->role(), QAccessible::ProgressBar);
    QCOMPARE(barra->text(QAccessible::Name), QStringLiteral("Progresso"));
    w->PB->setValue(7);
    QCOMPARE(barra->valueInterface()->currentValue().toInt(), 7);
}

void TstAcessibilidade::obrigatoriosEMarcas()
{
    auto w = janela();
    w->PBTipo->setCurrentIndex(0);
    QVERIFY(descricaoAcessivel(w->ENome).contains(Acessibilidade::kObrigatorio));
    QVERIFY(!descricaoAcessivel(w->CBCAESecundario).contains(Acessibilidade::kObrigatorio));
    // The company-only fields are required only in the company layout.
    w->RGEmp->setChecked(true);
    QVERIFY(descricaoAcessivel(w->EFormaJuridica).contains(Acessibilidade::kObrigatorio));
    // A mark shown says so in its field's description, and is gone when the mark goes.
    w->ENIF->setText(QStringLiteral("123456780"));
    w->ENIFValidate();
    QVERIFY(!w->ErroENIF->isHidden());
    QVERIFY(descricaoAcessivel(w->ENIF).contains(Acessibilidade::kInvalido));
    w->ENIF->setText(QStringLiteral("123456789"));
    w->ENIFValidate();
    QVERIFY(w->ErroENIF->isHidden());
    QVERIFY(!descricaoAcessivel(w->ENIF).contains(Acessibilidade::kInvalido));
    QVERIFY(descricaoAcessivel(w->ENIF).contains(Acessibilidade::kObrigatorio));
    // The postal code's mark judges its three parts.
    w->ECodigoPostal1->setText(QStringLiteral("47"));
    w->EDescricaoCodigoPostalValidate();
    QVERIFY(!w->ErroECodigoPostal->isHidden());
    for (QWidget *parte : {w->ECodigoPostal1, w->ECodigoPostal2, w->EDescricaoCodigoPostal})
        QVERIFY2(descricaoAcessivel(parte).contains(Acessibilidade::kInvalido),
                 qPrintable(parte->objectName()));
}

void TstAcessibilidade::comandosDaBarra()
{
    auto w = janela();
    // Each image: a button with its caption as name, pressed by its action, its shortcut told.
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w->Image3);
    QCOMPARE(i->role(), QAccessible::Button);
    QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Novo"));
    QCOMPARE(i->text(QAccessible::Accelerator),
             QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText));
    QVERIFY(
        w->Image3->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText)));
    QVERIFY(w->Image1->toolTip().startsWith(QStringLiteral("Gravar (")));
    QVERIFY(i->actionInterface());
    QSignalSpy clique(w->Image3, &ImageButton::clicked);
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clique.count(), 1);

    // Reached with Tab from the start of the window; Enter and Space act; the mark is drawn.
    w->Image3->setFocus(Qt::TabFocusReason);
    QCOMPARE(foco(), w->Image3);
    QTest::keyClick(foco(), Qt::Key_Tab);
    QCOMPARE(foco(), w->Image2);
    QSignalSpy validar(w->Image5, &ImageButton::clicked);
    w->Image5->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->Image5, Qt::Key_Return);
    QTest::keyClick(w->Image5, Qt::Key_Space);
    QCOMPARE(validar.count(), 2);
    const QImage comFoco = w->Image5->grab().toImage();
    w->Image4->setFocus(Qt::TabFocusReason);
    QVERIFY(w->Image5->grab().toImage() != comFoco);

    // A shortcut gives the image of its place that is shown.
    QSignalSpy pasta(w->Image5a, &ImageButton::clicked);
    QTest::keyClick(w.get(), Qt::Key_F7);
    QCOMPARE(validar.count(), 3);
    QCOMPARE(pasta.count(), 0);
    w->TipoUser = 2;
    w->aplicaNivelUtilizador();
    QTest::keyClick(w.get(), Qt::Key_F7);
    QCOMPARE(validar.count(), 3);
    QCOMPARE(pasta.count(), 1);
}

void TstAcessibilidade::ordemDoFocoPorPagina_data()
{
    janelaPrincipal_data();
}

// Tab goes once through every control shown, the toolbar first, each page in reading order,
// then its tab bar.
void TstAcessibilidade::ordemDoFocoPorPagina()
{
    QFETCH(int, tipo);
    QFETCH(bool, associacao);
    auto w = janela();
    if (tipo == 3) { // the back office: no "Novo", a read-only form
        w->TipoUser = 2;
        w->aplicaNivelUtilizador();
        w->Image3->hide();
        tipo = 0;
        w->PBTipo->setCurrentIndex(tipo);
        w->RGEmp->setChecked(true);
        w->SoLeitura(true);
    }
    w->PBTipo->setCurrentIndex(tipo);
    if (tipo == 0 && !w->RGEmp->isChecked()) (associacao ? w->RGAssoc : w->RGEmp)->setChecked(true);
    QWidget *inicio = w->Image3->isHidden() ? w->Image2 : w->Image3;
    QCoreApplication::processEvents();
    const QList<QWidget *> paginas =
        tipo < 0 ? QList<QWidget *>{nullptr} : Acessibilidade::paginasVisiveis(*w);
    for (QWidget *pagina : paginas) {
        if (auto *p = static_cast<TabPage *>(pagina)) {
            if (TabPage *exterior = Componentes::pageOf(p->tabControl())) exterior->activate();
            p->activate();
        }
        QCoreApplication::processEvents();
        inicio->setFocus(Qt::TabFocusReason);
        QList<QWidget *> visitados;
        for (int n = 0; n < 200; ++n) {
            visitados << donoDoFoco();
            QTest::keyClick(foco(), Qt::Key_Tab);
            if (donoDoFoco() == inicio) break;
        }
        if (donoDoFoco() != inicio) {
            QStringList nomes;
            for (QWidget *v : visitados.mid(0, 80))
                nomes << descreve(v);
            qWarning() << nomes.join(QLatin1Char(' '));
        }
        QCOMPARE(donoDoFoco(), inicio);
        const QString onde = pagina ? pagina->objectName() : QStringLiteral("inicio");
        // Each once, and all of them.
        QCOMPARE(QSet<QWidget *>(visitados.begin(), visitados.end()).size(), visitados.size());
        for (QWidget *c : alcancaveis(w.get()))
            QVERIFY2(visitados.contains(c),
                     qPrintable(onde + QStringLiteral(": Tab never reaches ") + descreve(c)));
        QCOMPARE(visitados.at(1), inicio == w->Image3 ? w->Image2 : w->Image1);
        if (!pagina) continue;
        // The page's controls in reading order, then the tab bars.
        QList<QWidget *> naPagina;
        for (QWidget *v : visitados)
            if (pagina->isAncestorOf(v)) naPagina << v;
        // (read-only, the documents page holds only disabled lists and buttons)
        if (naPagina.isEmpty() && w->TipoUser >= 2) continue;
        QVERIFY2(!naPagina.isEmpty(), qPrintable(onde));
        for (int k = 1; k < naPagina.size(); ++k)
            QVERIFY2(leAntes(naPagina.at(k - 1), naPagina.at(k), pagina),
                     qPrintable(onde + QStringLiteral(": ") + descreve(naPagina.at(k - 1)) +
                                QStringLiteral(" before ") + descreve(naPagina.at(k))));
        const int ultimo = visitados.indexOf(naPagina.last());
        // (the owner of a tab bar is its tab control)
        QVERIFY(qobject_cast<QTabWidget *>(visitados.value(ultimo + 1)));
        QVERIFY(visitados.indexOf(w->TC) > ultimo);
    }
}

void TstAcessibilidade::separadoresComCtrlTab()
{
    auto w = janela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    const QList<QWidget *> paginas = Acessibilidade::paginasVisiveis(*w);
    QCOMPARE(paginas.size(), 6); // two entity pages, three project pages, documents
    w->TabItem6->activate();
    w->TabItem1->activate();
    w->ENome->setFocus();
    for (int i = 1; i <= paginas.size(); ++i) {
        QTest::keyClick(foco(), i % 2 ? Qt::Key_Tab : Qt::Key_PageDown, Qt::ControlModifier);
        QWidget *esperada = paginas.at(i % paginas.size());
        QVERIFY2(esperada->isVisible(), qPrintable(esperada->objectName()));
        QVERIFY2(esperada->isAncestorOf(foco()), qPrintable(esperada->objectName()));
    }
    QTest::keyClick(foco(), Qt::Key_PageUp, Qt::ControlModifier);
    QVERIFY(paginas.last()->isVisible());
    QTest::keyClick(foco(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(paginas.at(paginas.size() - 2)->isVisible());
}

void TstAcessibilidade::listaDeErrosComEnter()
{
    auto w = janela();
    QCOMPARE(foco(), w->PBTipo); // the first choice to make
    w->PBTipo->setCurrentIndex(2);
    // Validation from the keyboard moves no focus; its outcome is told.
    QTest::keyClick(w.get(), Qt::Key_F7);
    QVERIFY(w->ListBox15->count() > 0);
    QCOMPARE(foco(), w->PBTipo);
    QCOMPARE(nomeAcessivel(w->ListBox15), QStringLiteral("Lista de erros"));
    QCOMPARE(descricaoAcessivel(w->ListBox15), w->LResultaValida->text());
    QCOMPARE(descricaoAcessivel(w->Image5), w->LResultaValida->text() + QStringLiteral(". Atalho: F7"));
    // The arrows only read the list; Enter goes to the field, as a click does.
    w->ListBox15->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->ListBox15, Qt::Key_Down);
    QTest::keyClick(w->ListBox15, Qt::Key_Down);
    QCOMPARE(foco(), w->ListBox15);
    const int linha = w->ListBox15->currentRow();
    QVERIFY(linha >= 0);
    const int posicao = w->ListBox17->item(linha)->text().toInt();
    QTest::keyClick(w->ListBox15, Qt::Key_Return);
    QCOMPARE(donoDoFoco(), w->componentes().at(posicao));
}

// Going to a field from the error list brings it into view: the focus alone does not scroll
// its page.
void TstAcessibilidade::listaDeErrosMostraOCampo()
{
    auto w = janela();
    w->resize(1000, 560);
    w->PBTipo->setCurrentIndex(1);
    QTest::keyClick(w.get(), Qt::Key_F7);
    const QString procurada =
        QLatin1Char('[') + Componentes::hint(w->MDescProj1) + QStringLiteral("] não pode estar vazio!");
    const QList<QListWidgetItem *> itens = w->ListBox15->findItems(procurada, Qt::MatchExactly);
    QCOMPARE(itens.size(), 1);
    w->ListBox15->setFocus(Qt::TabFocusReason);
    w->ListBox15->setCurrentItem(itens.first());
    QTest::keyClick(w->ListBox15, Qt::Key_Return);
    QCOMPARE(donoDoFoco(), w->MDescProj1);
    QScrollArea *caixa = nullptr;
    for (QWidget *p = w->MDescProj1->parentWidget(); p && !caixa; p = p->parentWidget())
        caixa = qobject_cast<QScrollArea *>(p);
    QVERIFY(caixa);
    QVERIFY2(caixa->verticalScrollBar()->maximum() > 0, "the page fits: nothing to scroll");
    const QRect campo(w->MDescProj1->mapTo(caixa->viewport(), QPoint(0, 0)), w->MDescProj1->size());
    QVERIFY2(
        caixa->viewport()->rect().contains(campo.topLeft()) &&
            caixa->viewport()->rect().contains(QPoint(campo.left(), qMin(campo.bottom(), campo.top() + 20))),
        qPrintable(QStringLiteral("field at %1,%2 in a view of %3x%4")
                       .arg(campo.x())
                       .arg(campo.y())
                       .arg(caixa->viewport()->width())
                       .arg(caixa->viewport()->height())));
}

void TstAcessibilidade::focoVoltaDepoisDoComando_data()
{
    QTest::addColumn<QString>("comando");
    QTest::newRow("Gravar (file dialog)") << "gravar";
    QTest::newRow("Imprimir (preview)") << "imprimir";
    QTest::newRow("Validar") << "validar";
}

// After a command's dialog the focus is where the user left it, not on the first command.
void TstAcessibilidade::focoVoltaDepoisDoComando()
{
    QFETCH(QString, comando);
    QTemporaryDir pasta;
    auto w = janela();
    w->PBTipo->setCurrentIndex(2);
    w->ENome->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w->ENome, QStringLiteral("Ana"));
    QCOMPARE(foco(), w->ENome);
    Impressao::setPrevisualizador([](QWidget *pai, const Impressao::Relatorio &) {
        QDialog d(pai);
        auto *b = new QPushButton(QStringLiteral("Fechar"), &d);
        QObject::connect(b, &QPushButton::clicked, &d, &QDialog::accept);
        QTimer::singleShot(0, &d, [&d, b] {
            b->setFocus();
            d.accept();
        });
        d.exec();
    });
    const auto semPrevisualizador = qScopeGuard([] { Impressao::setPrevisualizador({}); });
    if (comando == QLatin1String("gravar")) {
        Dialogs::setNextFileName(pasta.filePath(QStringLiteral("f.dat")));
        QTest::keyClick(w->ENome, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(pasta.filePath(QStringLiteral("f.dat"))));
    } else if (comando == QLatin1String("imprimir")) {
        QTest::keyClick(w->ENome, Qt::Key_P, Qt::ControlModifier);
    } else {
        QTest::keyClick(w->ENome, Qt::Key_F7);
    }
    // The field the window gives the focus back to when it is active again.
    QTRY_COMPARE(w->focusWidget(), w->ENome);
}

// The preview's actions are reached with Tab and given by their shortcuts, "Exportar PDF"
// and the print button included.
void TstAcessibilidade::previsualizacaoPorTeclado()
{
    QPrinter impressora;
    QPrintPreviewDialog d(&impressora);
    int exportacoes = 0;
    Impressao::preparaAcoesPrevisualizacao(d, [&] { ++exportacoes; });
    QCOMPARE(d.objectName(), QStringLiteral("Previsualizacao"));
    auto *barra = d.findChild<QToolBar *>();
    QVERIFY(barra);
    QList<QAction *> acoes;
    QList<QKeySequence> teclas;
    for (QAction *a : barra->actions())
        if (qobject_cast<QToolButton *>(barra->widgetForAction(a))) {
            acoes << a;
            QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
            QVERIFY2(!teclas.contains(a->shortcut()), qPrintable(a->text()));
            teclas << a->shortcut();
            QVERIFY(barra->widgetForAction(a)->accessibleDescription().contains(
                a->shortcut().toString(QKeySequence::NativeText)));
        }
    QVERIFY(acoes.size() > 10);
    QAction *exportar = barra->findChild<QAction *>(QStringLiteral("ExportarPDF"));
    QVERIFY(exportar && acoes.contains(exportar));

    d.resize(1800, 1000); // every button on the bar, none in its overflow menu
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QSet<QAction *> visitadas;
    for (int i = 0; i < 3 * acoes.size() + 10; ++i) {
        if (auto *b = qobject_cast<QToolButton *>(foco())) visitadas.insert(b->defaultAction());
        QTest::keyClick(foco() ? foco() : &d, Qt::Key_Tab);
    }
    for (QAction *a : acoes)
        if (a->isEnabled())
            QVERIFY2(visitadas.contains(a),
                     qPrintable(a->text() + QStringLiteral(" is never reached with Tab")));
    QVERIFY(visitadas.contains(exportar));
    QTest::keyClick(foco() ? foco() : &d, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(exportacoes, 1);
    d.reject();
}

// The shortcuts are found without a mouse: F1 lists them, and each command tells its own.
void TstAcessibilidade::atalhosSemRato()
{
    auto w = janela();
    w->PBTipo->setCurrentIndex(2);
    w->ENome->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->ENome, Qt::Key_F1);
    QCOMPARE(Dialogs::shownTexts().size(), 1);
    const QString lista = Dialogs::shownTexts().constFirst();
    for (const char *linha :
         {"F1: esta lista", "Ctrl+N: Novo", "Ctrl+O: Abrir", "Ctrl+S: Gravar", "Ctrl+P: Imprimir",
          "F7: Validar", "Ctrl+E: Submeter", "Ctrl+I: Importar", "Ctrl+Q: Sair", "Ctrl+E: Exportar PDF"})
        QVERIFY2(lista.contains(QString::fromUtf8(linha)), linha);
    const std::pair<ImageButton *, const char *> comandos[] = {
        {w->Image3, "Ctrl+N"}, {w->Image2, "Ctrl+O"}, {w->Image1, "Ctrl+S"}, {w->Image4, "Ctrl+P"},
        {w->Image5, "F7"},     {w->Image6, "Ctrl+E"}, {w->Image7, "Ctrl+I"}, {w->Image10, "Ctrl+Q"}};
    for (const auto &[imagem, tecla] : comandos)
        QCOMPARE(descricaoAcessivel(imagem), QStringLiteral("Atalho: ") + QString::fromLatin1(tecla));
    QCOMPARE(foco(), w->ENome); // the list moved nothing
}

// The outcome of a validation and a refused log-in reach a screen reader as alerts: labels with
// the alert role, named by their text, shown anew with each outcome (showing an alert is what
// the bridge tells a screen reader), although the focus does not move.
void TstAcessibilidade::anunciosChegamAoLeitor()
{
    class ContaMostras : public QObject
    {
    public:
        using QObject::QObject;
        QStringList vistas;

    protected:
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show) vistas << static_cast<QLabel *>(o)->text();
            return false;
        }
    };
    QFile ini(QDir(m_programa->path()).filePath(QStringLiteral("Orvela.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[endpoints]\nlocal=http://127.0.0.1:9/orvela\n");
    ini.close();

    auto w = janela();
    auto alerta = [](QLabel *l) {
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(l);
        return i && i->role() == QAccessible::AlertMessage && i->text(QAccessible::Name) == l->text();
    };
    ContaMostras resultado;
    w->LResultaValida->installEventFilter(&resultado);
    w->PBTipo->setCurrentIndex(2);
    QTest::keyClick(w.get(), Qt::Key_F7);
    QVERIFY(alerta(w->LResultaValida));
    QVERIFY(w->LResultaValida->isVisible());
    QVERIFY(!resultado.vistas.isEmpty());
    QCOMPARE(resultado.vistas.constLast(), w->LResultaValida->text());
    // The same outcome again is shown, and so told, again.
    const qsizetype antes = resultado.vistas.size();
    QTest::keyClick(w.get(), Qt::Key_F7);
    QVERIFY(resultado.vistas.size() > antes);

    TFLogin &d = *w->FLogin;
    ContaMostras linhas;
    d.LDadosInvalidos->installEventFilter(&linhas);
    d.LDadosInvalidos2->installEventFilter(&linhas);
    d.show();
    for (int vez = 1; vez <= 2; ++vez) {
        d.EUser->setText(QStringLiteral("501234560"));
        d.EPwd->setText(QStringLiteral("errada"));
        d.BLoginOK->click();
        QVERIFY(alerta(d.LDadosInvalidos) && alerta(d.LDadosInvalidos2));
        QCOMPARE(linhas.vistas.size(), 2 * vez); // told again on a second refusal
        QCOMPARE(linhas.vistas.mid(2 * (vez - 1)),
                 (QStringList{QStringLiteral("Não é possivel iniciar sessão!"), TFLogin::kSemServico}));
    }
    d.hide();
}

// No accessibility event of a password field carries what is typed or deleted: the filter every
// event goes through replaces it; the user name's events keep theirs.
void TstAcessibilidade::senhaForaDosEventos()
{
    QStringList textos;
    Anuncios::setDestino([&](QAccessibleEvent *e) {
        switch (e->type()) {
        case QAccessible::TextInserted:
            textos << static_cast<QAccessibleTextInsertEvent *>(e)->textInserted();
            break;
        case QAccessible::TextRemoved:
            textos << static_cast<QAccessibleTextRemoveEvent *>(e)->textRemoved();
            break;
        case QAccessible::TextUpdated:
            textos << static_cast<QAccessibleTextUpdateEvent *>(e)->textRemoved()
                   << static_cast<QAccessibleTextUpdateEvent *>(e)->textInserted();
            break;
        default:
            break;
        }
    });
    const auto semDestino = qScopeGuard([] { Anuncios::setDestino({}); });
    auto w = janela();
    QLineEdit *senha = w->FLogin->EPwd;
    QVERIFY(senha->echoMode() == QLineEdit::Password);
    QAccessibleTextInsertEvent inserido(senha, 0, QStringLiteral("errada2"));
    QAccessibleTextRemoveEvent removido(senha, 6, QStringLiteral("2"));
    QAccessibleTextUpdateEvent trocado(senha, 0, QStringLiteral("errada"), QStringLiteral("outra"));
    for (QAccessibleEvent *e : std::initializer_list<QAccessibleEvent *>{&inserido, &removido, &trocado})
        Anuncios::filtra(e);
    QCOMPARE(textos, (QStringList{QStringLiteral("•••••••"), QStringLiteral("•"), QStringLiteral("••••••"),
                                  QStringLiteral("•••••")}));
    textos.clear();
    QAccessibleTextInsertEvent utilizador(w->FLogin->EUser, 0, QStringLiteral("ana"));
    Anuncios::filtra(&utilizador);
    QCOMPARE(textos, QStringList{QStringLiteral("ana")});
}

// Names a screen reader reads: the type selector by its caption, the logos, the panel's close
// button by what it closes, inner tab bars apart from their section, a clock that renames
// nothing, and only the tabs shown, the current one selected.
void TstAcessibilidade::nomesEstaveis()
{
    auto w = janela();
    w->PBTipo->setCurrentIndex(2);
    QCOMPARE(nomeAcessivel(w->PBTipo), QStringLiteral("Tipo de entidade"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w->PBTipo)->text(QAccessible::Value),
             w->PBTipo->currentText());
    QCOMPARE(QAccessible::queryAccessibleInterface(w->PBTipo)->role(), QAccessible::ComboBox);
    QCOMPARE(nomeAcessivel(w->Image11), QStringLiteral("Brasão do Município de Vestral"));
    QCOMPARE(nomeAcessivel(w->Image8), QStringLiteral("Orvela"));
    QCOMPARE(w->BFechaPainelLog->text(), QStringLiteral("Fechar janela"));
    QCOMPARE(nomeAcessivel(w->BFechaPainelLog), QStringLiteral("Fechar o painel de erros"));

    const QString nomeVersao = nomeAcessivel(w->LVersao);
    w->Timer1Timer();
    w->LVersao->setText(QStringLiteral("(V2.0.0.2) - 2000-01-01 00:00:00"));
    QCOMPARE(nomeAcessivel(w->LVersao), nomeVersao);
    // A label with a name of its own announces no new name when its text changes.
    QCOMPARE(w->LVersao->accessibleName(), nomeVersao);
    QCOMPARE(QAccessible::queryAccessibleInterface(w->LVersao)->text(QAccessible::Description),
             w->LVersao->text());

    for (QTabWidget *t : {w->TabControl1, w->TabControl2, w->TabControl3}) {
        const QString nome = nomeAcessivel(t->tabBar());
        QVERIFY2(nome.startsWith(QStringLiteral("Páginas de ")), qPrintable(nome));
    }
    // Type N: the outer bar shows some of its tabs; the hidden ones are not exposed as shown.
    QTabBar *barra = w->TC->tabBar();
    QAccessibleInterface *lista = QAccessible::queryAccessibleInterface(barra);
    QCOMPARE(lista->childCount(), barra->count());
    int mostrados = 0, selecionados = 0;
    for (int i = 0; i < lista->childCount(); ++i) {
        QAccessibleInterface *tab = lista->child(i);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), barra->tabText(i));
        QCOMPARE(tab->state().invisible, !barra->isTabVisible(i));
        QCOMPARE(lista->indexOfChild(tab), i);
        mostrados += !tab->state().invisible;
        if (tab->state().selected) {
            ++selecionados;
            QCOMPARE(i, barra->currentIndex());
            QVERIFY(barra->isTabVisible(i));
        }
    }
    QVERIFY(mostrados > 0 && mostrados < barra->count());
    QCOMPARE(selecionados, 1);
}

void TstAcessibilidade::dialogos()
{
    auto w = janela();
    const QList<QDialog *> dialogos = {w->FLogin,         w->FNovoAcesso,       w->FPedidoNovaPassword,
                                       w->FCriaEntidades, w->FCriaUtilizadores, w->FCopias,
                                       w->FConfiguracoes, w->FFerramentas,      w->FEntidades};
    for (QDialog *d : dialogos) {
        d->show();
        QCoreApplication::processEvents();
        verificaArvore(d, d->objectName());
        // Tab in reading order.
        const QList<QWidget *> ordem = Acessibilidade::ordemLeitura(d);
        for (int k = 1; k < ordem.size(); ++k)
            QVERIFY2(leAntes(ordem.at(k - 1), ordem.at(k), d), qPrintable(d->objectName()));
        QWidget *primeiro = nullptr;
        for (QWidget *c : ordem)
            if (c->isVisible() && c->isEnabled()) {
                primeiro = c;
                break;
            }
        if (primeiro) {
            primeiro->setFocus(Qt::TabFocusReason);
            const QList<QWidget *> tabulaveis = alcancaveis(d);
            for (QWidget *c : ordem) {
                if (!tabulaveis.contains(c) || c == primeiro) continue;
                QTest::keyClick(foco(), Qt::Key_Tab);
                QCOMPARE(donoDoFoco(), c);
            }
        }
        d->hide();
        Dialogs::clearScript();
    }
}

void TstAcessibilidade::dialogosEnterEEscape()
{
    auto w = janela();
    // Escape gives the dialog's cancel button (which may do more than close it).
    const QList<std::pair<QDialog *, QPushButton *>> cancela = {
        {w->FLogin, w->FLogin->BLoginCancela},
        {w->FNovoAcesso, w->FNovoAcesso->BNovoAcessoCancela},
        {w->FPedidoNovaPassword, w->FPedidoNovaPassword->BLoginCancela},
        {w->FCriaEntidades, w->FCriaEntidades->BNovoAcessoCancela},
        {w->FCriaUtilizadores, w->FCriaUtilizadores->BNovoAcessoCancela},
        {w->FConfiguracoes, w->FConfiguracoes->BLoginCancela},
        {w->FFerramentas, w->FFerramentas->BSair},
    };
    for (const auto &[d, botao] : cancela) {
        d->show();
        QCoreApplication::processEvents();
        QSignalSpy clique(botao, &QPushButton::clicked);
        QWidget *alvo = d->focusWidget() ? d->focusWidget() : d;
        QTest::keyClick(alvo, Qt::Key_Escape);
        QVERIFY2(clique.count() == 1, qPrintable(d->objectName()));
        QVERIFY2(!d->isVisible(), qPrintable(d->objectName()));
        Dialogs::clearScript();
    }
    // Escape closes the lists that have no cancel button.
    for (QDialog *d : {static_cast<QDialog *>(w->FCopias), static_cast<QDialog *>(w->FEntidades)}) {
        d->show();
        QCoreApplication::processEvents();
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
        QVERIFY2(!d->isVisible(), qPrintable(d->objectName()));
        Dialogs::clearScript();
    }
    // Every dialog with a field has a default button, which Enter gives from the field.
    for (QDialog *d :
         {static_cast<QDialog *>(w->FLogin), static_cast<QDialog *>(w->FNovoAcesso),
          static_cast<QDialog *>(w->FPedidoNovaPassword), static_cast<QDialog *>(w->FCriaEntidades),
          static_cast<QDialog *>(w->FCriaUtilizadores), static_cast<QDialog *>(w->FConfiguracoes),
          static_cast<QDialog *>(w->FCopias), static_cast<QDialog *>(w->FEntidades)}) {
        QPushButton *padrao = nullptr;
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->isDefault()) padrao = b;
        QVERIFY2(padrao, qPrintable(d->objectName()));
    }
    w->FPedidoNovaPassword->show();
    QSignalSpy ok(w->FPedidoNovaPassword->BLoginOK, &QPushButton::clicked);
    QLineEdit *campo = w->FPedidoNovaPassword->findChild<QLineEdit *>();
    QVERIFY(campo);
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_Return);
    QCOMPARE(ok.count(), 1);
    w->FPedidoNovaPassword->hide();
    Dialogs::clearScript();
    // Enter on a focused button presses it, where Qt's buttons answer Space only.
    w->FFerramentas->show();
    QSignalSpy sair(w->FFerramentas->BSair, &QPushButton::clicked);
    w->FFerramentas->BSair->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->FFerramentas->BSair, Qt::Key_Return);
    QCOMPARE(sair.count(), 1);
    QTRY_VERIFY(!w->FFerramentas->isVisible());
    QSignalSpy fecha(w->BFechaPainelLog, &QPushButton::clicked);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->setAlturaPainelErros(200);
    QTRY_VERIFY(w->BFechaPainelLog->isVisible() && w->BFechaPainelLog->isEnabled());
    w->BFechaPainelLog->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w->BFechaPainelLog->hasFocus());
    QTest::keyClick(w->BFechaPainelLog, Qt::Key_Return);
    QVERIFY2(fecha.count() == 1,
             qPrintable(QStringLiteral("modal %1, focus %2")
                            .arg(QApplication::activeModalWidget()
                                     ? QApplication::activeModalWidget()->objectName()
                                     : QStringLiteral("-"),
                                 QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                             : QStringLiteral("-"))));
}

// Enter presses a button made where a deleted one stood: the toolkit forgets a button when it
// is deleted, so that one made later at the same address is watched in its turn (windows and
// their dialogs come and go; a window test failed now and then as the heap reused a place).
void TstAcessibilidade::enterNumBotaoNoLugarDeOutro()
{
    QWidget dono; // no dialog: Qt's own buttons outside one answer Space only
    // The heap gives a deleted button's place to a new one now and then; here always.
    alignas(QPushButton) unsigned char lugar[sizeof(QPushButton)];
    auto *antigo = new (lugar) QPushButton(QStringLiteral("Um"), &dono);
    Acessibilidade::enterPresses(antigo);
    antigo->~QPushButton();
    auto *novo = new (lugar) QPushButton(QStringLiteral("Dois"), &dono);
    const auto fim = qScopeGuard([novo] { novo->~QPushButton(); });
    QCOMPARE(static_cast<void *>(novo), static_cast<void *>(antigo));
    Acessibilidade::enterPresses(novo);
    QSignalSpy clique(novo, &QPushButton::clicked);
    QTest::keyClick(novo, Qt::Key_Return);
    QCOMPARE(clique.count(), 1);
}

// A whole application of type N with the keyboard alone: Tab, typing, Space, Ctrl+Tab, the
// validation and the save shortcuts. No mouse event, no setter.
void TstAcessibilidade::caminhoSoComTeclado()
{
    QTemporaryDir pasta;
    auto w = janela();
    auto tab = [] { QTest::keyClick(foco(), Qt::Key_Tab); };
    auto escreve = [](const QString &texto) { QTest::keyClicks(foco(), texto); };
    QCOMPARE(donoDoFoco(), w->PBTipo); // the window opens on the applicant type
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(foco(), Qt::Key_Down);
    QCOMPARE(w->PBTipo->currentIndex(), 2);
    QVERIFY(w->TC->isVisible());
    tab(); // the session button
    QCOMPARE(donoDoFoco(), w->BInicioSessao);
    tab();
    // The identification page: its fields in order.
    const QList<std::pair<QLineEdit *, QString>> campos = {
        {w->EDesignacao, QStringLiteral("Oficina de luz")},
        {w->ENome, QStringLiteral("Maria Araujo")},
        {w->EMorada, QStringLiteral("Rua da Ponte, 12")},
        {w->ECodigoPostal1, QStringLiteral("4700")},
        {w->ECodigoPostal2, QStringLiteral("123")},
        {w->EDescricaoCodigoPostal, QStringLiteral("Vestral")},
        {w->ECC, QStringLiteral("12345678")},
        {w->ENIF, QStringLiteral("123456789")},
        {w->ETelefone, QStringLiteral("253000000")},
        {w->EEmail, QStringLiteral("maria@exemplo.pt")},
    };
    for (const auto &[campo, texto] : campos) {
        QCOMPARE(donoDoFoco(), campo);
        escreve(texto);
        tab();
    }
    // The occasional-use page.
    QTest::keyClick(foco(), Qt::Key_PageDown, Qt::ControlModifier);
    QVERIFY(w->TIN->isVisible());
    QCOMPARE(donoDoFoco(), w->CBAPb.at(0));
    for (int i = 0; i < 5; ++i)
        tab();
    QCOMPARE(donoDoFoco(), w->CBAPb.at(5));
    QTest::keyClick(foco(), Qt::Key_Space);
    QVERIFY(w->CBAPb.at(5)->isChecked());
    while (donoDoFoco() != w->NBP2 && w->TIN->isAncestorOf(foco()))
        tab();
    QCOMPARE(donoDoFoco(), w->NBP2);
    escreve(QStringLiteral("2"));
    tab();
    QCOMPARE(donoDoFoco(), w->NBDU2);
    escreve(QStringLiteral("10"));
    tab();
    QCOMPARE(w->NBP2->number(), 2.0f);
    QCOMPARE(w->NBDU2->number(), 10.0f);

    // Validate: clean, told without moving the focus.
    QWidget *antes = foco();
    QTest::keyClick(foco(), Qt::Key_F7);
    QCOMPARE(w->vPermiteSubmissao, QStringLiteral("S"));
    QCOMPARE(foco(), antes);
    QCOMPARE(descricaoAcessivel(w->Image5), QStringLiteral("Validação efetuada sem erros!. Atalho: F7"));

    // Save.
    const QString ficheiro = pasta.filePath(QStringLiteral("pontual.dat"));
    Dialogs::setNextFileName(ficheiro);
    QTest::keyClick(foco(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(ficheiro));
    QFile f(ficheiro);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    QVERIFY(conteudo.contains("maria@exemplo.pt"));
    QVERIFY(conteudo.contains("123456789"));
}

// A button drawn in a colour of its own, in any window, reads on a button's background: the
// contrast table above must not miss one.
void TstAcessibilidade::botoesColoridosLegiveis()
{
    auto w = janela();
    const QPalette p = QApplication::palette();
    const QColor fundos[] = {p.color(QPalette::Button), p.color(QPalette::Button).darker(110)};
    static const QRegularExpression cor(QStringLiteral("(?:^|[;\\s{])color:\\s*([^;}]+)"));
    int vistos = 0;
    QList<QWidget *> janelas{w.get()};
    for (QDialog *d : w->findChildren<QDialog *>())
        janelas << d;
    for (QWidget *j : janelas)
        for (QPushButton *b : j->findChildren<QPushButton *>()) {
            const auto m = cor.match(b->styleSheet());
            if (!m.hasMatch()) continue;
            const QColor texto = QColor::fromString(m.captured(1).trimmed());
            QVERIFY2(texto.isValid(), qPrintable(b->objectName() + QLatin1Char(' ') + b->styleSheet()));
            ++vistos;
            for (const QColor &fundo : fundos)
                QVERIFY2(Cores::contraste(texto, fundo) >= 4.5,
                         qPrintable(QStringLiteral("%1 \"%2\": %3 on %4 is %5:1")
                                        .arg(j->objectName(), b->text(), texto.name(), fundo.name())
                                        .arg(Cores::contraste(texto, fundo), 0, 'f', 2)));
        }
    QVERIFY(vistos >= 3);
}

// The contrast of every colour the program draws text with, on every background it meets.
void TstAcessibilidade::contraste()
{
    auto w = janela(); // the palette the program runs with
    const QList<Cores::Par> tabela = Cores::tabela(QApplication::palette());
    QVERIFY(tabela.size() > 20);
    for (const Cores::Par &p : tabela) {
        const double razao = Cores::contraste(p.texto, p.fundo);
        const double minimo = p.grande ? 3.0 : 4.5;
        qInfo().noquote() << QStringLiteral("%1: %2 on %3 = %4:1 (min %5)")
                                 .arg(p.onde, p.texto.name(), p.fundo.name())
                                 .arg(razao, 0, 'f', 2)
                                 .arg(minimo);
        QVERIFY2(razao >= minimo, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                 .arg(p.onde, p.texto.name(), p.fundo.name())
                                                 .arg(razao, 0, 'f', 2)));
    }
    // The measure itself: black on white is 21:1, a colour on itself 1:1.
    QCOMPARE(qRound(Cores::contraste(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(Cores::contraste(QColor(0x2E, 0x8B, 0x57), QColor(0x2E, 0x8B, 0x57)), 1.0);
    // Colours that were darkened keep their hue.
    const QList<std::pair<QColor, QColor>> escurecidas = {
        {QColor(0x2E, 0x8B, 0x57), Cores::sessaoIniciar()},
        {QColor(0xFF, 0x00, 0x00), Cores::sessaoTerminar()},
        {QColor(0xDC, 0x14, 0x3C), Cores::aviso()},
        {QColor(0xD0, 0x00, 0x00), Cores::marcaErro()},
        {QColor(0x00, 0x80, 0x00), Cores::resultadoSemErros()},
        {QColor(0xFF, 0x00, 0x00), Cores::resultadoComErros()},
        {QColor(0x30, 0x8C, 0xC6), Cores::selecao()},
    };
    for (const auto &[antiga, nova] : escurecidas) {
        const int diferenca = std::abs(antiga.hslHue() - nova.hslHue());
        QVERIFY2(std::min(diferenca, 360 - diferenca) <= 3,
                 qPrintable(antiga.name() + QLatin1String(" -> ") + nova.name()));
        QVERIFY(nova.lightness() <= antiga.lightness());
    }
}

// The widgets draw with the colours of the table.
void TstAcessibilidade::coresUsadas()
{
    auto w = janela();
    auto frente = [](QWidget *x) {
        x->ensurePolished();
        return x->palette().color(x->foregroundRole());
    };
    QCOMPARE(frente(w->BInicioSessao), Cores::sessaoIniciar());
    w->aplicaBotaoSessao(true);
    QCOMPARE(frente(w->BInicioSessao), Cores::sessaoTerminar());
    QCOMPARE(frente(w->Label69), Cores::aviso());
    QCOMPARE(frente(w->ErroENIF), Cores::marcaErro());
    QCOMPARE(frente(w->LContribuinte), Cores::cabecalhoTexto());
    QCOMPARE(QApplication::palette().color(QPalette::PlaceholderText), Cores::textoSugestao());
    w->PBTipo->setCurrentIndex(2);
    w->Valida();
    QCOMPARE(w->LResultaValida->palette().color(QPalette::WindowText), Cores::resultadoComErros());
}

void TstAcessibilidade::fatorDaFonte()
{
    // The usual font and one a little larger keep the drawn places; larger ones grow them.
    const QList<std::pair<int, double>> casos = {{11, 1.0}, {12, 1.0}, {13, 1.0}, {14, 1.15},
                                                 {18, 1.5}, {24, 2.0}, {16, 1.35}};
    for (const auto &[altura, fator] : casos)
        QCOMPARE(Escala::fatorPara(altura), fator);
}

void TstAcessibilidade::janelaCabeNoEcra_data()
{
    QTest::addColumn<int>("pixeis");
    QTest::newRow("normal") << 0;
    QTest::newRow("18 px") << 18;
    QTest::newRow("24 px (200 %)") << 24;
}

// Whatever the font, the window fits a small screen: what does not fit scrolls into view,
// header and status line included, and nothing is cut.
void TstAcessibilidade::janelaCabeNoEcra()
{
    QFETCH(int, pixeis);
    const QFont antes = QApplication::font();
    if (pixeis) {
        QFont f = antes;
        f.setPixelSize(pixeis);
        QApplication::setFont(f);
    }
    auto repoe = qScopeGuard([antes] { QApplication::setFont(antes); });
    auto w = janela();
    w->PBTipo->setCurrentIndex(0);
    w->Timer1Timer();
    const QSize ecra(800, 600);
    QVERIFY2(w->minimumSizeHint().width() <= ecra.width() && w->minimumSizeHint().height() <= ecra.height(),
             qPrintable(QStringLiteral("minimum %1x%2")
                            .arg(w->minimumSizeHint().width())
                            .arg(w->minimumSizeHint().height())));
    w->resize(ecra);
    QCoreApplication::processEvents();
    QCOMPARE(w->size(), ecra);
    auto *rolo = w->findChild<QScrollArea *>(QStringLiteral("RoloJanela"));
    QVERIFY(rolo);
    for (QWidget *parte : std::initializer_list<QWidget *>{w->Image11, w->Image8, w->BInicioSessao,
                                                           w->Image10, w->PBTipo, w->LVersao, w->Label69}) {
        // Inside what scrolls, and in view once scrolled to (whole, when it fits the view).
        QVERIFY(rolo->widget()->rect().contains(
            QRect(parte->mapTo(rolo->widget(), QPoint(0, 0)), parte->size())));
        rolo->ensureWidgetVisible(parte, 0, 0);
        QCoreApplication::processEvents();
        const QRect r(parte->mapTo(rolo->viewport(), QPoint(0, 0)), parte->size());
        const QRect vista = rolo->viewport()->rect();
        const bool cabe = r.width() <= vista.width() && r.height() <= vista.height();
        QVERIFY2(cabe ? vista.contains(r) : vista.intersects(r),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a view of %6x%7")
                                .arg(parte->objectName())
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())
                                .arg(rolo->viewport()->width())
                                .arg(rolo->viewport()->height())));
    }
    // The status line holds its whole text.
    const QFontMetrics m(w->LVersao->font());
    QVERIFY(w->LVersao->width() >= m.horizontalAdvance(w->LVersao->text()));
    QVERIFY(w->LVersao->height() >= m.height());
}

void TstAcessibilidade::fonteGrande_data()
{
    QTest::addColumn<int>("pixeis");
    QTest::newRow("normal") << 0;
    QTest::newRow("18 px") << 18;
    QTest::newRow("24 px") << 24;
}

// With the usual font and with large ones, no caption on the form's pages is clipped and no two
// controls overlap.
void TstAcessibilidade::fonteGrande()
{
    QFETCH(int, pixeis);
    const QFont antes = QApplication::font();
    if (pixeis) {
        QFont f = antes;
        f.setPixelSize(pixeis);
        QApplication::setFont(f);
    }
    auto repoe = qScopeGuard([antes] { QApplication::setFont(antes); });
    for (int tipo : {0, 1, 2}) {
        auto w = janela();
        w->PBTipo->setCurrentIndex(tipo);
        if (tipo == 0) w->RGEmp->setChecked(true);
        QCoreApplication::processEvents();
        for (QWidget *pagina : Acessibilidade::paginasVisiveis(*w)) {
            auto *p = static_cast<TabPage *>(pagina);
            if (TabPage *exterior = Componentes::pageOf(p->tabControl())) exterior->activate();
            p->activate();
            QCoreApplication::processEvents();
            auto *conteudo = pagina->findChild<QScrollArea *>()->widget();
            QList<QWidget *> irmaos;
            for (QWidget *c : conteudo->findChildren<QWidget *>()) {
                if (!c->isVisibleTo(conteudo) || c->parentWidget()->inherits("QAbstractSpinBox") ||
                    qobject_cast<QAbstractScrollArea *>(c->parentWidget()) ||
                    qobject_cast<QAbstractScrollArea *>(c->parentWidget() ? c->parentWidget()->parentWidget()
                                                                          : nullptr))
                    continue;
                const QString quem =
                    QStringLiteral("%1 %2 %3").arg(tipo).arg(pagina->objectName(), descreve(c));
                if (auto *l = qobject_cast<QLabel *>(c); l && !l->text().isEmpty()) {
                    const QFontMetrics fm(l->font());
                    if (l->wordWrap())
                        QVERIFY2(l->heightForWidth(l->width()) <= l->height() + 1, qPrintable(quem));
                    else
                        QVERIFY2(fm.horizontalAdvance(l->text()) <= l->width(), qPrintable(quem));
                    QVERIFY2(fm.height() <= l->height() + 1, qPrintable(quem));
                }
                if (c->parentWidget() == conteudo || c->parentWidget()->parentWidget() == conteudo)
                    irmaos << c;
            }
            for (int a = 0; a < irmaos.size(); ++a)
                for (int b = a + 1; b < irmaos.size(); ++b) {
                    QWidget *x = irmaos.at(a), *y = irmaos.at(b);
                    if (x->parentWidget() != y->parentWidget()) continue;
                    QVERIFY2(
                        !desenhado(x).intersects(desenhado(y)),
                        qPrintable(QStringLiteral("%1 %2: %3 overlaps %4 (%5 %6)")
                                       .arg(tipo)
                                       .arg(pagina->objectName(), descreve(x), descreve(y))
                                       .arg(QDebug::toString(desenhado(x)), QDebug::toString(desenhado(y)))));
                }
        }
    }
}

QTEST_MAIN(TstAcessibilidade)
#include "tst_acessibilidade.moc"
