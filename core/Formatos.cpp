#include "Formatos.h"

#include <QLocale>
#include <cmath>

namespace {

QLocale localeSemGrupos()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

std::optional<int> parteData(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString FormataEuro(double value)
{
    if (!std::isfinite(value)) return QStringLiteral("0");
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
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString textoDataCurta(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, formatoDataCurta()) : QString();
}

QDate leDataCurta(const QString &text)
{
    return QLocale().toDate(text.trimmed(), formatoDataCurta());
}

std::optional<QDate> leDataServico(const QString &text)
{
    if (text.isEmpty()) return std::nullopt;
    std::optional<int> ano, mes, dia;
    if (text.indexOf(QLatin1Char('-')) == 4) {
        ano = parteData(text.mid(0, 4));
        mes = parteData(text.mid(5, 2));
        dia = parteData(text.mid(8, 2));
    } else {
        dia = parteData(text.mid(0, 2));
        mes = parteData(text.mid(3, 2));
        ano = parteData(text.mid(6, 4));
    }
    if (!ano || !mes || !dia) return std::nullopt;
    const QDate date(*ano, *mes, *dia);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<double> leDecimalLocal(const QString &text)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> leDecimalVirgula(const QString &text)
{
    QString local = text;
    local.replace(QLatin1Char(','), SimboloDecimal());
    return leDecimalLocal(local);
}

std::optional<int> leInteiro(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}
