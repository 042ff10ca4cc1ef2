/*
 * Compares dot-separated version strings part by part, walking both lists to the length of the
 * longer one.
 */
#include "Versoes.h"

#include <QStringList>

int comparaVersoes(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        // value() yields an empty string past the end, and toLongLong() turns that, or any
        // non-number, into 0.
        const qlonglong na = pa.value(i).trimmed().toLongLong();
        const qlonglong nb = pb.value(i).trimmed().toLongLong();
        if (na != nb) return na < nb ? -1 : 1;
    }
    return 0;
}
