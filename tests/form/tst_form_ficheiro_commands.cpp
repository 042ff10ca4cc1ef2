// The Save and Open commands on the real main window: the session area, the question about
// the server, read-only opening, cancelled dialogs, failed saves, unreadable files and the
// closing question.

#include "FormFileFixture.h"

// Drives the Save and Open commands of the real main window through the shared file fixture, and
// checks what ends up on disk, in the form and among the scripted dialogs. The fixture's
// startSuite, startTest and endTest bracket the suite and each test. janela builds a window, and
// grava and abre run Save and Open with a queued file name. Dialogs supplies queued answers and
// file names and records each message shown. Most tests write a file from one window and read it
// into a second, differently set up window, so saving and opening are checked against each other.
class TstFormFicheiroCommands : public QObject, protected FormFileFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sessionArea_data();
    void sessionArea();
    void serverQuestionOnlyWithSession_data();
    void serverQuestionOnlyWithSession();
    void backOfficeOpensReadOnly();
    void cancelledDialogsDoNothing();
    void failedSaveTellsAndKeepsOldFile();
    void unreadableFilesLeaveFormUnchanged_data();
    void unreadableFilesLeaveFormUnchanged();
    void closingQuestionSaves();
};

void TstFormFicheiroCommands::initTestCase()
{
    startSuite();
}

void TstFormFicheiroCommands::init()
{
    // QTest calls init and cleanup around every data row, so each row gets its own startTest and
    // endTest pair.
    startTest();
}

void TstFormFicheiroCommands::cleanup()
{
    endTest();
}

void TstFormFicheiroCommands::sessionArea_data()
{
    // The saved file always carries ENIF 123456789, as the check on ENIF below shows. So only the
    // 500000000 session NIF gives the warning, and a session without a NIF gives none.
    QTest::addColumn<bool>("sessao");
    QTest::addColumn<QString>("nifSessao");
    QTest::addColumn<bool>("aviso");
    QTest::newRow("no session: area reset") << false << QString() << false;
    QTest::newRow("session, same NIF") << true << QStringLiteral("123456789") << false;
    QTest::newRow("session, other NIF: warning") << true << QStringLiteral("500000000") << true;
    QTest::newRow("session without NIF: no warning") << true << QString() << false;
}

// The file carries the session area and the captions of whoever saved it; the open session
// keeps its own, and without a session the area is reset.
void TstFormFicheiroCommands::sessionArea()
{
    QFETCH(bool, sessao);
    QFETCH(QString, nifSessao);
    QFETCH(bool, aviso);

    // The writing window gets a foreign identity and back-office captions, so any of these values
    // leaking into the reader would show up in the comparisons below.
    auto w1 = janela();
    preenchePontual(*w1);
    w1->LContribuinte->setText(QStringLiteral("999999990"));
    w1->LEntidade->setText(QStringLiteral("Outra entidade"));
    w1->LInfo->setText(QStringLiteral("Submetido"));
    w1->Label5->setText(QStringLiteral("Abrir pasta"));
    w1->Label6->setText(QStringLiteral("Entidades"));
    const QString fileName = grava(*w1, QStringLiteral("sessao.dat"));

    auto w2 = janela();
    w2->cSessaoIniciada = sessao;
    if (sessao) {
        w2->LContribuinte->setText(nifSessao);
        w2->LEntidade->setText(QStringLiteral("Entidade da sessão"));
        w2->LInfo->setText(QStringLiteral("Informação"));
        w2->BInicioSessao->setText(QStringLiteral("Terminar sessão"));
        // Only a session makes Open ask whether to restore from the server; answering No lets the
        // local file be read.
        Dialogs::setNextAnswer(Dialogs::Answer::No); // "Deseja repor do servidor?"
    }
    abre(*w2, fileName);

    QCOMPARE(w2->ENIF->text(), QStringLiteral("123456789"));
    QCOMPARE(w2->cSessaoIniciada, sessao);
    // LContribuinte keeps the reader's own value in every row: the session NIF, or empty without a
    // session, never the file's 999999990.
    QCOMPARE(w2->LContribuinte->text(), nifSessao);
    QCOMPARE(w2->LEntidade->text(), sessao ? QStringLiteral("Entidade da sessão") : QString());
    QCOMPARE(w2->LInfo->text(), sessao ? QStringLiteral("Informação") : QString());
    QCOMPARE(w2->BInicioSessao->text(),
             sessao ? QStringLiteral("Terminar sessão") : QStringLiteral("Iniciar sessão"));
    // A reader that is not back office gets the Validar and Submeter captions, whatever captions
    // the file held.
    QCOMPARE(w2->Label5->text(), QStringLiteral("Validar"));
    QCOMPARE(w2->Label6->text(), QStringLiteral("Submeter"));

    const bool avisado = Dialogs::shownTexts().contains(
        QStringLiteral("Atenção!\r\nO NIF inserido não é igual ao da identidade que iniciou sessão."));
    QCOMPARE(avisado, aviso);
}

