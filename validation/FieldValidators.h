// Format checks of single fields, and when their red "!" marks show.
#pragma once

#include <QString>

// Portuguese taxpayer number: nine digits, first digit 1, 2, 5, 6, 7, 8 or 9, last digit the
// modulo-11 check digit. Any character other than a digit makes it invalid.
bool ValidaNIF(const QString &strNIF);

// One at sign, a dot somewhere after it, and no dot at the very end.
bool ValidaEmail(const QString &email);

// The mark beside a NIF or NIPC field: shown unless the text is a valid number.
bool nifMarkVisible(const QString &text);
// The mark beside the e-mail field: shown unless the text is a valid address.
bool emailMarkVisible(const QString &text);
// The postal-code mark: shown unless the first part has 4 characters or more, the second 3 or
// more and the locality is filled in.
bool postalCodeMarkVisible(const QString &part1, const QString &part2, const QString &locality);
