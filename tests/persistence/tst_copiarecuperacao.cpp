// The recovery copy without a window: its one-file form, the wait before writing, where each
// installation keeps it and when it is offered.

#include "CopiaRecuperacao.h"

#include <QTest>

namespace CR = CopiaRecuperacao;

namespace {

// Tests the recovery copy's functions that need no window. empacota and desempacota turn a
// Conteudo (creation time, applicant name, form-state JSON and named tables) into one file and
// back, and refuse damaged bytes with a reason. atrasoGravacao bounds the wait before writing, and
// deveOferecer weighs the creation time against a clean-end stamp. pastaInstalacao places each
// installation's copy. exemplo is the one sample the cases pack, damage and compare, and its
// creation time also anchors the clean-end stamps.
CR::Conteudo exemplo()
{
    CR::Conteudo c;
    c.criada = QDateTime(QDate(2026, 5, 4), QTime(10, 20, 30, 400), Qt::UTC);
    c.designacao = QStringLiteral("Oficina de luz e som, Lda.");
    c.estado = QByteArrayLiteral("{\"EDesignacao\":{\"data\":\"Oficina\"}}");
    // The explicit length of 9 keeps the embedded zero byte, so table data is handled as binary;
    // the second table is empty to cover zero-length data.
    c.tabelas = {{QStringLiteral("DSEntidadesCAE"), QByteArray("\x00\x01linhas\xff", 9)},
                 {QStringLiteral("CDSVazio"), QByteArray()}};
    return c;
}

} // namespace

class TstCopiaRecuperacao : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void damagedRefused_data();
    void damagedRefused();
    void delay_data();
    void delay();
    void offeredOnlyAfterCleanEnd_data();
    void offeredOnlyAfterCleanEnd();
    void oneFolderPerInstallation();
    void questionNamesApplicantAndTime();
};

void TstCopiaRecuperacao::roundTrip()
{
    const CR::Conteudo c = exemplo();
    QString erro;
    // Pack and unpack in one step; on failure erro carries the reason into the test message.
    const auto lido = CR::desempacota(CR::empacota(c), &erro);
    QVERIFY2(lido, qPrintable(erro));
    QCOMPARE(lido->criada, c.criada);
    QCOMPARE(lido->designacao, c.designacao);
    QCOMPARE(lido->estado, c.estado);
    QCOMPARE(lido->tabelas, c.tabelas);
}

void TstCopiaRecuperacao::damagedRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray bom = CR::empacota(exemplo());
    QByteArray trocado = bom;
    // Flipping the lowest bit of the middle byte changes one bit of content without changing the
    // length.
    trocado[bom.size() / 2] = char(trocado.at(bom.size() / 2) ^ 1);
    QByteArray resumoTrocado = bom;
    // The last byte is taken to belong to the checksum, so this row damages the checksum alone.
    resumoTrocado[bom.size() - 1] = char(resumoTrocado.at(bom.size() - 1) ^ 1);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << bom.left(bom.indexOf('\n') + 1);
    QTest::newRow("truncated") << bom.left(bom.size() - 40);
    QTest::newRow("last byte missing") << bom.left(bom.size() - 1);
    QTest::newRow("byte changed in the content") << trocado;
    QTest::newRow("byte changed in the checksum") << resumoTrocado;
    QTest::newRow("bytes appended") << bom + "x";
    // The body after the first newline is kept intact and only the header line is replaced, so the
    // refusal must come from the header check.
    QTest::newRow("other header") << QByteArray("ORVELA-RECUPERACAO 2\n") + bom.mid(bom.indexOf('\n') + 1);

    // Well-formed and signed, but with content no copy has.
    CR::Conteudo fora = exemplo();
    // These two rows are packed normally and so carry a matching checksum; the refusal must come
    // from checking the content itself.
    fora.tabelas.first().first = QStringLiteral("../../fora");
    QTest::newRow("table name leaving the folder") << CR::empacota(fora);
    CR::Conteudo semData = exemplo();
    semData.criada = QDateTime();
    QTest::newRow("no time") << CR::empacota(semData);
}

// A damaged copy gives nothing at all, with a reason.
void TstCopiaRecuperacao::damagedRefused()
{
    QFETCH(QByteArray, bytes);
    QString erro;
    QVERIFY(!CR::desempacota(bytes, &erro));
    QVERIFY(!erro.isEmpty());
}

