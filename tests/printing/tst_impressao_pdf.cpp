// The printout of the real main window, read back from the PDF file as text (pdftotext
// -layout): values in their places and forms, pages and footers, the type E sections, the
// shareholder table over pages, long memos, and Orvela --pdf.

#include "Formatos.h"
#include "FormularioTeste.h"
#include "ImpressaoJanela.h"
#include "Paginacao.h"
#include "SaveStateHelper.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace FormularioTeste;
Q_DECLARE_METATYPE(FormularioTeste::Tipo)

namespace {

const QLocale kPortugues(QLocale::Portuguese, QLocale::Portugal);
const QLocale kIngles(QLocale::English, QLocale::UnitedStates);

// The text of a PDF file, blanks of any kind as plain blanks; pages end with a form feed.
QString textoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    QString texto = QString::fromUtf8(p.readAllStandardOutput());
    for (QChar &c : texto)
        if (c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\f')) c = QLatin1Char(' ');
    return texto;
}

// One line of the text holds all the parts, in this order.
bool temLinha(const QString &texto, const QStringList &partes)
{
    for (const QString &linha : texto.split(QLatin1Char('\n'))) {
        qsizetype desde = 0;
        bool todas = true;
        for (const QString &parte : partes) {
            desde = linha.indexOf(parte, desde);
            if (desde < 0) {
                todas = false;
                break;
            }
            desde += parte.size();
        }
        if (todas) return true;
    }
    return false;
}

int paginasDe(const QString &texto)
{
    return int(texto.count(QLatin1Char('\f')));
}

} // namespace

class TstImpressaoPdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tiposPreenchidos_data();
    void tiposPreenchidos();
    void semTipoNaoMostraNada();
    void associacaoSemTabelaDeSocios();
    void empresaSemSocios();
    void trintaSocios();
    void textosLongosInteiros();
    void segundaImpressaoSemValoresAntigos();
    void pdfDeFicheiro_data();
    void pdfDeFicheiro();
    void localeDoSistema_data();
    void localeDoSistema();
    void logotiposVetoriais();
    void previsualizacaoExportaPdf();

private:
    std::unique_ptr<TFVestralOrvela> janela();
    // Presses "Imprimir" and writes what the preview would show to a PDF; its text.
    QString imprime(TFVestralOrvela &w);
    QString gravaFormulario(TFVestralOrvela &w, const QString &nome);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProgramaTeste> m_programa;
    QList<Impressao::Relatorio> m_previsualizados;
};

void TstImpressaoPdf::initTestCase()
{
    m_programa = std::make_unique<ProgramaTeste>();
    Dialogs::setScripted(true);
    Impressao::setPrevisualizador(
        [this](QWidget *, const Impressao::Relatorio &preparado) { m_previsualizados << preparado; });
}

void TstImpressaoPdf::init()
{
    QLocale::setDefault(kPortugues);
    Dialogs::clearScript();
    m_previsualizados.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstImpressaoPdf::cleanup()
{
    m_dir.reset();
    QLocale::setDefault(kPortugues);
}

std::unique_ptr<TFVestralOrvela> TstImpressaoPdf::janela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    paraRelogio(*w);
    return w;
}

QString TstImpressaoPdf::imprime(TFVestralOrvela &w)
{
    const qsizetype antes = m_previsualizados.size();
    QTest::mouseClick(w.Image4, Qt::LeftButton);
    if (m_previsualizados.size() != antes + 1) {
        qWarning() << "no preview:" << Dialogs::shownTexts();
        return QString();
    }
    const QString pdf = m_dir->filePath(QStringLiteral("impressao-%1.pdf").arg(antes));
    QString erro;
    if (!Impressao::escrevePdf(pdf, Impressao::compoe(m_previsualizados.last()),
                               Impressao::imagensLogotipos(), &erro))
        qWarning() << erro;
    return textoPdf(pdf);
}

