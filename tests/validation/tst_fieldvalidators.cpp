/*
 * Table-driven tests of the field validators. Every NIF and e-mail row checks the validator and
 * its mark function together, so the mark must show exactly when the value is invalid. Postal-code
 * rows check only the mark, which depends on the lengths of the two parts and on the locality.
 */
#include "FieldValidators.h"

#include <QTest>

class TstFieldValidators : public QObject
{
    Q_OBJECT
private slots:
    void nif_data();
    void nif();
    void email_data();
    void email();
    void postalCodeMark_data();
    void postalCodeMark();
};

void TstFieldValidators::nif_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    // Weights 9 down to 2 give 9+16+21+24+25+24+21+16 = 156; 156 % 11 = 2, so the check digit is
    // 11 − 2 = 9.
    QTest::newRow("worked example") << "123456789" << true;
    // Same sum of 156, so 9 is expected and 0 fails.
    QTest::newRow("worked example, wrong check digit") << "123456780" << false;
    // First digits 0, 3 and 4 are refused even when the check digit fits.
    QTest::newRow("first 0, check digit fits") << "023456787" << false;
    // Sum 174, 174 % 11 = 9, check 2: it fits, so only the first digit causes the rejection.
    QTest::newRow("first 3, check digit fits") << "323456782" << false;
    QTest::newRow("first 4, check digit fits") << "423456784" << false;
    // Sum 9·2 = 18, 18 % 11 = 7, check 11 − 7 = 4.
    QTest::newRow("first 2") << "200000004" << true;
    QTest::newRow("first 6") << "600000001" << true;
    QTest::newRow("first 7") << "700000003" << true;
    QTest::newRow("first 8") << "800000005" << true;
    // Remainder 0 gives 11 and remainder 1 gives 10: both need check digit 0.
    QTest::newRow("remainder 0, check 0") << "999999990" << true;
    QTest::newRow("remainder 0, check 1") << "999999991" << false;
    // Sum 9·5 = 45, 45 % 11 = 1, so 10 becomes 0.
    QTest::newRow("remainder 1, check 0") << "500000000" << true;
    QTest::newRow("remainder 1, check 1") << "500000001" << false;
    // 9·1 + 3·1 + 2·5 = 22, remainder 0.
    QTest::newRow("remainder 0 again, check 0") << "100000150" << true;
    // 9·1 + 2·7 = 23, remainder 1.
    QTest::newRow("remainder 1 again, check 0") << "100000070" << true;
    QTest::newRow("8 digits") << "12345678" << false;
    QTest::newRow("10 digits") << "1234567890" << false;
    // Rejected by the length check before any digit is read.
    QTest::newRow("valid with a digit appended") << "1234567891" << false;
    QTest::newRow("empty") << "" << false;
    // Characters that arrive through loaded data rather than the filtered field.
    QTest::newRow("letter as check digit") << "12345678X" << false;
    // ':' follows '9' in ASCII, so ch − '0' would give 10: 140 + 2·10 = 160, 160 % 11 = 6, check
    // 5. Only the character filter rejects it.
    QTest::newRow("colon counts as 10 if taken by code") << "1234567:5" << false;
    QTest::newRow("blank inside") << "1234 6789" << false;
    QTest::newRow("leading plus") << "+23456789" << false;
    QTest::newRow("trailing blank") << "12345678 " << false;
    // These are digits in Unicode but lie outside '0'..'9', so the character loop refuses them.
    QTest::newRow("full-width digits") << QStringLiteral("１２３４５６７８９") << false;
    QTest::newRow("arabic-indic check digit") << QStringLiteral("12345678\u0669") << false;
}

void TstFieldValidators::nif()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(ValidaNIF(value), valid);
    // Empty input is invalid, so its mark shows.
    QCOMPARE(nifMarkVisible(value), !valid);
}

void TstFieldValidators::email_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    // The only requirements are one '@', a '.' somewhere after it, and no trailing '.'.
    QTest::newRow("shortest valid") << "a@b.c" << true;
    QTest::newRow("ordinary") << "maria.silva@vestral.pt" << true;
    // A dot before the '@' does not count.
    QTest::newRow("dot only before the at sign") << "a.b@c" << false;
    QTest::newRow("dot appended") << "a@b.c." << false;
    QTest::newRow("two at signs") << "a@b@c.d" << false;
    // A second '@' fails at once, wherever the dot is.
    QTest::newRow("two at signs, second after the dot") << "a@b.c@d" << false;
    // Nothing is required before the '@' or between it and the dot.
    QTest::newRow("at sign first") << "@b.c" << true;
    QTest::newRow("no at sign") << "ab.c" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only at and dot") << "@." << false;
    QTest::newRow("dot right after at") << "a@.c" << true;
    // No character class is checked at all.
    QTest::newRow("blanks and signs accepted") << "a b@c d.e!" << true;
    QTest::newRow("accented letters accepted") << QStringLiteral("joão@câmara.pt") << true;
}

void TstFieldValidators::email()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(ValidaEmail(value), valid);
    QCOMPARE(emailMarkVisible(value), !valid);
}

void TstFieldValidators::postalCodeMark_data()
{
    QTest::addColumn<QString>("part1");
    QTest::addColumn<QString>("part2");
    QTest::addColumn<QString>("locality");
    QTest::addColumn<bool>("visible");

    // The sizes are minimums, so a four-character second part also hides the mark.
    QTest::newRow("complete") << "4700"
                              << "123"
                              << "Vestral" << false;
    QTest::newRow("four-digit second part") << "4700"
                                            << "1234"
                                            << "Vestral" << false;
    QTest::newRow("locality empty") << "4700"
                                    << "123"
                                    << "" << true;
    QTest::newRow("first part short") << "470"
                                      << "123"
                                      << "Vestral" << true;
    QTest::newRow("second part short") << "4700"
                                       << "12"
                                       << "Vestral" << true;
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << true;
}

void TstFieldValidators::postalCodeMark()
{
    QFETCH(QString, part1);
    QFETCH(QString, part2);
    QFETCH(QString, locality);
    QFETCH(bool, visible);
    QCOMPARE(postalCodeMarkVisible(part1, part2, locality), visible);
}

// No application object is needed: the validators are plain functions.
QTEST_APPLESS_MAIN(TstFieldValidators)
#include "tst_fieldvalidators.moc"