void TstCopiaRecuperacao::delay_data()
{
    QTest::addColumn<qint64>("desde");
    QTest::addColumn<int>("atraso");
    QTest::newRow("first change") << qint64(0) << CR::kAtrasoMs;
    QTest::newRow("a pause") << qint64(1000) << CR::kAtrasoMs;
    // Worked example: a first unsaved change made kAtrasoMaximoMs - 500 ms ago leaves 500 ms, not
    // the full kAtrasoMs, so a write never comes later than the limit.
    QTest::newRow("near the limit") << qint64(CR::kAtrasoMaximoMs - 500) << 500;
    QTest::newRow("at the limit") << qint64(CR::kAtrasoMaximoMs) << 0;
    QTest::newRow("past the limit") << qint64(CR::kAtrasoMaximoMs * 3) << 0;
    // A negative elapsed time is treated like a first change and gets the normal delay.
    QTest::newRow("clock backwards") << qint64(-50) << CR::kAtrasoMs;
}

// Never later than the limit after the first change not yet copied, however fast one types.
void TstCopiaRecuperacao::delay()
{
    QFETCH(qint64, desde);
    QFETCH(int, atraso);
    QCOMPARE(CR::atrasoGravacao(desde), atraso);
    QVERIFY(CR::kAtrasoMaximoMs <= 5000);
}

void TstCopiaRecuperacao::offeredOnlyAfterCleanEnd_data()
{
    QTest::addColumn<QByteArray>("fimLimpo");
    QTest::addColumn<bool>("oferecida");
    const QDateTime criada = exemplo().criada;
    // An empty or unparsable stamp counts as no clean end, so the copy is offered.
    QTest::newRow("never a clean end") << QByteArray() << true;
    QTest::newRow("unreadable stamp") << QByteArray("ontem") << true;
    QTest::newRow("clean end before") << CR::textoFimLimpo(criada.addMSecs(-1)) << true;
    // Equal times already block the offer: the copy is offered only when it is strictly newer than
    // the clean end.
    QTest::newRow("clean end at the same moment") << CR::textoFimLimpo(criada) << false;
    QTest::newRow("clean end after") << CR::textoFimLimpo(criada.addSecs(60)) << false;
    // One second after creation, written with a +01:00 offset, is still later as an instant, so
    // the stamp is compared as a time, not as text.
    QTest::newRow("stamp in local time")
        << criada.addSecs(1).toOffsetFromUtc(3600).toString(Qt::ISODateWithMs).toLatin1() << false;
}

void TstCopiaRecuperacao::offeredOnlyAfterCleanEnd()
{
    QFETCH(QByteArray, fimLimpo);
    QFETCH(bool, oferecida);
    QCOMPARE(CR::deveOferecer(exemplo().criada, CR::leFimLimpo(fimLimpo)), oferecida);
}

void TstCopiaRecuperacao::oneFolderPerInstallation()
{
    const QString dados = QStringLiteral("/home/u/.local/share/Vestral/Orvela");
    const QString a = CR::pastaInstalacao(dados, QStringLiteral("/opt/orvela"));
    QCOMPARE(CR::pastaInstalacao(dados, QStringLiteral("/opt/orvela")), a); // stable
    // The installation path is normalised, so the bin/.. spelling maps to the same folder.
    QCOMPARE(CR::pastaInstalacao(dados, QStringLiteral("/opt/orvela/bin/..")), a);
    QVERIFY(CR::pastaInstalacao(dados, QStringLiteral("/opt/orvela-teste")) != a);
    QVERIFY(a.startsWith(dados + QLatin1Char('/')));
    QVERIFY(CR::ficheiroCopia(a).startsWith(a + QLatin1Char('/')));
    // The clean-end marker is a different file from the copy.
    QVERIFY(CR::ficheiroFimLimpo(a) != CR::ficheiroCopia(a));
}

void TstCopiaRecuperacao::questionNamesApplicantAndTime()
{
    const QDateTime criada = exemplo().criada;
    // Spaces around the name are passed in; the text must still contain the name, with the date
    // and time shown in local time.
    const QString texto = CR::pergunta(criada, QStringLiteral("  Oficina  "));
    QVERIFY(texto.contains(QStringLiteral("Oficina")));
    QVERIFY(texto.contains(criada.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    QVERIFY(texto.contains(criada.toLocalTime().toString(QStringLiteral("hh:mm:ss"))));
    QVERIFY(CR::pergunta(criada, QString()).contains(QStringLiteral("sem designação")));
}

QTEST_GUILESS_MAIN(TstCopiaRecuperacao)
#include "tst_copiarecuperacao.moc"
