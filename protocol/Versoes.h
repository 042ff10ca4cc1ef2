// Program versions ("2.0.0.10") compared number by number.
#pragma once

#include <QString>

// Negative, zero or positive as a is older than, the same as or newer than b. Parts are
// compared as whole numbers; a missing part counts as 0, and so does a part that is not a
// number ("2.0" equals "2.0.0.0"; "2.0.0.10" is newer than "2.0.0.2").
int comparaVersoes(const QString &a, const QString &b);
