/*
 * Checks NIF and e-mail text and decides when a form field shows its warning mark. Empty or
 * invalid text shows the NIF and e-mail marks. The postal-code mark depends only on the lengths of
 * the two parts and on whether the locality is filled in.
 */
#include "FieldValidators.h"

bool ValidaNIF(const QString &strNIF)
{
    if (strNIF.size() != 9) return false;
    // Loaded data can bypass the digit filter of the fields; such a value is never valid.
    for (const QChar ch : strNIF)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
    // Only first digits 1, 2, 5, 6, 7, 8 and 9 are accepted.
    switch (strNIF.at(0).unicode()) {
    case '1':
    case '2':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        break;
    default:
        return false;
    }
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (9 - i) * (strNIF.at(i).unicode() - '0');
    int check = 11 - sum % 11;
    // Remainder 0 gives 11 and remainder 1 gives 10; both become check digit 0.
    if (check >= 10) check = 0;
    return check == strNIF.at(8).unicode() - '0';
}

bool ValidaEmail(const QString &email)
{
    bool atSeen = false;
    bool dotAfterAt = false;
    for (const QChar ch : email) {
        if (ch == QLatin1Char('@')) {
            if (atSeen) return false;
            atSeen = true;
        } else if (ch == QLatin1Char('.') && atSeen) {
            dotAfterAt = true;
        }
    }
    // Any dot after the '@' counts, even one placed right after it.
    return dotAfterAt && !email.endsWith(QLatin1Char('.'));
}

bool nifMarkVisible(const QString &text)
{
    return text.isEmpty() || !ValidaNIF(text);
}

bool emailMarkVisible(const QString &text)
{
    return text.isEmpty() || !ValidaEmail(text);
}

bool postalCodeMarkVisible(const QString &part1, const QString &part2, const QString &locality)
{
    return !(part1.size() >= 4 && part2.size() >= 3 && !locality.isEmpty());
}
