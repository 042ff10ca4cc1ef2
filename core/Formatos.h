// Value forms shared by everything that sends, reads or prints the record.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

// The locale of the program's numbers and dates. The interface is Portuguese, so a system
// without a locale of its own (C or POSIX, as on a fresh machine or in a container) gets
// Portugal's; any other system locale is the user's choice and stays.
QLocale localeDoPrograma(const QLocale &sistema);

// The amount form: two decimals, right-aligned in 18 characters, always "." as the
// decimal point whatever the user's locale ("          1234.50" has eleven blanks).
QString FormataEuro(double value);

// The user's decimal separator: the third character of 10 written as "0.00".
QString SimboloDecimal();

// --- dates -------------------------------------------------------------------------------

// The user's short date format, always with a four-digit year: a two-digit year would read
// a saved 2026 back as 1926.
QString formatoDataCurta();
// A date in the user's short date format; empty for no (invalid) date.
QString textoDataCurta(const QDate &date);
// Parses the user's short date format; an empty or unreadable text gives an invalid date.
QDate leDataCurta(const QString &text);
// The service's date form: a text whose first "-" is its fifth character is year, month,
// day by position ("2016-03-01"); any other is day, month, year by position ("01-03-2016").
// Nothing for an empty text, a part that is not a number or a day that does not exist.
std::optional<QDate> leDataServico(const QString &text);

// --- numbers -----------------------------------------------------------------------------

// A decimal number under the user's locale, as typed (no separator is replaced); nothing
// when the text does not convert.
std::optional<double> leDecimalLocal(const QString &text);
// Every comma becomes the user's decimal separator first, so that "12,5" converts under
// any locale; "12.5" converts only where the point is the user's separator.
std::optional<double> leDecimalVirgula(const QString &text);
// A number typed into a number box, read under the user's locale: digits with the locale's
// decimal separator, or with its thousands separators in their places (a blank stands for a
// blank-like one). Where the intent is plain, one "." or "," followed by one or two digits,
// that separator is the decimal one whatever the locale ("7500,25" is 7500.25 under a "."
// locale). Nothing for any other text: a box refuses it rather than guess a magnitude.
std::optional<double> leNumeroDigitado(const QString &text);
// A whole number in plain decimal; a decimal or thousands separator does not convert.
std::optional<int> leInteiro(const QString &text);