QString TstImpressaoPdf::gravaFormulario(TFVestralOrvela &w, const QString &nome)
{
    const QString fileName = m_dir->filePath(nome);
    Dialogs::setNextFileName(fileName);
    QTest::mouseClick(w.Image1, Qt::LeftButton);
    return fileName;
}

void TstImpressaoPdf::tiposPreenchidos_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("paginas");
    QTest::addColumn<QList<QStringList>>("linhas");
    QTest::addColumn<QStringList>("ausentes");

    const QList<QStringList> identificacao = {
        {"ORVELA “ZELVAR – CRIATIVIDADE E INOVAÇÃO”"},
        {"FORMULÁRIO"},
        {"Oficina de luz e som"},
        {"Nome:", "Maria Conceição Araújo"},
        {"Morada:", "Rua da Ponte, 12/3.º Esq."},
        {"Código postal:", "4700-123", "Localidade:", "Vestral"},
        {"Cartão de Cidadão/Bilhete de Identidade:", "12345678"},
        {"Número de Identificação Fiscal:", "123456789"},
        {"Contato telefónico:", "253000000/912345678"},
        {"E-mail:", "maria@exemplo.pt"},
    };
    QList<QStringList> empresa = identificacao;
    empresa << QStringList{"Candidatos com empresa constituída ou em regime de associação"}
            << QStringList{"Identificação da Empresa"} << QStringList{"Designação social:", "Luz & Som, Lda."}
            << QStringList{"NIPC:", "500000000"} << QStringList{"Forma jurídica:", "Sociedade em Comandita"}
            << QStringList{"CAE principal:", "02300"} << QStringList{"CAE(s) secundário (s):", "25931, 01191"}
            << QStringList{"Iluminação cénica"}
            << QStringList{"Data de constituição:", "14/03/2019",
                           "Data de início de atividade:", "01/04/2019"}
            << QStringList{"Nome", "Participação (%)", "Função na Empresa", "NIF"}
            << QStringList{"Ana Sá", "60", "Gerente", "123456789"}
            << QStringList{"Rui Lopes", "40", "Sócio", "500000000"}
            << QStringList{"Se o projeto não se enquadra em nenhuma das áreas em que área se enquadra?",
                           "Iluminação de"}
            << QStringList{"Primeira linha"} << QStringList{"Segunda linha com \"aspas\" e \\barra/"}
            << QStringList{"Fatores"} << QStringList{"Riscos"} << QStringList{"Motivação"}
            << QStringList{"Investimento", "0,25", "1,25", "2,25"}
            << QStringList{"Total de resultados antes de impostos", "5000,25", "5001,25", "5002,25"}
            << QStringList{"Nº de postos de trabalho pretendidos:", "3,00"}
            << QStringList{"Semestral (máximo 2 semestres):", "2,00"}
            << QStringList{"Anual (máximo 2 anos):", "0,00"} << QStringList{"Página 1 de 4"}
            << QStringList{"Página 4 de 4"} << QStringList{"b) Certidão Permanente do Registo Comercial"};

    QList<QStringList> empresaPt = empresa;
    empresaPt << QStringList{"Capital social:", "5 000,50 €"}
              << QStringList{"Capitais próprios:", "1 000,00 €"}
              << QStringList{"Empréstimo bancário:", "0,10 €"}
              << QStringList{"Incentivos ou outros investimentos:", "123 456,78 €"};
    QTest::newRow("E empresa, pt_PT")
        << Tipo::Empresa << kPortugues << 4 << empresaPt << QStringList{"Identificação da Associação"};

    QList<QStringList> empresaEn;
    for (QStringList l : empresa) {
        // Under a point locale the money and number forms change; the boxes as they show.
        l.replaceInStrings(QRegularExpression(QStringLiteral("^(\\d+),(\\d\\d)$")),
                           QStringLiteral("\\1.\\2"));
        if (!l.first().startsWith(QStringLiteral("Data de constituição"))) empresaEn << l;
    }
    empresaEn << QStringList{"Capital social:", "$5,000.50"} << QStringList{"Capitais próprios:", "$1,000.00"}
              << QStringList{"Incentivos ou outros investimentos:", "$123,456.78"}
              << QStringList{"Data de constituição:", "3/14/2019",
                             "Data de início de atividade:", "4/1/2019"};
    QTest::newRow("E empresa, en_US") << Tipo::Empresa << kIngles << 4 << empresaEn << QStringList{"€"};

    QList<QStringList> semEmpresa = identificacao;
    semEmpresa << QStringList{"Candidatos sem empresa ou associação constituída"}
               << QStringList{"Situação profissional actual: Técnica de som"}
               << QStringList{"(Anexar CV formato europass)"} << QStringList{"Agenciamento de eventos:"}
               << QStringList{"Cinema de animação"} << QStringList{"Um estúdio"} << QStringList{"Inovação"}
               << QStringList{"Partilha"} << QStringList{"Nº de postos de trabalho pretendidos:", "4,00"}
               << QStringList{"Semestral (máximo 2 semestres):", "2,00"}
               << QStringList{"Tenciona constituir empresa ou associação no Concelho de Vestral?", "Sim"}
               << QStringList{"Página 1 de 2"} << QStringList{"Página 2 de 2"};
    QTest::newRow("S") << Tipo::SemEmpresa << kPortugues << 2 << semEmpresa
                       << QStringList{"Identificação da Empresa"};

    QList<QStringList> pontual = identificacao;
    pontual << QStringList{"Candidatos a utilização pontual"} << QStringList{"Agenciamento de eventos:"}
            << QStringList{"Nº de postos de trabalho pretendidos:", "2,00"}
            << QStringList{"Nº de dias de utilização pretendidos:", "10,00"}
            << QStringList{"Serão atribuídos os postos de trabalho pretendidos"}
            << QStringList{"Página 2 de 2"};
    QTest::newRow("N") << Tipo::Pontual << kPortugues << 2 << pontual << QStringList{"Situação profissional"};
}

