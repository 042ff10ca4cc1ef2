// The values a session works with, without a service: versions, password encoding and the
// entity's conversions.

#include "SessionFixture.h"

// Checks, without a running service, the plain conversions a session relies on: comparing dotted
// version strings, encoding a password into digits, and turning the entity's named elements into
// form control values under a chosen default locale. The data slots feed their rows through
// QFETCH. Each conversion test compares every expected control, and also checks that controls
// absent from the expectation are absent from the result.
class TstSessionValues : public QObject
{
    Q_OBJECT
private slots:
    void versions_data();
    void versions();
    void passwordEncoding();
    void entityConversions_data();
    void entityConversions();
};

// Each row gives two version strings and the sign their comparison must have: 1 when a is newer, 0
// when equal, -1 when older. The first row shows that parts compare as numbers, not as text: 10
// beats 2 although '1' sorts before '2'.
void TstSessionValues::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sinal");
    QTest::newRow("tenth part against second") << "2.0.0.10"
                                               << "2.0.0.2" << 1;
    QTest::newRow("third newer") << "2.0.0.3"
                                 << "2.0.0.2" << 1;
    QTest::newRow("same") << "2.0.0.2"
                          << "2.0.0.2" << 0;
    // Parts a string lacks count as zero, so 2.0 equals 2.0.0.0.
    QTest::newRow("missing parts count as 0") << "2.0"
                                              << "2.0.0.0" << 0;
    QTest::newRow("older major") << "1.9.9.9"
                                 << "2.0.0.0" << -1;
    QTest::newRow("ten against nine") << "10.0"
                                      << "9.0" << 1;
    // An empty string is expected to be older than a real version.
    QTest::newRow("empty") << ""
                           << "2.0.0.2" << -1;
}

void TstSessionValues::versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sinal);
    const int r = comparaVersoes(a, b);
    // Only the sign of the result is fixed, so it is folded to -1, 0 or 1 before comparing.
    QCOMPARE((r > 0) - (r < 0), sinal);
    // Swapping the arguments must give the opposite sign, which keeps the comparison antisymmetric
    // for each row.
    QCOMPARE(-((comparaVersoes(b, a) > 0) - (comparaVersoes(b, a) < 0)), sinal);
}

void TstSessionValues::passwordEncoding()
{
    QCOMPARE(codificaSenha(QString()), QString());
    // The digits the service expects: 'A' is 65 * 3 + 17, 'a' 97 * 3 + 17, 'é' 233 * 3 + 17.
    QCOMPARE(codificaSenha(QStringLiteral("A")), QStringLiteral("212"));
    QCOMPARE(codificaSenha(QStringLiteral("aé")), QStringLiteral("308716"));
    // The login form's encoder must follow the same rule: 'x' is 120 * 3 + 17 = 377.
    QCOMPARE(TFLogin::encrippwd(QStringLiteral("x")), QStringLiteral("377"));
}

