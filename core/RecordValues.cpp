/*
 * Lists, sorted, each name in the union of both maps whose values differ; a name missing from one
 * map is compared against a default QVariant there.
 */
#include "RecordValues.h"

#include <QSet>

QStringList RecordValues::differences(const RecordValues &other) const
{
    QSet<QString> names(m_values.keyBegin(), m_values.keyEnd());
    for (auto it = other.m_values.keyBegin(); it != other.m_values.keyEnd(); ++it)
        names.insert(*it);
    QStringList result;
    for (const QString &name : names)
        if (m_values.value(name) != other.m_values.value(name)) result.append(name);
    result.sort();
    return result;
}