void TstImpressaoPdf::tiposPreenchidos()
{
    QFETCH(Tipo, tipo);
    QFETCH(QLocale, locale);
    QFETCH(int, paginas);
    QFETCH(QList<QStringList>, linhas);
    QFETCH(QStringList, ausentes);
    QLocale::setDefault(locale);
    auto w = janela();
    preenche(*w, tipo, m_dir->path());
    const QString texto = imprime(*w);
    QVERIFY(!texto.isEmpty());
    QCOMPARE(paginasDe(texto), paginas);
    for (const QStringList &l : linhas)
        QVERIFY2(temLinha(texto, l),
                 qPrintable(l.join(QStringLiteral(" | ")) + QStringLiteral("\n") + texto));
    for (const QString &a : ausentes)
        QVERIFY2(!texto.contains(a), qPrintable(a));
    if (tipo == Tipo::Empresa) {
        // Dates and the prospects print as their boxes show them.
        QVERIFY(temLinha(texto,
                         {QStringLiteral("Data de constituição:"), w->EDataConstituicao->text(),
                          QStringLiteral("Data de início de atividade:"), w->EDataInicioAtividade->text()}));
        for (int r = 0; r < 6; ++r)
            QVERIFY(temLinha(texto, {w->NBNQ[r][0]->text(), w->NBNQ[r][1]->text(), w->NBNQ[r][2]->text()}));
    }
    for (int p = 1; p <= paginas; ++p)
        QVERIFY(texto.contains(QStringLiteral("Página %1 de %2").arg(p).arg(paginas)));
    // The closing line on the last page, the month in the user's language.
    QVERIFY(texto.split(QLatin1Char('\f'))
                .at(paginas - 1)
                .contains(QStringLiteral("Vestral, ") + Impressao::dataPorExtenso(QDate::currentDate())));
}

void TstImpressaoPdf::semTipoNaoMostraNada()
{
    auto w = janela();
    preencheIdentificacao(*w);
    QTest::mouseClick(w->Image4, Qt::LeftButton);
    QVERIFY(m_previsualizados.isEmpty());
    QVERIFY(Dialogs::shown().isEmpty());
}