void TstSessionValues::entityConversions_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Elementos_>("elementos");
    QTest::addColumn<QVariantMap>("esperado"); // control -> value; a missing control: not loaded
    using M = Elementos_;
    // Under pt_PT the postal code is split at its hyphen, and both date forms (year first with a
    // time, day first with hyphens) give the same date. '5000,50' reads as 5000.5, and 'S' ticks
    // the acceptance box.
    QTest::newRow("postal code and both date forms")
        << "pt_PT"
        << M{{"codigopostal", "3000-123"},
             {"datainicioatividade", "2016-03-01 00:00:00"},
             {"dataconstituicao", "01-03-2016"},
             {"capitalsocial", "5000,50"},
             {"aceitacao", "S"}}
        << QVariantMap{{"ECodigoPostal1", "3000"},
                       {"ECodigoPostal2", "123"},
                       {"EDataInicioAtividade", QDate(2016, 3, 1)},
                       {"EDataConstituicao", QDate(2016, 3, 1)},
                       {"ECapitalSocial", 5000.5},
                       {"CBAceitacao", true}};
    // Without a hyphen, the expected parts are an empty first part and '300' as the second. A
    // missing acceptance element still loads as unticked.
    QTest::newRow("postal code without hyphen, slash date")
        << "pt_PT"
        << M{{"codigopostal", "3000123"}, {"dataconstituicao", "01/03/2016"}, {"capitalsocial", "10"}}
        << QVariantMap{{"ECodigoPostal1", ""},
                       {"ECodigoPostal2", "300"},
                       {"EDataConstituicao", QDate(2016, 3, 1)},
                       {"ECapitalSocial", 10.0},
                       {"CBAceitacao", false}};
    // Under en_US '5000,00' does not convert, so the capital and the acceptance after it are
    // absent, while the date before it is loaded.
    QTest::newRow("comma capital under a point locale ends the block")
        << "en_US" << M{{"dataconstituicao", "2020-05-17"}, {"capitalsocial", "5000,00"}, {"aceitacao", "S"}}
        << QVariantMap{{"EDataConstituicao", QDate(2020, 5, 17)}};
    QTest::newRow("point capital under a point locale")
        << "en_US" << M{{"capitalsocial", "5000.25"}, {"aceitacao", "N"}}
        << QVariantMap{{"ECapitalSocial", 5000.25}, {"CBAceitacao", false}};
    // A date with letters stops the guarded block at its start, so nothing of it loads.
    QTest::newRow("letters in the first date end the block")
        << "pt_PT"
        << M{{"datainicioatividade", "ontem"}, {"dataconstituicao", "2020-05-17"}, {"capitalsocial", "1"}}
        << QVariantMap{};
    // An impossible day counts as a failed date: nothing is loaded, not a rolled-over date.
    QTest::newRow("a day that does not exist")
        << "pt_PT" << M{{"dataconstituicao", "31-02-2020"}} << QVariantMap{};
    // The code position is trimmed before it is read, and it loads even though the capital 'x'
    // fails.
    QTest::newRow("code position with blanks")
        << "pt_PT" << M{{"caeprincipal", " 12 "}, {"capitalsocial", "x"}}
        << QVariantMap{{"CBCAEPrincipal", 12}};
    // Trailing letters make the code position fail, so it is not loaded.
    QTest::newRow("code position not a number")
        << "pt_PT" << M{{"caeprincipal", "12a"}, {"capitalsocial", "x"}} << QVariantMap{};
}

void TstSessionValues::entityConversions()
{
    QFETCH(QString, locale);
    QFETCH(Elementos_, elementos);
    QFETCH(QVariantMap, esperado);
    const QLocale antes;
    QLocale::setDefault(QLocale(locale));
    const RecordValues v = valoresEntidade([&](const QString &nome) { return elementos.value(nome); });
    // The default locale is restored before any comparison: a failing QCOMPARE returns from the
    // test and would otherwise leave the row's locale for later rows.
    QLocale::setDefault(antes);
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        QCOMPARE(v.value(it.key()), it.value());
    // What a guarded step did not load is absent: the control keeps its value.
    for (const char *const controlo :
         {"EDataInicioAtividade", "EDataConstituicao", "ECapitalSocial", "CBAceitacao", "CBCAEPrincipal"}) {
        const QString nome = QString::fromLatin1(controlo);
        // A control missing from the expectation must be missing from the result too, not merely
        // equal to an empty value, which the loop above would accept.
        QCOMPARE(v.contains(nome), esperado.contains(nome));
    }
    // Participations convert with a comma under any locale.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(participacao(QStringLiteral("12,5")), 12.5);
    // Text that is not a number raises OrvelaError rather than returning a value.
    QVERIFY_THROWS_EXCEPTION(OrvelaError, participacao(QStringLiteral("doze")));
    QLocale::setDefault(antes);
}

// Creates the application object and runs the private slots in order, each _data slot supplying
// the rows of its test.
QTEST_MAIN(TstSessionValues)
#include "tst_session_values.moc"
