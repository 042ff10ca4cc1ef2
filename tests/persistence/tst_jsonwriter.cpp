#include "JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include <clocale>

class TstJsonWriter : public QObject
{
    Q_OBJECT
private slots:
    void strings_data();
    void strings();
    void stringsParseBack();
    void numbers_data();
    void numbers();
    void numbersIgnoreLocale();
    void structure();
};

void TstJsonWriter::strings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("plain") << "abc 123" << QByteArray(R"("abc 123")");
    QTest::newRow("empty") << "" << QByteArray(R"("")");
    // Besides the usual short escapes, the forward slash is written as \/.
    QTest::newRow("short escapes") << QStringLiteral("\b\t\n\f\r\"/\\")
                                   << QByteArray(R"("\b\t\n\f\r\"\/\\")");
    QTest::newRow("path") << "C:/Docs\\a.pdf" << QByteArray(R"("C:\/Docs\\a.pdf")");
    QTest::newRow("other controls") << QString(QChar(0)) + QChar(1) + QChar(0x0B) + QChar(0x1F)
                                    << QByteArray(R"("\u0000\u0001\u000B\u001F")");
    // Space, tilde and DEL stay raw: only characters above 0x7F are escaped.
    QTest::newRow("printable edges") << QStringLiteral(" ~\x7F") << QByteArray("\" ~\x7F\"");
    QTest::newRow("accents, upper-case hex")
        << QStringLiteral("Caraterização") << QByteArray(R"("Carateriza\u00E7\u00E3o")");
    QTest::newRow("latin-1 edges") << QStringLiteral("\u0080\u00FF") << QByteArray(R"("\u0080\u00FF")");
    QTest::newRow("quotes and dash") << QStringLiteral("“Zelvar– ”")
                                     << QByteArray(R"("\u201CZelvar\u2013 \u201D")");
    QTest::newRow("euro and BMP end") << QStringLiteral("€\uFFFD") << QByteArray(R"("\u20AC\uFFFD")");
    // A character outside the BMP is written as its UTF-16 surrogate pair, one escape per code
    // unit.
    QTest::newRow("non-BMP as two escapes")
        << QString::fromUcs4(U"x\U0001F600y") << QByteArray(R"("x\uD83D\uDE00y")");
}

void TstJsonWriter::strings()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    QCOMPARE(JsonWriter::quoted(text), json);
    JsonWriter w;
    w.value(text);
    QCOMPARE(w.data(), json);
}

// Every UTF-16 code unit, written and read back by a standard parser, gives the same text.
void TstJsonWriter::stringsParseBack()
{
    QString all;
    // Code units from 1 to 0xD7FF and from 0xE000 to 0xFFFF; the surrogate range is left out of
    // these loops, and surrogates appear only in the valid pairs appended below.
    for (char32_t u = 1; u < 0xD800; ++u)
        all.append(QChar(char16_t(u)));
    for (char32_t u = 0xE000; u <= 0xFFFF; ++u)
        all.append(QChar(char16_t(u)));
    all.append(QString::fromUcs4(U"\U00010000\U0001F600\U0010FFFF"));

    JsonWriter w;
    w.beginObject();
    // The same text serves as key and value, so key escaping is checked too.
    w.key(all);
    w.value(all);
    w.endObject();
    for (const char byte : w.data())
        QVERIFY(static_cast<unsigned char>(byte) < 128);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(w.data(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value(all).toString(), all);
}

void TstJsonWriter::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("half") << 2.5 << QByteArray("2.5");
    QTest::newRow("number box maximum") << 1000000000.0 << QByteArray("1000000000");
    // A float widened to double keeps its binary error, and 15 significant digits show it: 0.1f
    // prints as 0.100000001490116.
    QTest::newRow("single 0.1 widened") << double(0.1f) << QByteArray("0.100000001490116");
    QTest::newRow("single 0.01 widened") << double(0.01f) << QByteArray("0.00999999977648258");
    QTest::newRow("single 1234.56 widened") << double(1234.56f) << QByteArray("1234.56005859375");
    // 999999999.99 has no exact float form and rounds to 1e9, which prints with no decimal point.
    QTest::newRow("single 999999999.99 widened") << double(999999999.99f) << QByteArray("1000000000");
    QTest::newRow("double 999999999.99") << 999999999.99 << QByteArray("999999999.99");
    QTest::newRow("15 significant digits") << 1.0 / 3.0 << QByteArray("0.333333333333333");
    QTest::newRow("whole") << 19.0 << QByteArray("19");
    QTest::newRow("negative") << -1.5 << QByteArray("-1.5");
}

void TstJsonWriter::numbers()
{
    QFETCH(double, value);
    QFETCH(QByteArray, json);
    QCOMPARE(JsonWriter::number(value), json);
    JsonWriter w;
    w.value(value);
    QCOMPARE(w.data(), json);
}

void TstJsonWriter::numbersIgnoreLocale()
{
    const QLocale before;
    // Portuguese uses a comma as the decimal separator, so 2.5 would change if the writer followed
    // the locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    std::setlocale(LC_ALL, "pt_PT.UTF-8"); // may not exist; the Qt default still changes
    const QByteArray text = JsonWriter::number(2.5) + ' ' + JsonWriter::number(double(0.1f)) + ' ' +
                            JsonWriter::number(1234567.0);
    // Both locales are restored before the comparison, because a failing QCOMPARE returns from the
    // function and would skip the restore.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
    QCOMPARE(text, QByteArray("2.5 0.100000001490116 1234567"));
}

void TstJsonWriter::structure()
{
    JsonWriter w;
    w.beginObject();
    w.key("Zeta");
    w.beginObject();
    w.key("data");
    w.value("Zeta");
    w.endObject();
    w.key("Alfa");
    w.beginObject();
    // An object with nothing between its begin and end is written as {}.
    w.endObject();
    w.key("PBTipo");
    w.beginObject();
    w.key("data");
    w.value(-1);
    w.endObject();
    w.key("CB");
    w.beginObject();
    w.key("data");
    w.value(true);
    w.endObject();
    w.key("n");
    w.nullValue();
    w.key("list");
    w.beginArray();
    w.value(qint64(1));
    w.value(false);
    // A nested empty array after false checks that a comma comes before an opened container.
    w.beginArray();
    w.endArray();
    w.endArray();
    w.endObject();
    // Members keep the order they were written in.
    QCOMPARE(w.data(), QByteArray(R"({"Zeta":{"data":"Zeta"},"Alfa":{},"PBTipo":{"data":-1},)"
                                  R"("CB":{"data":true},"n":null,"list":[1,false,[]]})"));
}

QTEST_APPLESS_MAIN(TstJsonWriter)
#include "tst_jsonwriter.moc"
