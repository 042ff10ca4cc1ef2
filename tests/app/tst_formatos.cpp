#include "Formatos.h"
#include "Traducao.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TstFormatos : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void formataEuro_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        for (const char *locale : {"C", "pt_PT", "de_DE", "en_US"}) {
            const QByteArray tag(locale);
            QTest::newRow(tag + " 1234.5")
                << locale << 1234.5 << QString(11, u' ') + QStringLiteral("1234.50");
            QTest::newRow(tag + " 0") << locale << 0.0 << QString(14, u' ') + QStringLiteral("0.00");
            QTest::newRow(tag + " thousands")
                << locale << 1234567.891 << QString(8, u' ') + QStringLiteral("1234567.89");
            QTest::newRow(tag + " maximum")
                << locale << 1000000000.0 << QString(5, u' ') + QStringLiteral("1000000000.00");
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
        QVERIFY(!text.contains(u','));
    }

    void formataEuroNotANumber()
    {
        QCOMPARE(FormataEuro(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0"));
    }

    void simboloDecimal_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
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

    void qtTextsInPortuguese()
    {
        carregaTraducaoQt(*QCoreApplication::instance());
        QMessageBox box(QMessageBox::Warning, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Sim"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Não"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
    }
};

QTEST_MAIN(TstFormatos)
#include "tst_formatos.moc"
