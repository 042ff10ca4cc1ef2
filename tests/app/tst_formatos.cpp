/*
 * Checks the program's number and locale helpers under several default locales: the fixed-width
 * euro text, the decimal symbol, the locale picked from the system's, the reading of typed
 * numbers, and the Portuguese texts of Qt's standard buttons. Each data-driven slot sets QLocale's
 * default before calling the helper, and cleanup puts it back to C after every row. Rows that must
 * be refused carry the sentinel R in place of a value.
 */
#include "Formatos.h"
#include "Traducao.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Sentinel only: leNumeroDigitado compares esperado with it exactly and then demands an empty
// optional, so no real case may expect this value.
constexpr double R = -1e300; // refused
}

class TstFormatos : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every data row of every slot, so a row's default locale never changes the result
    // of the next row or slot.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void formataEuro_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // The expected text is the same for every locale: the output must not follow the default.
        // Each string is 18 characters, right-aligned with two decimals, e.g. 11 spaces +
        // "1234.50" (7) or 5 spaces + "1000000000.00" (13).
        for (const char *locale : {"C", "pt_PT", "de_DE", "en_US"}) {
            const QByteArray tag(locale);
            QTest::newRow(tag + " 1234.5")
                << locale << 1234.5 << QString(11, u' ') + QStringLiteral("1234.50");
            QTest::newRow(tag + " 0") << locale << 0.0 << QString(14, u' ') + QStringLiteral("0.00");
            QTest::newRow(tag + " thousands")
                << locale << 1234567.891 << QString(8, u' ') + QStringLiteral("1234567.89");
            QTest::newRow(tag + " maximum")
                << locale << 1000000000.0 << QString(5, u' ') + QStringLiteral("1000000000.00");
            // 0.1f widened to double is slightly above 0.1, so this row checks that rounding to
            // two places still gives "0.10".
            QTest::newRow(tag + " single precision 0.1")
                << locale << double(0.1f) << QString(14, u' ') + QStringLiteral("0.10");
        }
    }

    void formataEuro()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        const QString text = FormataEuro(value);
        QCOMPARE(text, expected);
        // Under pt_PT and de_DE the locale's own decimal or group comma must not appear.
        QVERIFY(!text.contains(u','));
    }

    void formataEuroNotANumber()
    {
        // Unlike the 0.0 row, NaN gives a bare "0" with no padding and no decimals.
        QCOMPARE(FormataEuro(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0"));
    }

    void simboloDecimal_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // Unlike FormataEuro, the decimal symbol does follow the default locale: "," for pt_PT and
        // de_DE, "." for C and en_GB.
        QTest::newRow("C") << "C"
                           << ".";
        QTest::newRow("pt_PT") << "pt_PT"
                               << ",";
        QTest::newRow("en_GB") << "en_GB"
                               << ".";
        QTest::newRow("de_DE") << "de_DE"
                               << ",";
    }

    void simboloDecimal()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(SimboloDecimal(), expected);
    }

    // A system without a locale of its own gets Portugal's; any other stays as it is.
    void localeDoPrograma_data()
    {
        // The system locale is passed in rather than set as default; only name() of the result is
        // compared.
        QTest::addColumn<QString>("sistema");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("C") << "C"
                           << "pt_PT";
        QTest::newRow("C.UTF-8") << "C.UTF-8"
                                 << "pt_PT";
        QTest::newRow("POSIX") << "POSIX"
                               << "pt_PT";
        QTest::newRow("en_US") << "en_US"
                               << "en_US";
        QTest::newRow("de_DE") << "de_DE"
                               << "de_DE";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "pt_BR";
    }

    void localeDoPrograma()
    {
        QFETCH(QString, sistema);
        QFETCH(QString, esperado);
        // The :: prefix reaches the free function, not this slot of the same name; the same holds
        // at the leNumeroDigitado call.
        QCOMPARE(::localeDoPrograma(QLocale(sistema)).name(), esperado);
    }

    // What a number box reads: never a different magnitude. Under a "." locale "7500,25" is
    // 7500.25 (the intent is plain), not 750025; what is not a number is refused.
    void leNumeroDigitado_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("esperado");
        // Under a "." locale, a comma followed by one or two digits is a decimal point ("7500,2"
        // gives 7500.2), three digits make a group ("1,234" gives 1234), and irregular groups or
        // three decimals after a group are refused. Under pt_PT "1,234" is 1.234 and a lone
        // "1.234" is refused, though "7.500,25" is read; under de_DE "1.234" is 1234. Exponents,
        // "inf", letters and empty text are refused.
        const struct
        {
            const char *locale, *texto;
            double esperado;
        } casos[] = {
            {"en_US", "7500,25", 7500.25},
            {"en_US", "7500.25", 7500.25},
            {"en_US", "7500,2", 7500.2},
            {"en_US", "1,234", 1234},
            {"en_US", "1,234.5", 1234.5},
            {"en_US", "12,34,567", R},
            {"en_US", "7500,255", R},
            {"en_US", "1.234,56", R},
            {"en_US", "7500", 7500},
            {"en_US", " 42 ", 42},
            {"en_US", "0.5", 0.5},
            {"en_US", ".5", 0.5},
            {"C", "7500,25", 7500.25},
            {"C", "1,5", 1.5},
            {"C", "1,234", 1234},
            {"pt_PT", "7500,25", 7500.25},
            {"pt_PT", "7500.25", 7500.25},
            {"pt_PT", "7 500,25", 7500.25},
            {"pt_PT", "7.500,25", 7500.25},
            {"pt_PT", "1.234", R},
            {"pt_PT", "1.234.567", R},
            {"pt_PT", "1,234", 1.234},
            {"pt_PT", "1234,567", 1234.567},
            {"pt_PT", "3,", 3},
            {"de_DE", "1.234,5", 1234.5},
            {"de_DE", "1.234", 1234},
            {"de_DE", "7500.25", 7500.25},
            {"en_US", "", R},
            {"en_US", "abc", R},
            {"en_US", "12a", R},
            {"en_US", "1e5", R},
            {"en_US", "inf", R},
            {"pt_PT", ",", R},
            {"en_US", "1..5", R},
            {"en_US", "1,2,3", R},
            {"en_US", "-3", -3},
        };
        // The row tag joins locale and quoted text, e.g. en_US "7500,25", so a failure names the
        // exact input.
        for (const auto &c : casos)
            QTest::addRow("%s \"%s\"", c.locale, c.texto)
                << c.locale << QString::fromUtf8(c.texto) << c.esperado;
    }

    void leNumeroDigitado()
    {
        QFETCH(QString, locale);
        QFETCH(QString, texto);
        QFETCH(double, esperado);
        QLocale::setDefault(QLocale(locale));
        const std::optional<double> lido = ::leNumeroDigitado(texto);
        // On a value that should have been refused, QVERIFY2 prints the number that was read.
        if (esperado == R) {
            QVERIFY2(!lido, qPrintable(QString::number(lido.value_or(0))));
            return;
        }
        QVERIFY(lido);
        // QCOMPARE on doubles is fuzzy, so values such as 1234.567 need not match to the last bit.
        QCOMPARE(*lido, esperado);
    }

    void qtTextsInPortuguese()
    {
        // The translations are loaded before the box is built, so its standard buttons are created
        // with Portuguese text.
        carregaTraducaoQt(*QCoreApplication::instance());
        QMessageBox box(QMessageBox::Warning, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Mnemonic ampersands are stripped so the check does not depend on where a translation
        // puts its shortcut.
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Sim"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Não"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
    }
};

QTEST_MAIN(TstFormatos)
#include "tst_formatos.moc"