void TstFormFicheiroCommands::serverQuestionOnlyWithSession_data()
{
    // sim is the answer given to the server question, pergunta says whether the question must
    // appear, and ficheiro says whether Save leaves a local file. TipoUser 2 is never asked, even
    // with a session, so its Yes is never queued.
    QTest::addColumn<bool>("sessao");
    QTest::addColumn<int>("tipoUser");
    QTest::addColumn<bool>("sim");
    QTest::addColumn<bool>("pergunta");
    QTest::addColumn<bool>("ficheiro");
    QTest::newRow("no session") << false << 0 << false << false << true;
    QTest::newRow("session, No") << true << 0 << false << true << true;
    QTest::newRow("session, Yes") << true << 1 << true << true << false;
    QTest::newRow("back office with session") << true << 2 << true << false << true;
}

// Yes to the server means no local file is written and no file is opened.
void TstFormFicheiroCommands::serverQuestionOnlyWithSession()
{
    QFETCH(bool, sessao);
    QFETCH(int, tipoUser);
    QFETCH(bool, sim);
    QFETCH(bool, pergunta);
    QFETCH(bool, ficheiro);

    auto w = janela();
    preenchePontual(*w);
    w->cSessaoIniciada = sessao;
    w->TipoUser = qint16(tipoUser);
    w->LContribuinte->setText(QStringLiteral("123456789"));
    const Dialogs::Answer answer = sim ? Dialogs::Answer::Yes : Dialogs::Answer::No;

    // An answer is queued only when the question is expected.
    if (pergunta) Dialogs::setNextAnswer(answer);
    const QString fileName = grava(*w, QStringLiteral("servidor.dat"));
    QCOMPARE(QFile::exists(fileName), ficheiro);
    QCOMPARE(Dialogs::shownTexts().contains(QStringLiteral("Deseja fazer cópia no servidor?")), pergunta);

    auto w2 = janela();
    // This also clears the record of texts shown during the Save above, so the next check sees
    // only what Open showed.
    Dialogs::clearScript();
    w2->cSessaoIniciada = sessao;
    w2->TipoUser = qint16(tipoUser);
    if (pergunta) Dialogs::setNextAnswer(answer);
    // With Yes no file dialog opens: the queued name stays unused.
    const QString outro = m_dir->filePath(QStringLiteral("nada.txt"));
    Dialogs::setNextFileName(outro);
    QTest::mouseClick(w2->Image2, Qt::LeftButton);
    QCOMPARE(Dialogs::shownTexts().contains(QStringLiteral("Deseja repor do servidor?")), pergunta);
    // This call drains the file name queued above. An empty result means the click already took it
    // through the Open dialog, and a non-empty one means no dialog opened. Example: the row
    // session, Yes leaves nada.txt queued, so dialogoAberto is false, matching !(true && true).
    const bool dialogoAberto = Dialogs::openFileName(nullptr, QString(), QString()).isEmpty();
    QCOMPARE(dialogoAberto, !(pergunta && sim));
}

void TstFormFicheiroCommands::backOfficeOpensReadOnly()
{
    auto w1 = janela();
    // The file is written by a normal user and then read by TipoUser 2.
    preencheEmpresa(*w1, m_dir->path());
    const QString fileName = grava(*w1, QStringLiteral("bo.dat"));

    auto w2 = janela();
    w2->TipoUser = 2;
    abre(*w2, fileName);
    // Back office opens with no question or message. Its data fields come in read-only or
    // disabled, while CBLoc and the session button stay usable and the captions switch to Abrir
    // pasta and Entidades.
    QVERIFY(Dialogs::shown().isEmpty());
    QCOMPARE(w2->ENome->text(), w1->ENome->text());
    QVERIFY(w2->ENome->isReadOnly());
    QVERIFY(w2->MDP->isReadOnly());
    QVERIFY(!w2->EFormaJuridica->isEnabled());
    QVERIFY(!w2->BS6->isEnabled());
    QVERIFY(w2->CBLoc->isEnabled());
    QVERIFY(w2->BInicioSessao->isEnabled());
    QCOMPARE(w2->Label5->text(), QStringLiteral("Abrir pasta"));
    QCOMPARE(w2->Label6->text(), QStringLiteral("Entidades"));
}

