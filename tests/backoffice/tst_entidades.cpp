// The entity list through the real window: against orvela-service with a few hundred
// entities (order, count, filters, search, choice and load, closing without a choice, the
// printout read back from PDF), and against a scripted server for a faulty series.

#include "Commands.h"
#include "ContasTeste.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "IOrvelaData1.h"
#include "ImpressaoJanela.h"
#include "Niveis.h"
#include "Paginacao.h"
#include "ProgramaTeste.h"
#include "ScriptedServer.h"
#include "ServiceFixture.h"
#include "UEntidades.h"
#include "ULogin.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// Entities made in one statement: NIF 600000000 + 37 i; every third never used, every fifth
// submitted.
constexpr int kEmSerie = 300;
// These three helpers must stay in step with the INSERT in initTestCase: the NIF matches
// CAST(600000000 + 37 * i), so i = 19 gives 600000703; usada matches "i % 3 <> 0" and submetida
// matches "i % 5 = 0". If they drift apart, every expected list is wrong.
QString nifSerie(int i)
{
    return QString::number(600000000 + 37 * i);
}
bool usada(int i)
{
    return i % 3 != 0;
}
bool submetida(int i)
{
    return i % 5 == 0;
}

// Registered through the service like any entity: never used, never submitted.
struct Registada
{
    const char *nif;
    const char *nome;
};
// These entities are never used and never submitted, so initTestCase adds each of them to all
// three expected lists.
const Registada kRegistadas[] = {
    {"501234567", "Associação Cultural São Brás"},
    {"509876543", "ÓPERA & CIA, LDA."},
    {"700000001", "Oficina das Artes"},
};

// Runs a command-line tool and returns its output as UTF-8. For pdftotext it adds -layout and
// writes to stdout with "-"; any other program gets only the file. A failure to start, a 60-second
// timeout or a non-zero exit gives an empty text, which the caller checks.
QString textoPdf(const QString &pdf, const QString &programa = QStringLiteral("pdftotext"))
{
    QProcess p;
    QStringList args{pdf};
    if (programa == QLatin1String("pdftotext")) args = {QStringLiteral("-layout"), pdf, QStringLiteral("-")};
    p.start(programa, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds one SOAP 1.2 HTTP 200 reply to LeEntidadeSeq with one entity record inside <return>. An
// empty NIF gives an empty <return>, and the list reads that as the end of the series, as the
// two-row first opening in faultySeries shows.
QByteArray respostaEntidade(const QString &nif)
{
    const QString registo = nif.isEmpty()
                                ? QString()
                                : QStringLiteral("<entidade><nif>%1</nif><designacao>Entidade %1</designacao>"
                                                 "<ultima_utilizacao/><ultima_submissao/></entidade>")
                                      .arg(nif);
    return ScriptedServer::http(
        200, "application/soap+xml; charset=utf-8",
        ScriptedServer::soap12(ScriptedServer::response("urn:UOrvelaData-IOrvelaData", "LeEntidadeSeq",
                                                        "<return xsi:type=\"xsd:string\">" +
                                                            registo.toHtmlEscaped().toUtf8() + "</return>")));
}

// Reads the NIF of each record in the DataSet's current order, so every comparison checks the
// order as well as which rows are present. The filters change recordCount, so the DataSet holds
// only the rows that pass.
QStringList nifsVisiveis(const DataSet &ds)
{
    QStringList nifs;
    for (int r = 0; r < ds.recordCount(); ++r)
        nifs << ds.value(r, QStringLiteral("NIF")).toString();
    return nifs;
}

} // namespace

// One service is started and filled once for the whole case. Each test builds its own main window,
// logged in as the back-office user, and drives the entity list through scripted dialogs.
class TstEntidades : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void listOrderCountFiltersAndSearch();
    void choiceLoadsTheEntity();
    void closingWithoutChoiceLoadsNothing();
    void filterHandlersByName();
    void printoutHoldsTheFilteredRows();
    void faultySeries_data();
    void faultySeries();

private:
    std::unique_ptr<TFVestralOrvela> janelaBackOffice();
    // Opens the list from the toolbar; `acao` runs while it is shown.
    void abreLista(TFVestralOrvela &w, const std::function<void(TFEntidades &)> &acao);

    std::unique_ptr<ProgramaTeste> m_programa;
    ServiceFixture m_servico;
    QStringList m_todos; // every NIF, ascending
    // These lists hold the NIFs the "no access" and "no submission" filters should show, sorted
    // like m_todos.
    QStringList m_semAcesso, m_semSubmissao;
};

