// Value forms shared by everything that sends or reads the record.
#pragma once

#include <QString>

// The amount form: two decimals, right-aligned in 18 characters, always "." as the
// decimal point whatever the user's locale ("          1234.50" has eleven blanks).
QString FormataEuro(double value);

// The user's decimal separator: the third character of 10 written as "0.00".
QString SimboloDecimal();
