// Use without a mouse: the focus order, the page and command shortcuts, the error list, the
// print preview, Enter and Escape in every dialog, and the keyboard road of a whole
// application.

#include "AccessibilityChecks.h"

class TstAcessibilidadeKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ordemDoFocoPorPagina_data();
    void ordemDoFocoPorPagina();
    void separadoresComCtrlTab();
    void listaDeErrosComEnter();
    void listaDeErrosMostraOCampo();
    void focoVoltaDepoisDoComando_data();
    void focoVoltaDepoisDoComando();
    void previsualizacaoPorTeclado();
    void atalhosSemRato();
    void dialogosEnterEEscape();
    void enterNumBotaoNoLugarDeOutro();
    void caminhoSoComTeclado();

private:
    std::unique_ptr<ProgramaTeste> m_programa;
};

void TstAcessibilidadeKeyboard::init()
{
    m_programa = preparaPrograma();
}

void TstAcessibilidadeKeyboard::cleanup()
{
    m_programa.reset();
}

void TstAcessibilidadeKeyboard::ordemDoFocoPorPagina_data()
{
    addApplicantTypeRows();
}

// Tab goes once through every control shown, the toolbar first, each page in reading order,
// then its tab bar.
void TstAcessibilidadeKeyboard::ordemDoFocoPorPagina()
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

void TstAcessibilidadeKeyboard::separadoresComCtrlTab()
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

void TstAcessibilidadeKeyboard::listaDeErrosComEnter()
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
void TstAcessibilidadeKeyboard::listaDeErrosMostraOCampo()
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

void TstAcessibilidadeKeyboard::focoVoltaDepoisDoComando_data()
{
    QTest::addColumn<QString>("comando");
    QTest::newRow("Gravar (file dialog)") << "gravar";
    QTest::newRow("Imprimir (preview)") << "imprimir";
    QTest::newRow("Validar") << "validar";
}

// After a command's dialog the focus is where the user left it, not on the first command.
void TstAcessibilidadeKeyboard::focoVoltaDepoisDoComando()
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
void TstAcessibilidadeKeyboard::previsualizacaoPorTeclado()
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
void TstAcessibilidadeKeyboard::atalhosSemRato()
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

void TstAcessibilidadeKeyboard::dialogosEnterEEscape()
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
void TstAcessibilidadeKeyboard::enterNumBotaoNoLugarDeOutro()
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
void TstAcessibilidadeKeyboard::caminhoSoComTeclado()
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

QTEST_MAIN(TstAcessibilidadeKeyboard)
#include "tst_acessibilidade_keyboard.moc"
