// Use with a screen reader: the accessibility tree of the main window and of every dialog, the
// names and descriptions it reads, the marks and outcomes it is told, and password fields kept
// out of its events.

#include "AccessibilityChecks.h"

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
    void anunciosChegamAoLeitor();
    void senhaForaDosEventos();
    void nomesEstaveis();
    void dialogos();

private:
    std::unique_ptr<ProgramaTeste> m_programa;
};

void TstAcessibilidade::init()
{
    m_programa = preparaPrograma();
}

void TstAcessibilidade::cleanup()
{
    m_programa.reset();
}

void TstAcessibilidade::janelaPrincipal_data()
{
    addApplicantTypeRows();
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

QTEST_MAIN(TstAcessibilidade)
#include "tst_acessibilidade.moc"