void TstEntidades::initTestCase()
{
    // Dialogs are scripted before any window exists, so a modal dialog runs the action set for it
    // instead of waiting for a user.
    Dialogs::setScripted(true);
    m_programa = std::make_unique<ProgramaTeste>(QString());
    QVERIFY2(m_servico.start({QStringLiteral("--maintenance")}), qPrintable(m_servico.log()));
    QVERIFY(m_servico.writeClientConfig(m_programa->path()));
    QVERIFY(m_servico.addUser(QStringLiteral("balcao"), QStringLiteral("balcao-senha"), NivelBackOffice));

    for (const Registada &r : kRegistadas) {
        const QString nif = QString::fromLatin1(r.nif);
        // An empty returned text means the insert succeeded.
        QCOMPARE(GetIOrvelaData()->InserirEntidadeNova(
                     nif, QString::fromUtf8(r.nome), QStringLiteral("geral@exemplo.pt"),
                     QStringLiteral("211111111"), QStringLiteral("E"), QStringLiteral("E")),
                 QString());
        m_todos << nif;
        m_semAcesso << nif;
        m_semSubmissao << nif;
    }
    // The maintenance statements below are an administrator's.
    QCOMPARE(sessaoAdministrador(m_servico, QStringLiteral("chefe"), QStringLiteral("chefe-senha")),
             QString());
    // The company name that the entity load puts into the form, for the choice.
    QCOMPARE(GetIOrvelaData()->QryDados(
                 QStringLiteral("UPDATE Entidades SET DenominacaoSocial = 'Artes de São Brás, Lda.' "
                                "WHERE NIF = '501234567'"),
                 0),
             QString());
    // The series in one statement: registering hundreds one by one costs a password hash each.
    QCOMPARE(GetIOrvelaData()->QryDados(
                 QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                     "INSERT INTO Entidades (NIF, Designacao, NomeRegisto, EmailRegisto, DataRegisto, "
                     "UltimaUtilizacao, UltimaSubmissao) SELECT CAST(600000000 + 37 * i AS TEXT), "
                     "'Entidade ' || i, 'Entidade ' || i, 'e' || i || '@exemplo.pt', '2026-01-01 09:00:00', "
                     "CASE WHEN i % 3 <> 0 THEN '2026-02-0' || (1 + i % 9) || ' 10:00:00' END, "
                     "CASE WHEN i % 5 = 0 THEN '2026-03-01 11:00:00' END FROM n")
                     .arg(kEmSerie - 1),
                 0),
             QString());
    // The expected lists are built with the same helpers as the INSERT. They are sorted afterwards
    // because the window lists rows in ascending NIF order, while the registered entities were
    // appended first.
    for (int i = 0; i < kEmSerie; ++i) {
        m_todos << nifSerie(i);
        if (!usada(i)) m_semAcesso << nifSerie(i);
        if (!submetida(i)) m_semSubmissao << nifSerie(i);
    }
    m_todos.sort();
    m_semAcesso.sort();
    m_semSubmissao.sort();
}

void TstEntidades::init()
{
    // Clears the scripted actions and the record of shown dialogs, so Dialogs::shown() in each
    // test counts only that test's dialogs.
    Dialogs::clearScript();
}

void TstEntidades::cleanupTestCase()
{
    // Removes the preview hook so nothing later calls a lambda whose captures are gone.
    Impressao::setPrevisualizador({});
    m_programa.reset();
}

// BInicioSessaoClick opens the log-in modally, and the scripted action fills in the user and
// password and clicks OK while it is shown. Capturing w by reference works because the action runs
// before the function returns. clearScript then keeps the log-in action from being used on the
// list.
std::unique_ptr<TFVestralOrvela> TstEntidades::janelaBackOffice()
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->versao = QStringLiteral("2.0.0.2");
    Dialogs::setNextDialogAction([&w](QDialog *) {
        w->FLogin->EUser->setText(QStringLiteral("balcao"));
        w->FLogin->EPwd->setText(QStringLiteral("balcao-senha"));
        w->FLogin->BLoginOK->click();
    });
    w->BInicioSessaoClick();
    Dialogs::clearScript();
    w->show();
    return w;
}

