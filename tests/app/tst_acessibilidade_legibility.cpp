// What can be read: the contrast of every colour the program draws text with, and a window
// that fits the screen with no caption clipped at large fonts.

#include "AccessibilityChecks.h"

namespace {

// The usual font and two large ones (the second twice the usual height), as a test's rows.
void tamanhosDeFonte()
{
    QTest::addColumn<int>("pixeis");
    QTest::newRow("normal") << 0;
    QTest::newRow("18 px") << 18;
    QTest::newRow("24 px (200 %)") << 24;
}

// The application's font at `pixeis` (the usual one for 0) until the guard goes.
[[nodiscard]] auto comFonte(int pixeis)
{
    const QFont antes = QApplication::font();
    if (pixeis) {
        QFont f = antes;
        f.setPixelSize(pixeis);
        QApplication::setFont(f);
    }
    return qScopeGuard([antes] { QApplication::setFont(antes); });
}

} // namespace

class TstAcessibilidadeLegibility : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void contraste();
    void botoesColoridosLegiveis();
    void coresUsadas();
    void fatorDaFonte();
    void janelaCabeNoEcra_data();
    void janelaCabeNoEcra();
    void fonteGrande_data();
    void fonteGrande();

private:
    std::unique_ptr<ProgramaTeste> m_programa;
};

void TstAcessibilidadeLegibility::init()
{
    m_programa = preparaPrograma();
}

void TstAcessibilidadeLegibility::cleanup()
{
    m_programa.reset();
}

// A button drawn in a colour of its own, in any window, reads on a button's background: the
// contrast table above must not miss one.
void TstAcessibilidadeLegibility::botoesColoridosLegiveis()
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
void TstAcessibilidadeLegibility::contraste()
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
void TstAcessibilidadeLegibility::coresUsadas()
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

void TstAcessibilidadeLegibility::fatorDaFonte()
{
    // The usual font and one a little larger keep the drawn places; larger ones grow them.
    const QList<std::pair<int, double>> casos = {{11, 1.0}, {12, 1.0}, {13, 1.0}, {14, 1.15},
                                                 {18, 1.5}, {24, 2.0}, {16, 1.35}};
    for (const auto &[altura, fator] : casos)
        QCOMPARE(Escala::fatorPara(altura), fator);
}

void TstAcessibilidadeLegibility::janelaCabeNoEcra_data()
{
    tamanhosDeFonte();
}

// Whatever the font, the window fits a small screen: what does not fit scrolls into view,
// header and status line included, and nothing is cut.
void TstAcessibilidadeLegibility::janelaCabeNoEcra()
{
    QFETCH(int, pixeis);
    const auto repoe = comFonte(pixeis);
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

void TstAcessibilidadeLegibility::fonteGrande_data()
{
    tamanhosDeFonte();
}

// With the usual font and with large ones, no caption on the form's pages is clipped and no two
// controls overlap.
void TstAcessibilidadeLegibility::fonteGrande()
{
    QFETCH(int, pixeis);
    const auto repoe = comFonte(pixeis);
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

QTEST_MAIN(TstAcessibilidadeLegibility)
#include "tst_acessibilidade_legibility.moc"
