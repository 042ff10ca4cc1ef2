// The printout beyond the window's own values: Orvela --pdf of a saved form, the system's
// locale, the logos drawn as outlines, and the real preview's "Exportar PDF".

#include "PrintFixture.h"

class TstImpressaoPdfProgram : public QObject, protected PrintFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pdfDeFicheiro_data();
    void pdfDeFicheiro();
    void localeDoSistema_data();
    void localeDoSistema();
    void logotiposVetoriais();
    void previsualizacaoExportaPdf();
};

// Qt calls initTestCase once before any test, so whatever startSuite prepares is shared by every
// test below; init and cleanup wrap each test and each data row.
void TstImpressaoPdfProgram::initTestCase()
{
    startSuite();
}

void TstImpressaoPdfProgram::init()
{
    startTest();
}

void TstImpressaoPdfProgram::cleanup()
{
    endTest();
}

// Each row gives a case key, the exit code the program must return, and a text that must appear in
// its standard error. Only missing arguments give code 2; every other failure gives 1.
void TstImpressaoPdfProgram::pdfDeFicheiro_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("formulário") << "formulario" << 0 << "";
    QTest::newRow("ficheiro em falta") << "falta" << 1 << "não existe";
    QTest::newRow("não é JSON") << "malformado" << 1 << "não é um ficheiro de candidatura";
    QTest::newRow("vazio") << "vazio" << 1 << "vazio";
    QTest::newRow("sem tipo de entidade") << "semtipo" << 1 << "não tem tipo de entidade";
    QTest::newRow("argumentos em falta") << "argumentos" << 2 << "Utilização";
    QTest::newRow("saída numa pasta que não existe") << "saida" << 1 << "Não foi possível escrever";
}