void TstEntidades::abreLista(TFVestralOrvela &w, const std::function<void(TFEntidades &)> &acao)
{
    // The action is set before the click because the click opens the list modally and returns only
    // after it closes. The cast assumes that the next dialog is the entity list.
    Dialogs::setNextDialogAction([&](QDialog *d) { acao(*qobject_cast<TFEntidades *>(d)); });
    // Checked first, so a hidden command fails here instead of silently leaving acao unrun.
    QVERIFY(w.Image6a->isVisible());
    QTest::mouseClick(w.Image6a, Qt::LeftButton);
}

void TstEntidades::listOrderCountFiltersAndSearch()
{
    auto w = janelaBackOffice();
    QCOMPARE(w->TipoUser, qint16(NivelBackOffice));
    // vista proves that the action really ran while the list was shown.
    bool vista = false;
    abreLista(*w, [&](TFEntidades &f) {
        vista = true;
        QVERIFY(f.Mostrou);
        QCOMPARE(nifsVisiveis(*f.CLSEntidades), m_todos);
        QCOMPARE(f.LTotalRegistos->text(), QStringLiteral("Total de registos : %1").arg(m_todos.size()));
        QCOMPARE(f.CLSEntidades->value(0, QStringLiteral("NomeEntidade")).toString(),
                 QStringLiteral("Associação Cultural São Brás"));
        QCOMPARE(f.Grid1->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Último acesso"));
        QCOMPARE(f.Grid1->columnWidth(1), 400);

        struct Caso
        {
            QRadioButton *radio;
            QString pesquisa;
            QStringList esperado;
        };
        // The search combines with the radio filter. serie7 holds every NIF containing "6000007",
        // for example i = 19, which gives 600000703.
        QStringList semAcessoSaoBras, serie7;
        for (const QString &n : m_semAcesso)
            if (n == QLatin1String("501234567")) semAcessoSaoBras << n;
        for (const QString &n : m_todos)
            if (n.contains(QLatin1String("6000007"))) serie7 << n;
        const Caso casos[] = {
            {f.RBSA, QString(), m_semAcesso},
            {f.RBSS, QString(), m_semSubmissao},
            {f.RBT, QString(), m_todos},
            {f.RBT, QStringLiteral("SAO bras"), {QStringLiteral("501234567")}},
            {f.RBT, QStringLiteral("ópera"), {QStringLiteral("509876543")}},
            {f.RBSA, QStringLiteral("são"), semAcessoSaoBras},
            {f.RBT, QStringLiteral("6000007"), serie7},
            {f.RBSS, QStringLiteral("nada assim"), {}},
            {f.RBT, QString(), m_todos},
        };
        for (const Caso &c : casos) {
            c.radio->setChecked(true);
            f.EPesquisa->setText(c.pesquisa);
            QCOMPARE(nifsVisiveis(*f.CLSEntidades), c.esperado);
            QCOMPARE(f.LTotalRegistos->text(),
                     QStringLiteral("Total de registos : %1").arg(c.esperado.size()));
        }
        // The filter and search are left set on purpose, so the next opening can prove that they
        // are reset.
        f.RBSA->setChecked(true);
        f.EPesquisa->setText(QStringLiteral("oficina"));
    });
    QVERIFY(vista);

    // The next opening loads again, with every filter back to "all".
    abreLista(*w, [&](TFEntidades &f) {
        QVERIFY(f.RBT->isChecked());
        QVERIFY(f.EPesquisa->text().isEmpty());
        QCOMPARE(f.CLSEntidades->recordCount(), m_todos.size());
        QCOMPARE(f.LTotalRegistos->text(), QStringLiteral("Total de registos : %1").arg(m_todos.size()));
    });
    // Neither opening raised a message dialog.
    QVERIFY(Dialogs::shown().isEmpty());
}

void TstEntidades::choiceLoadsTheEntity()
{
    auto w = janelaBackOffice();
    abreLista(*w, [&](TFEntidades &f) {
        // The search narrows the list to one row, and Button1 takes it.
        f.EPesquisa->setText(QStringLiteral("sao bras"));
        QCOMPARE(f.CLSEntidades->recordCount(), 1);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
    });
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(w->LContribuinte->text(), QStringLiteral("501234567"));
    QCOMPARE(w->ENIF->text(), QStringLiteral("501234567"));
    QCOMPARE(w->EDesignacao->text(), QStringLiteral("Associação Cultural São Brás"));
    // LEntidade shows the company name set by the UPDATE in initTestCase, not the designation.
    QCOMPARE(w->LEntidade->text(), QStringLiteral("Artes de São Brás, Lda."));
    QVERIFY(w->vLe);

    // A row chosen in the grid, by keyboard, is the one taken.
    abreLista(*w, [&](TFEntidades &f) {
        f.Grid1->setFocus();
        // With no filter the grid is in NIF order, so row 5 is m_todos[5].
        f.Grid1->selectRow(5);
        QCOMPARE(f.CLSEntidades->currentRow(), 5);
        QTest::keyClick(f.Grid1, Qt::Key_Return);
    });
    QCOMPARE(w->LContribuinte->text(), m_todos.at(5));
    QCOMPARE(w->ENIF->text(), m_todos.at(5));
}

// Each filter button has its handler under its own name, and that handler filters.
void TstEntidades::filterHandlersByName()
{
    auto w = janelaBackOffice();
    abreLista(*w, [&](TFEntidades &f) {
        // A pointer-to-member table calls each handler directly, so the test fails if a button's
        // handler does not filter by itself.
        const struct
        {
            QRadioButton *radio;
            void (TFEntidades::*handler)();
            QStringList esperado;
        } casos[] = {{f.RBSA, &TFEntidades::RBSAChange, m_semAcesso},
                     {f.RBSS, &TFEntidades::RBSSChange, m_semSubmissao},
                     {f.RBT, &TFEntidades::RBTChange, m_todos}};
        for (const auto &c : casos) {
            {
                // The mark moves without its signal: only the handler filters.
                const QSignalBlocker semSinal(c.radio);
                c.radio->setChecked(true);
            }
            (f.*c.handler)();
            QCOMPARE(nifsVisiveis(*f.CLSEntidades), c.esperado);
            QCOMPARE(f.LTotalRegistos->text(),
                     QStringLiteral("Total de registos : %1").arg(c.esperado.size()));
        }
    });
}

void TstEntidades::closingWithoutChoiceLoadsNothing()
{
    auto w = janelaBackOffice();
    abreLista(*w, [&](TFEntidades &f) {
        // The first opening picks row 0, so the session NIF is set before the second opening.
        f.CLSEntidades->setCurrentRow(0);
        f.Button1->click();
    });
    QCOMPARE(w->LContribuinte->text(), m_todos.first());
    // These values are set so that a later load overwriting them would show up.
    w->ENIF->setText(QStringLiteral("123456789"));
    w->LEntidade->setText(QStringLiteral("antes"));

    abreLista(*w, [&](TFEntidades &f) {
        QVERIFY(w->LContribuinte->text().isEmpty()); // the opening empties the session NIF
        f.close();
    });
    QVERIFY(w->LContribuinte->text().isEmpty());
    QCOMPARE(w->ENIF->text(), QStringLiteral("123456789"));
    QCOMPARE(w->LEntidade->text(), QStringLiteral("antes"));
    QVERIFY(Dialogs::shown().isEmpty());
}

// The preview hook takes the place of the on-screen preview: it composes the report, writes the
// PDF and counts how often it is called.
void TstEntidades::printoutHoldsTheFilteredRows()
{
    auto w = janelaBackOffice();
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("entidades.pdf"));
    int previas = 0;
    Impressao::setPrevisualizador([&](QWidget *, const Impressao::Relatorio &r) {
        ++previas;
        QVERIFY(Impressao::escrevePdf(pdf, Impressao::compoe(r), {}));
    });
    abreLista(*w, [&](TFEntidades &f) {
        f.RBSA->setChecked(true);
        f.Button2->click();
    });
    Impressao::setPrevisualizador({});
    QCOMPARE(previas, 1);

    const QString texto = textoPdf(pdf);
    QVERIFY(!texto.isEmpty());
    const QStringList titulos = {QStringLiteral("NIF"), QStringLiteral("Nome"),
                                 QStringLiteral("Última utilização"), QStringLiteral("Última submissão")};
    for (const QString &t : titulos)
        QVERIFY2(texto.contains(t), qPrintable(t));
    QVERIFY(texto.contains(QStringLiteral("Associação Cultural São Brás")));
    // Every 9-digit word in the text counts as a NIF, and the whole sequence must equal
    // m_semAcesso.
    QRegularExpression nifs(QStringLiteral("\\b\\d{9}\\b"));
    QStringList impressos;
    for (auto it = nifs.globalMatch(texto); it.hasNext();)
        impressos << it.next().captured();
    QCOMPARE(impressos, m_semAcesso); // only the rows the filter lets through, in NIF order
    // A submission stamp appears because i = 0 and i = 15 are both unused and submitted. No
    // last-use stamp of the series appears, because every printed row is unused.
    QVERIFY(texto.contains(QStringLiteral("2026-03-01 11:00:00")));
    QVERIFY(!texto.contains(QStringLiteral("2026-02-0")));

    // A4 landscape is about 842 by 595 points, so the regex allows 841 or 842 with decimals.
    const QString info = textoPdf(pdf, QStringLiteral("pdfinfo"));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595"))),
             qPrintable(info));
}

