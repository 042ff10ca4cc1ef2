/*
 * Converts amounts, dates and typed numbers between text and values under the current default
 * locale. The readers trim their input and give nothing instead of throwing, and the number
 * readers also refuse infinite and not-a-number results. leDecimalVirgula builds on SimboloDecimal
 * and leDecimalLocal, and FormataEuro and SimboloDecimal share one locale copy without group
 * separators.
 */
#include "Formatos.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// A copy of the default locale with no thousands separators, so that a formatted number keeps its
// digits in fixed places.
QLocale localeSemGrupos()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Nothing for a part that does not convert; blanks around it are allowed, so a day cut as "1 "
// still reads as 1.
std::optional<int> parteData(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QLocale localeDoPrograma(const QLocale &sistema)
{
    return sistema.language() == QLocale::C ? QLocale(QLocale::Portuguese, QLocale::Portugal) : sistema;
}

QString FormataEuro(double value)
{
    // A non-finite value cannot be cut into the fixed width; it gives a bare "0" with no padding.
    if (!std::isfinite(value)) return QStringLiteral("0");
    // For 1234.5 under a comma locale, "1234,50" is padded to 18 characters; positions 0 to 14
    // hold blanks and the integer part, position 15 holds the locale's separator, which is
    // replaced by ".", and positions 16 and 17 hold the decimals.
    const QString field = localeSemGrupos().toString(value, 'f', 2).rightJustified(18, QLatin1Char(' '));
    return field.left(15) + QLatin1Char('.') + field.mid(16, 2);
}

QString SimboloDecimal()
{
    return localeSemGrupos().toString(10.0, 'f', 2).mid(2, 1);
}

QString formatoDataCurta()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Each "yy" is widened only when the format has no "yyyy", so a format already showing four
    // digits is kept as it is.
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString textoDataCurta(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, formatoDataCurta()) : QString();
}

QDate leDataCurta(const QString &text)
{
    // Reads with the same widened format that textoDataCurta writes with, so a date written by it
    // reads back.
    return QLocale().toDate(text.trimmed(), formatoDataCurta());
}

std::optional<QDate> leDataServico(const QString &text)
{
    if (text.isEmpty()) return std::nullopt;
    std::optional<int> ano, mes, dia;
    // Only the place of the first "-" picks the order. The parts are then cut at fixed offsets
    // without checking the other separators: "2016-03-01" gives the year from 0 to 3, the month
    // from 5 to 6 and the day from 8 to 9.
    if (text.indexOf(QLatin1Char('-')) == 4) {
        ano = parteData(text.mid(0, 4));
        mes = parteData(text.mid(5, 2));
        dia = parteData(text.mid(8, 2));
    } else {
        // The day comes from 0 to 1, the month from 3 to 4 and the year from 6 to 9, so
        // "01/03/2016" reads like "01-03-2016".
        dia = parteData(text.mid(0, 2));
        mes = parteData(text.mid(3, 2));
        ano = parteData(text.mid(6, 4));
    }
    if (!ano || !mes || !dia) return std::nullopt;
    // A day past the month's end, such as 31-04-2016, makes an invalid QDate and gives nothing.
    const QDate date(*ano, *mes, *dia);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<double> leDecimalLocal(const QString &text)
{
    QLocale locale;
    // A text with group separators, such as "1.234,5" under a comma locale, does not convert.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> leDecimalVirgula(const QString &text)
{
    QString local = text;
    // Under a point locale "1,234" becomes "1.234" and reads as 1.234, not as a thousand.
    local.replace(QLatin1Char(','), SimboloDecimal());
    return leDecimalLocal(local);
}

std::optional<double> leNumeroDigitado(const QString &text)
{
    const QString t = text.trimmed();
    // Rebuilds the number in the C locale from the sign, the integer digits with every group
    // separator removed, a point and the decimals. An empty part becomes 0, so ",5" reads as 0.5.
    const auto emC = [](const QString &sinal, QString inteira, const QString &grupo,
                        const QString &decimais) {
        // With no group, "$^" matches no characters, so nothing is removed.
        inteira.remove(QRegularExpression(grupo.isEmpty() ? QStringLiteral("$^") : grupo));
        bool ok = false;
        const double value =
            QLocale::c().toDouble(sinal + (inteira.isEmpty() ? QStringLiteral("0") : inteira) + u'.' +
                                      (decimais.isEmpty() ? QStringLiteral("0") : decimais),
                                  &ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    // One separator and one or two digits after it: a decimal separator, in any locale.
    static const QRegularExpression clara(QStringLiteral("^([+-]?)([0-9]*)[.,]([0-9]{1,2})$"));
    // Tried before the locale's rules, so "1.25" is 1.25 even where the point groups thousands;
    // "1.250" has three decimals and falls through.
    if (const auto m = clara.match(t); m.hasMatch())
        return emC(m.captured(1), m.captured(2), QString(), m.captured(3));

    const QLocale locale;
    const QString decimal = QRegularExpression::escape(locale.decimalPoint());
    const QString separador = locale.groupSeparator();
    // A single blank-like separator, such as a no-break space, is matched by any whitespace, so a
    // typed space also groups.
    const QString grupo = separador.size() == 1 && separador.at(0).isSpace()
                              ? QStringLiteral("\\s")
                              : QRegularExpression::escape(separador);
    // Under a point-decimal, comma-group locale the pattern accepts "7500" and "7,500.25" but
    // refuses "1,00,000": the first group takes one to three digits and each later group exactly
    // three. With comDecimais set, the decimal part is required.
    const auto padrao = [&decimal](const QString &g, bool comDecimais) {
        return QRegularExpression(
            QStringLiteral("^([+-]?)([0-9]+|[0-9]{1,3}(?:%1[0-9]{3})+)(?:%2([0-9]*))%3$")
                .arg(g, decimal, comDecimais ? QString() : QStringLiteral("?")));
    };
    // Plain digits with the locale's decimal separator, or its thousands in their places.
    if (const auto m = padrao(grupo, false).match(t); m.hasMatch())
        return emC(m.captured(1), m.captured(2), grupo, m.captured(3));
    // Where the decimal separator is a comma, points before it can only group thousands
    // ("7.500,25").
    if (locale.decimalPoint() == QLatin1String(",") && separador != QLatin1String("."))
        if (const auto m = padrao(QStringLiteral("\\."), true).match(t); m.hasMatch())
            return emC(m.captured(1), m.captured(2), QStringLiteral("\\."), m.captured(3));
    return std::nullopt;
}

std::optional<int> leInteiro(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are trimmed before the conversion; anything else that is not a plain
    // digit fails it.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}