void TstImpressaoPdf::associacaoSemTabelaDeSocios()
{
    auto w = janela();
    preenche(*w, Tipo::Associacao, m_dir->path());
    // Rows left in the table from before the kind changed are not printed.
    w->DSEntidadesEstruturaSociataria->appendRow({QVariant(), QStringLiteral("Sócio Esquecido"), 10.0,
                                                  QStringLiteral("Sócio"), QStringLiteral("111111111")});
    const QString texto = imprime(*w);
    QVERIFY(temLinha(texto, {"Identificação da Associação"}));
    QVERIFY(temLinha(texto, {"Designação:", "Associação Cultural Vestral"}));
    QVERIFY(temLinha(texto, {"NIPC:", "500000000"}));
    QVERIFY(temLinha(texto, {"Promover as artes"}));
    for (const char *ausente :
         {"Identificação da Empresa", "Participação (%)", "Sócio Esquecido", "Estrutura Societária"})
        QVERIFY2(!texto.contains(QString::fromUtf8(ausente)), ausente);
    QCOMPARE(paginasDe(texto), 4);
}

void TstImpressaoPdf::empresaSemSocios()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    w->DSEntidadesEstruturaSociataria->clearRows();
    const QString texto = imprime(*w);
    QVERIFY(temLinha(texto, {"Nome", "Participação (%)", "Função na Empresa", "NIF"}));
    QVERIFY(!texto.contains(QStringLiteral("Ana Sá")));
    QCOMPARE(paginasDe(texto), 4);
}

// A table longer than the page goes on over the next with its header; no row is lost.
void TstImpressaoPdf::trintaSocios()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    w->DSEntidadesEstruturaSociataria->clearRows();
    for (int i = 1; i <= 30; ++i)
        w->DSEntidadesEstruturaSociataria->appendRow(
            {QVariant(), QStringLiteral("Sócio número %1").arg(i, 2, 10, QLatin1Char('0')),
             i == 30 ? 12.5 : 3.0, QStringLiteral("Sócio"),
             QStringLiteral("1000000%1").arg(i, 2, 10, QLatin1Char('0'))});
    const QString texto = imprime(*w);
    const QStringList paginas = texto.split(QLatin1Char('\f'));
    QCOMPARE(paginasDe(texto), 5);
    for (int p = 0; p < 2; ++p)
        QVERIFY2(temLinha(paginas[p], {"Nome", "Participação (%)", "Função na Empresa", "NIF"}),
                 qPrintable(paginas[p]));
    QVERIFY(paginas[1].contains(QStringLiteral("Sócio número 30")));
    qsizetype desde = 0;
    for (int i = 1; i <= 30; ++i) {
        const qsizetype em =
            texto.indexOf(QStringLiteral("Sócio número %1").arg(i, 2, 10, QLatin1Char('0')), desde);
        QVERIFY2(em > desde, qPrintable(QString::number(i)));
        desde = em;
    }
    QVERIFY(temLinha(texto, {"Sócio número 30", "12,5", "Sócio", "100000030"}));
    QVERIFY(temLinha(texto, {"Página 2 de 5"}));
    QVERIFY(paginas[2].contains(QStringLiteral("4.1.")));
}

// A memo of 3,000 characters prints whole: its box grows and goes on over the next page. So
// does a list of secondary codes longer than its line.
void TstImpressaoPdf::textosLongosInteiros()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    QStringList palavras;
    for (int i = 1; palavras.join(QLatin1Char(' ')).size() < 3000; ++i)
        palavras << QStringLiteral("palavra%1").arg(i, 4, 10, QLatin1Char('0'));
    w->MDP->setPlainText(palavras.join(QLatin1Char(' ')));
    w->MCC->setPlainText(palavras.join(QLatin1Char(' ')));
    for (int i = 100; i < 160; ++i) {
        w->CBCAESecundario->setCurrentIndex(i);
        w->BtAEntidadesCAEClick();
    }
    const QString texto = imprime(*w);
    const TableRows codigos = readRecord(w->componentes()).rows(QStringLiteral("DSEntidadesCAE"));
    QCOMPARE(codigos.size(), 62);
    for (const TableRow &row : codigos)
        QVERIFY2(texto.contains(row.value(QStringLiteral("CAE")).toString()),
                 qPrintable(row.value("CAE").toString()));
    QVERIFY(temLinha(texto, {"Principais produtos / serviços:"}));
    for (const QString &p : palavras)
        QVERIFY2(texto.count(p) == 2, qPrintable(p));
    // What follows the memos is pushed down, not overwritten.
    QVERIFY(temLinha(texto, {"4.4.", "Quais os fatores críticos"}));
    QVERIFY(temLinha(texto, {"Riscos"}));
    QVERIFY(paginasDe(texto) > 4);
    QVERIFY(texto.contains(QStringLiteral("Página %1 de %1").arg(paginasDe(texto))));
}