void TstEntidades::faultySeries_data()
{
    // Row outcomes: an empty first reply gives zero rows; a key repeated by the default reply
    // stops after one row; A, B, A stops after two rows. A fault keeps the rows already read,
    // leaves Mostrou false and leaves the previous count of 2 in the label, with no dialog.
    QTest::addColumn<QStringList>("respostas"); // NIFs answered in turn; "!" a fault
    QTest::addColumn<QString>("padrao");        // answered once the list is used up
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<bool>("mostrou");
    QTest::addColumn<QString>("total");
    const QString antes = QStringLiteral("Total de registos : 2");
    QTest::newRow("empty list") << QStringList() << QString() << QStringList() << true
                                << QStringLiteral("Total de registos : 0");
    QTest::newRow("same key again ends the series")
        << QStringList{QStringLiteral("501234567")} << QStringLiteral("501234567")
        << QStringList{QStringLiteral("501234567")} << true << QStringLiteral("Total de registos : 1");
    QTest::newRow("a cycle ends the series")
        << QStringList{QStringLiteral("501234567"), QStringLiteral("502345678"), QStringLiteral("501234567")}
        << QStringLiteral("502345678")
        << QStringList{QStringLiteral("501234567"), QStringLiteral("502345678")} << true
        << QStringLiteral("Total de registos : 2");
    QTest::newRow("fault on the way keeps the rows read, silently")
        << QStringList{QStringLiteral("503000000"), QStringLiteral("504000000"), QStringLiteral("505000000"),
                       QStringLiteral("!")}
        << QString()
        << QStringList{QStringLiteral("503000000"), QStringLiteral("504000000"), QStringLiteral("505000000")}
        << false << antes;
}