void TstFormFicheiroCommands::cancelledDialogsDoNothing()
{
    auto w = janela();
    preenchePontual(*w);
    // estado snapshots the form, so the last check proves that none of the three clicks changed
    // it.
    const auto antes = estado(*w);
    // No file name is queued for these two clicks, and the third gets an explicitly empty name;
    // each must act as a cancelled dialog.
    QTest::mouseClick(w->Image1, Qt::LeftButton);
    QTest::mouseClick(w->Image2, Qt::LeftButton);
    Dialogs::setNextFileName(QString());
    QTest::mouseClick(w->Image2, Qt::LeftButton);
    QVERIFY(Dialogs::shown().isEmpty());
    // Nothing may be written to the test folder, not even a side file.
    QVERIFY(QDir(m_dir->path()).isEmpty());
    QCOMPARE(estado(*w), antes);
}

// A save that cannot be completed says so, with the reason, and the previous file stays.
void TstFormFicheiroCommands::failedSaveTellsAndKeepsOldFile()
{
    auto w = janela();
    preenchePontual(*w);
    const QString fileName = grava(*w, QStringLiteral("velho.dat"));
    // The first save's bytes are kept so the failed save can be compared with them byte for byte.
    const QByteArray velho = [&] {
        QFile f(fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!velho.isEmpty());

    // A folder where a side file must go makes the save fail half-way.
    const QString sideFile = m_dir->filePath(QStringLiteral("velho/DSEntidadesCAE.dat"));
    QVERIFY(QFile::remove(sideFile));
    QVERIFY(QDir().mkpath(sideFile + QStringLiteral("/bloqueio")));
    w->ENome->setText(QStringLiteral("Outro nome"));
    grava(*w, QStringLiteral("velho.dat"));

    // The save must show exactly one error, whose text adds a reason after the fixed prefix; the
    // size check rules out an empty reason.
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Shown::Error);
    QVERIFY(
        Dialogs::shown().first().text.startsWith(QStringLiteral("Não foi possível gravar o ficheiro:\n")));
    QVERIFY(Dialogs::shown().first().text.size() >
            QStringLiteral("Não foi possível gravar o ficheiro:\n").size());
    // The main file still holds the first save's bytes, although ENome has changed since.
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), velho);

    // A name in a folder that cannot exist.
    Dialogs::clearScript();
    // A plain file named ficheiro keeps the folder ficheiro/sub from being created.
    QFile bloqueio(m_dir->filePath(QStringLiteral("ficheiro")));
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    grava(*w, QStringLiteral("ficheiro/sub/x.dat"));
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(
        Dialogs::shown().first().text.startsWith(QStringLiteral("Não foi possível gravar o ficheiro:\n")));
}

void TstFormFicheiroCommands::unreadableFilesLeaveFormUnchanged_data()
{
    // conteudo is written to mau.dat only when existe is set. The rows cover a missing file, an
    // empty one, cut-off JSON, a top-level array instead of an object, and raw bytes.
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<bool>("existe");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("not JSON") << QByteArray("{\"ENome\":{\"data\":\"x\"") << true;
    QTest::newRow("array") << QByteArray("[{\"ENome\":{\"data\":\"x\"}}]") << true;
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe", 4) << true;
}

void TstFormFicheiroCommands::unreadableFilesLeaveFormUnchanged()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(bool, existe);
    const QString fileName = m_dir->filePath(QStringLiteral("mau.dat"));
    if (existe) {
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    auto w = janela();
    preencheEmpresa(*w, m_dir->path());
    // A filled form and an identity give the snapshot values that any partial load would
    // overwrite.
    w->LContribuinte->setText(QStringLiteral("123456789"));
    const auto antes = estado(*w);
    abre(*w, fileName);

    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Shown::Error);
    QVERIFY(Dialogs::shown().first().text.startsWith(QStringLiteral("Não foi possível abrir o ficheiro:\n")));
    // diferencas lists each changed item, and joining them into the failure message names what the
    // bad file altered.
    const QStringList diff = diferencas(antes, estado(*w));
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('\n'))));
}

// Yes to the closing question runs Save, with its dialog.
void TstFormFicheiroCommands::closingQuestionSaves()
{
    auto w = janela();
    w->show();
    preenchePontual(*w);
    const QString fileName = m_dir->filePath(QStringLiteral("ao-sair.dat"));
    // Two things are queued: Yes for the closing question, then the name for the Save dialog that
    // follows it.
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    Dialogs::setNextFileName(fileName);
    w->close();
    QVERIFY(QFile::exists(fileName));
    // Each field is stored as an object whose data key holds the value, as read here for ENIF.
    QCOMPARE(
        leJson(fileName).value(QStringLiteral("ENIF")).toObject().value(QStringLiteral("data")).toString(),
        QStringLiteral("123456789"));
}

QTEST_MAIN(TstFormFicheiroCommands)
#include "tst_form_ficheiro_commands.moc"