void TstImpressaoPdfProgram::pdfDeFicheiro()
{
    QFETCH(QString, caso);
    QFETCH(int, estado);
    QFETCH(QString, mensagem);
    // For "falta" nothing is ever written here, so the program is handed a path to a file that
    // does not exist. For "argumentos" the path is not passed at all.
    QString dat = m_dir->filePath(QStringLiteral("form.dat"));
    // "saida" saves a complete, valid form, so the unwritable output folder is the only thing that
    // can make it fail.
    if (caso == QLatin1String("formulario") || caso == QLatin1String("saida")) {
        auto w = janela();
        preenche(*w, Tipo::SemEmpresa, m_dir->path());
        dat = gravaFormulario(*w, QStringLiteral("form.dat"));
    } else if (caso == QLatin1String("semtipo")) {
        auto w = janela();
        preencheIdentificacao(*w);
        dat = gravaFormulario(*w, QStringLiteral("form.dat"));
    } else if (caso == QLatin1String("malformado") || caso == QLatin1String("vazio")) {
        QFile f(dat);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (caso == QLatin1String("malformado")) f.write("{\"PBTipo\": ");
    }
    // Every case except the two that pass no usable form must have a file on disk before the
    // program runs. This way a failure checked below comes from the program and not from this
    // setup.
    QVERIFY(caso == QLatin1String("falta") || caso == QLatin1String("argumentos") || QFile::exists(dat));

    // The "nao-existe" folder is never created, so writing the PDF there must fail.
    const QString pdf =
        m_dir->filePath(caso == QLatin1String("saida") ? QStringLiteral("nao-existe/saida.pdf")
                                                       : QStringLiteral("saida.pdf"));
    QProcess orvela;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display: the program chooses its platform itself.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The expected "4,00" below uses a decimal comma, so the locale is fixed here rather than
    // taken from the machine running the tests.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_PT.UTF-8"));
    orvela.setProcessEnvironment(env);
    // Without the form path, --pdf is followed by only one argument, which must give the usage
    // message and code 2.
    const QStringList args = caso == QLatin1String("argumentos")
                                 ? QStringList{QStringLiteral("--pdf"), pdf}
                                 : QStringList{QStringLiteral("--pdf"), pdf, dat};
    orvela.start(QStringLiteral(ORVELA_PROGRAM), args);
    // waitForFinished returns false after 120 s, so a program that hangs fails the test instead of
    // blocking it.
    QVERIFY(orvela.waitForFinished(120000));
    const QString erros = QString::fromUtf8(orvela.readAllStandardError());
    // A crash ends with CrashExit and fails here, before the exit code is compared. On a wrong
    // code, the program's standard error becomes the failure message.
    QCOMPARE(orvela.exitStatus(), QProcess::NormalExit);
    QVERIFY2(orvela.exitCode() == estado, qPrintable(erros));
    if (estado != 0) {
        QVERIFY2(erros.contains(mensagem), qPrintable(erros));
        // A failed run must not leave a partial PDF at the output path.
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    const QString texto = textoPdf(pdf);
    QCOMPARE(paginasDe(texto), 2);
    QVERIFY(temLinha(texto, {"Nome:", "Maria Conceição Araújo"}));
    QVERIFY(temLinha(texto, {"Tenciona constituir empresa ou associação no Concelho de Vestral?", "Sim"}));
    QVERIFY(temLinha(texto, {"Nº de postos de trabalho pretendidos:", "4,00"}));
    QVERIFY(texto.contains(QStringLiteral("Página 2 de 2")));
}

// Under a system without a locale (C, POSIX: a fresh machine, a container) the program prints
// in Portugal's forms; any other system locale keeps its own.
void TstImpressaoPdfProgram::localeDoSistema_data()
{
    // Three locale-less settings must all give kPortugues; en_US is the control that keeps its own
    // English forms.
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QLocale>("esperado");
    QTest::newRow("C") << "C" << kPortugues;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << kPortugues;
    QTest::newRow("POSIX") << "POSIX" << kPortugues;
    QTest::newRow("en_US") << "en_US.UTF-8" << kIngles;
}

void TstImpressaoPdfProgram::localeDoSistema()
{
    QFETCH(QString, lcAll);
    QFETCH(QLocale, esperado);
    QString dat;
    {
        // The window only lives inside this block; only the saved form's path is kept for the run.
        auto w = janela();
        preenche(*w, Tipo::Empresa, m_dir->path());
        dat = gravaFormulario(*w, QStringLiteral("form.dat"));
    }
    const QString pdf = m_dir->filePath(QStringLiteral("saida.pdf"));
    QProcess orvela;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // With LANG, LANGUAGE, LC_NUMERIC and LC_TIME removed, the value of lcAll is the only locale
    // setting the program receives.
    env.remove(QStringLiteral("LANG"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.remove(QStringLiteral("LC_TIME"));
    env.insert(QStringLiteral("LC_ALL"), lcAll);
    orvela.setProcessEnvironment(env);
    orvela.start(QStringLiteral(ORVELA_PROGRAM), {QStringLiteral("--pdf"), pdf, dat});
    QVERIFY(orvela.waitForFinished(120000));
    QVERIFY2(orvela.exitCode() == 0, orvela.readAllStandardError().constData());
    const QString texto = textoPdf(pdf);

    // The expected strings are built in this process by the same Impressao formatters, called
    // after making the expected locale the default.
    QLocale::setDefault(esperado);
    QVERIFY2(texto.contains(QStringLiteral("Vestral, ") + Impressao::dataPorExtenso(QDate::currentDate())),
             qPrintable(texto));
    // Under Portugal's forms, 5000.5 comes out as "5 000,50 €". The separators may be
    // non-space-breaking characters, so every whitespace character is turned into a plain space
    // before comparing.
    QString capital = Impressao::formatoMoeda(5000.5);
    for (QChar &c : capital)
        if (c.isSpace()) c = QLatin1Char(' '); // as textoPdf gives them
    QVERIFY2(temLinha(texto, {QStringLiteral("Capital social:"), capital}), qPrintable(capital));
    QVERIFY(temLinha(texto,
                     {QStringLiteral("Nº de postos de trabalho pretendidos:"), Impressao::formatoNumero(3)}));
    // The constitution date and the 5000.5 capital come from the Tipo::Empresa form saved above.
    if (esperado == kPortugues) {
        // Read back and printed in Portugal's short form, never "14 Mar 2019".
        QVERIFY(temLinha(texto, {QStringLiteral("Data de constituição:"), QStringLiteral("14/03/2019")}));
        QVERIFY(texto.contains(QStringLiteral("5 000,50 €")));
        QVERIFY(!texto.contains(QStringLiteral("December")));
    }
}

// The logos are drawn on the page as outlines, not pasted as pictures: the PDF holds no
// raster image at all, and the crest's red and the rings' colours are there at print
// resolution, with edges as sharp as the printer's dots.
void TstImpressaoPdfProgram::logotiposVetoriais()
{
    // The PDF path below assumes this first print writes impressao-0.pdf into m_dir.
    auto w = janela();
    preenche(*w, Tipo::Pontual, m_dir->path());
    QVERIFY(!imprime(*w).isEmpty());
    const QString pdf = m_dir->filePath(QStringLiteral("impressao-0.pdf"));

    QProcess imagens;
    // pdfimages comes from Poppler and must be on the PATH. With -list it only prints a table of
    // the images in the file.
    imagens.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY(imagens.waitForFinished(60000));
    QCOMPARE(imagens.exitCode(), 0);
    // A header line, a rule, and one line per image.
    const QStringList linhas =
        QString::fromUtf8(imagens.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly two lines means the table has no rows at all. A single embedded image would make
    // three.
    QVERIFY2(linhas.size() == 2, qPrintable(linhas.join(QLatin1Char('\n'))));

    // The top of page 1 at 600 dpi: the logos' band (30 mm from the left, 5 mm from the top,
    // 155 by 24 mm).
    const auto px = [](double mm) { return QString::number(qRound(mm / 25.4 * 600)); };
    const QString base = m_dir->filePath(QStringLiteral("logos"));
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-x"), px(30),
                  QStringLiteral("-y"), px(5), QStringLiteral("-W"), px(155), QStringLiteral("-H"), px(24),
                  QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    QVERIFY(raster.waitForFinished(120000));
    QCOMPARE(raster.exitCode(), 0);
    const QImage logos(base + QStringLiteral(".png"));
    QVERIFY(!logos.isNull());
    // Colours are close when the summed per-channel difference is under 24. For example,
    // (190,34,52) against the red is off by 12 and counts, while (200,40,52) is off by 28 and does
    // not.
    const auto perto = [](QRgb a, QColor b) {
        return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue()) < 24;
    };
    const QColor vermelho(178, 34, 52), amarelo(255, 193, 7), ciano(0, 188, 212);
    int nVermelho = 0, nAmarelo = 0, nCiano = 0;
    // The loop visits every second row and column, so it samples a quarter of the pixels, and the
    // thresholds below count sampled pixels only.
    for (int y = 0; y < logos.height(); y += 2)
        for (int x = 0; x < logos.width(); x += 2) {
            const QRgb p = logos.pixel(x, y);
            nVermelho += perto(p, vermelho);
            nAmarelo += perto(p, amarelo);
            nCiano += perto(p, ciano);
        }
    // On failure, the three counts are shown in the order red, yellow, cyan.
    QVERIFY2(nVermelho > 1000 && nAmarelo > 100 && nCiano > 100,
             qPrintable(QStringLiteral("%1 %2 %3").arg(nVermelho).arg(nAmarelo).arg(nCiano)));

    // Across the crest's left edge (its logo starts 84 mm from the margin), halfway down:
    // from the white of the paper to the gold rim in a pixel or two, where a picture scaled
    // up from 96 pixels smears over several.
    int mistos = 0, maxMistos = -1;
    // mistos counts the non-white pixels in a row that are not yet the rim, and resets on every
    // white pixel. On the first gold or red pixel the run is recorded and the scan stops. For
    // example, white, two grey pixels, then gold gives 2 and passes, while four grey pixels fail.
    // If the row never reaches gold or red, maxMistos stays at -1 and fails.
    const int y = logos.height() / 2;
    // px(84) is 1984 pixels into the cropped band.
    for (int x = px(84).toInt(); x < logos.width(); ++x) {
        const QRgb p = logos.pixel(x, y);
        const bool branco = qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245;
        if (branco) {
            mistos = 0;
            continue;
        }
        // This gold, (255,215,0), is a different colour from the yellow counted above; red is
        // accepted too, in case the rim is missed.
        if (perto(p, QColor(255, 215, 0)) || perto(p, vermelho)) {
            maxMistos = std::max(maxMistos, mistos);
            break;
        }
        ++mistos;
    }
    QVERIFY2(maxMistos >= 0 && maxMistos <= 3, qPrintable(QString::number(maxMistos)));
}

// The real preview: it shows the pages of the printout, and its "Exportar PDF" writes them.
void TstImpressaoPdfProgram::previsualizacaoExportaPdf()
{
    auto w = janela();
    preenche(*w, Tipo::Pontual, m_dir->path());
    const QString pdf = m_dir->filePath(QStringLiteral("exportado.pdf"));
    // Gives the export a file name in advance, so it writes to pdf without anyone answering a file
    // prompt.
    Dialogs::setNextFileName(pdf);

    int paginasVistas = -1;
    bool exportou = false;
    // The preview is modal, and mouseClick only returns once it closes, so this handler has to be
    // queued beforehand and runs inside the dialog's own event loop. It looks for the dialog every
    // 50 ms, up to 100 more times. It is a std::function so that it can schedule itself again.
    std::function<void(int)> naPrevisualizacao = [&](int tentativas) {
        auto *dialogo = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialogo) {
            if (tentativas > 0)
                QTimer::singleShot(50, [&, tentativas] { naPrevisualizacao(tentativas - 1); });
            return;
        }
        // The page count is read before the export, from the preview widget inside the dialog.
        if (auto *vista = dialogo->findChild<QPrintPreviewWidget *>()) paginasVistas = vista->pageCount();
        // Any action whose text is exactly "Exportar PDF" is triggered; if none matches, exportou
        // stays false and the test fails.
        for (QAction *acao : dialogo->findChildren<QAction *>())
            if (acao->text() == QLatin1String("Exportar PDF")) {
                acao->trigger();
                exportou = true;
            }
        // Rejecting closes the dialog and ends its event loop, which lets mouseClick return.
        dialogo->reject();
    };
    QTimer::singleShot(0, [&] { naPrevisualizacao(100); });

    // With the preview hook cleared, clicking Image4 shows the real QPrintPreviewDialog.
    // Afterwards the hook is put back to record prepared reports in m_previsualizados.
    Impressao::setPrevisualizador({});
    QTest::mouseClick(w->Image4, Qt::LeftButton);
    Impressao::setPrevisualizador(
        [this](QWidget *, const Impressao::Relatorio &preparado) { m_previsualizados << preparado; });

    QVERIFY(exportou);
    QCOMPARE(paginasVistas, 2);
    const QString texto = textoPdf(pdf);
    QCOMPARE(paginasDe(texto), 2);
    QVERIFY(temLinha(texto, {"Nº de dias de utilização pretendidos:", "10,00"}));
}

QTEST_MAIN(TstImpressaoPdfProgram)
#include "tst_impressao_pdf_program.moc"