void TstEntidades::faultySeries()
{
    QFETCH(QStringList, respostas);
    QFETCH(QString, padrao);
    QFETCH(QStringList, linhas);
    QFETCH(bool, mostrou);
    QFETCH(QString, total);

    auto w = std::make_unique<TFVestralOrvela>();
    w->show();
    // This server knows no session, so the command is shown by hand and no log-in is needed.
    w->Image6a->show(); // the back-office command, without a log-in: this server knows none
    ScriptedServer servidor;
    const ProgramaTeste programa(QStringLiteral("Local.cfg"));
    // The program folder's Orvela.ini points the "local" endpoint at the scripted server.
    QFile ini(QDir(programa.path()).filePath(QStringLiteral("Orvela.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[endpoints]\nlocal=" + servidor.baseUrl().toLatin1() + "\n");
    ini.close();

    // A first opening with two entities sets the count.
    for (const char *nif : {"501000000", "502000000", ""})
        servidor.reply(respostaEntidade(QString::fromLatin1(nif)));
    abreLista(*w, [](TFEntidades &) {});
    QCOMPARE(w->FEntidades->LTotalRegistos->text(), QStringLiteral("Total de registos : 2"));

    for (const QString &r : respostas)
        servidor.reply(r == QLatin1String("!")
                           ? ScriptedServer::http(500, "application/soap+xml; charset=utf-8",
                                                  ScriptedServer::soap12Fault("Erro interno"))
                           : respostaEntidade(r));
    // Once the queued replies run out, the server answers with padrao every time.
    servidor.setDefaultReply(respostaEntidade(padrao));
    abreLista(*w, [&](TFEntidades &f) {
        QCOMPARE(nifsVisiveis(*f.CLSEntidades), linhas);
        QCOMPARE(f.Mostrou, mostrou);
        QCOMPARE(f.LTotalRegistos->text(), total);
    });
    QVERIFY(Dialogs::shown().isEmpty());
    // The service was asked once per row and once more for the reply that ended the series.
    QCOMPARE(servidor.requests().size(), 3 + linhas.size() + 1);
}

QTEST_MAIN(TstEntidades)
#include "tst_entidades.moc"
