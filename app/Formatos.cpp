/*
 * Formats amounts and finds the locale's decimal separator, both using QLocale's default locale
 * without group separators.
 */
#include "Formatos.h"

#include <QLocale>
#include <cmath>

QString FormataEuro(double value)
{
    if (!std::isfinite(value)) return QStringLiteral("0");
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString field = locale.toString(value, 'f', 2).rightJustified(18, QLatin1Char(' '));
    // Swaps the separator in column 15 for ".": 1234.5 becomes "1234,50" in a comma locale, 11
    // blanks in front, then "1234" + "." + "50".
    return field.left(15) + QLatin1Char('.') + field.mid(16, 2);
}

QString SimboloDecimal()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(10.0, 'f', 2).mid(2, 1);
}