// Clearing a value between two printouts clears it on paper too.
void TstImpressaoPdf::segundaImpressaoSemValoresAntigos()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    QVERIFY(imprime(*w).contains(QStringLiteral("Sociedade em Comandita")));

    w->EFormaJuridica->setCurrentIndex(-1);
    const QString segunda = imprime(*w);
    QVERIFY(temLinha(segunda, {"Forma jurídica:"}));
    QVERIFY(!segunda.contains(QStringLiteral("Sociedade em Comandita")));

    // Neither kind chosen: the association section of the design, not the company of before.
    Componentes::setChecked(w->RGEmp, false);
    const QString terceira = imprime(*w);
    QVERIFY(terceira.contains(QStringLiteral("Identificação da Associação")));
    QVERIFY(!terceira.contains(QStringLiteral("Identificação da Empresa")));
}

void TstImpressaoPdf::pdfDeFicheiro_data()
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

void TstImpressaoPdf::pdfDeFicheiro()
{
    QFETCH(QString, caso);
    QFETCH(int, estado);
    QFETCH(QString, mensagem);
    QString dat = m_dir->filePath(QStringLiteral("form.dat"));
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
    QVERIFY(caso == QLatin1String("falta") || caso == QLatin1String("argumentos") || QFile::exists(dat));

    const QString pdf =
        m_dir->filePath(caso == QLatin1String("saida") ? QStringLiteral("nao-existe/saida.pdf")
                                                       : QStringLiteral("saida.pdf"));
    QProcess orvela;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display: the program chooses its platform itself.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_PT.UTF-8"));
    orvela.setProcessEnvironment(env);
    const QStringList args = caso == QLatin1String("argumentos")
                                 ? QStringList{QStringLiteral("--pdf"), pdf}
                                 : QStringList{QStringLiteral("--pdf"), pdf, dat};
    orvela.start(QStringLiteral(ORVELA_PROGRAM), args);
    QVERIFY(orvela.waitForFinished(120000));
    const QString erros = QString::fromUtf8(orvela.readAllStandardError());
    QCOMPARE(orvela.exitStatus(), QProcess::NormalExit);
    QVERIFY2(orvela.exitCode() == estado, qPrintable(erros));
    if (estado != 0) {
        QVERIFY2(erros.contains(mensagem), qPrintable(erros));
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
void TstImpressaoPdf::localeDoSistema_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QLocale>("esperado");
    QTest::newRow("C") << "C" << kPortugues;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << kPortugues;
    QTest::newRow("POSIX") << "POSIX" << kPortugues;
    QTest::newRow("en_US") << "en_US.UTF-8" << kIngles;
}

void TstImpressaoPdf::localeDoSistema()
{
    QFETCH(QString, lcAll);
    QFETCH(QLocale, esperado);
    QString dat;
    {
        auto w = janela();
        preenche(*w, Tipo::Empresa, m_dir->path());
        dat = gravaFormulario(*w, QStringLiteral("form.dat"));
    }
    const QString pdf = m_dir->filePath(QStringLiteral("saida.pdf"));
    QProcess orvela;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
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

    QLocale::setDefault(esperado);
    QVERIFY2(texto.contains(QStringLiteral("Vestral, ") + Impressao::dataPorExtenso(QDate::currentDate())),
             qPrintable(texto));
    QString capital = Impressao::formatoMoeda(5000.5);
    for (QChar &c : capital)
        if (c.isSpace()) c = QLatin1Char(' '); // as textoPdf gives them
    QVERIFY2(temLinha(texto, {QStringLiteral("Capital social:"), capital}), qPrintable(capital));
    QVERIFY(temLinha(texto,
                     {QStringLiteral("Nº de postos de trabalho pretendidos:"), Impressao::formatoNumero(3)}));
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
void TstImpressaoPdf::logotiposVetoriais()
{
    auto w = janela();
    preenche(*w, Tipo::Pontual, m_dir->path());
    QVERIFY(!imprime(*w).isEmpty());
    const QString pdf = m_dir->filePath(QStringLiteral("impressao-0.pdf"));

    QProcess imagens;
    imagens.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY(imagens.waitForFinished(60000));
    QCOMPARE(imagens.exitCode(), 0);
    // A header line, a rule, and one line per image.
    const QStringList linhas =
        QString::fromUtf8(imagens.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
    const auto perto = [](QRgb a, QColor b) {
        return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue()) < 24;
    };
    const QColor vermelho(178, 34, 52), amarelo(255, 193, 7), ciano(0, 188, 212);
    int nVermelho = 0, nAmarelo = 0, nCiano = 0;
    for (int y = 0; y < logos.height(); y += 2)
        for (int x = 0; x < logos.width(); x += 2) {
            const QRgb p = logos.pixel(x, y);
            nVermelho += perto(p, vermelho);
            nAmarelo += perto(p, amarelo);
            nCiano += perto(p, ciano);
        }
    QVERIFY2(nVermelho > 1000 && nAmarelo > 100 && nCiano > 100,
             qPrintable(QStringLiteral("%1 %2 %3").arg(nVermelho).arg(nAmarelo).arg(nCiano)));

    // Across the crest's left edge (its logo starts 84 mm from the margin), halfway down:
    // from the white of the paper to the gold rim in a pixel or two, where a picture scaled
    // up from 96 pixels smears over several.
    int mistos = 0, maxMistos = -1;
    const int y = logos.height() / 2;
    for (int x = px(84).toInt(); x < logos.width(); ++x) {
        const QRgb p = logos.pixel(x, y);
        const bool branco = qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245;
        if (branco) {
            mistos = 0;
            continue;
        }
        if (perto(p, QColor(255, 215, 0)) || perto(p, vermelho)) {
            maxMistos = std::max(maxMistos, mistos);
            break;
        }
        ++mistos;
    }
    QVERIFY2(maxMistos >= 0 && maxMistos <= 3, qPrintable(QString::number(maxMistos)));
}

// The real preview: it shows the pages of the printout, and its "Exportar PDF" writes them.
void TstImpressaoPdf::previsualizacaoExportaPdf()
{
    auto w = janela();
    preenche(*w, Tipo::Pontual, m_dir->path());
    const QString pdf = m_dir->filePath(QStringLiteral("exportado.pdf"));
    Dialogs::setNextFileName(pdf);

    int paginasVistas = -1;
    bool exportou = false;
    std::function<void(int)> naPrevisualizacao = [&](int tentativas) {
        auto *dialogo = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialogo) {
            if (tentativas > 0)
                QTimer::singleShot(50, [&, tentativas] { naPrevisualizacao(tentativas - 1); });
            return;
        }
        if (auto *vista = dialogo->findChild<QPrintPreviewWidget *>()) paginasVistas = vista->pageCount();
        for (QAction *acao : dialogo->findChildren<QAction *>())
            if (acao->text() == QLatin1String("Exportar PDF")) {
                acao->trigger();
                exportou = true;
            }
        dialogo->reject();
    };
    QTimer::singleShot(0, [&] { naPrevisualizacao(100); });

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

QTEST_MAIN(TstImpressaoPdf)
#include "tst_impressao_pdf.moc"
