// What the parts of OrvelaService share and nobody else needs: account levels, quoting of
// our own table names, and the forms in which values come back.
#pragma once

#include "Schema.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <cmath>

namespace orvela::server::detail {

inline const QString kNoReplyDefault = "noreply@localhost";

constexpr int kEntityAccount = 1;
constexpr int kBackOfficeAccount = 2;
constexpr int kAdministratorAccount = 3;

inline QString quoted(const QString &name)
{
    return '"' + name + '"';
}

inline QString columnList(const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << quoted(QLatin1String(c.name));
    return cols.join(',');
}

// Values come back in the forms the client's readers expect.
inline QString formatValue(const ColumnDef &c, const QVariant &v)
{
    if (v.isNull()) return {};
    switch (c.kind) {
    case ValueKind::Date: {
        const QString s = v.toString();
        static const QRegularExpression eight("^\\d{8}$");
        if (eight.match(s).hasMatch()) return s.left(4) + '-' + s.mid(4, 2) + '-' + s.mid(6, 2);
        return s;
    }
    case ValueKind::Amount:
        return QString::number(v.toDouble(), 'f', 2).replace(u'.', u',');
    case ValueKind::RoundAmount:
        return QString::number(std::llround(v.toDouble()));
    case ValueKind::Whole:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

inline bool isNif(const QString &s)
{
    static const QRegularExpression re("^\\d{9}$");
    return re.match(s).hasMatch();
}

inline const QStringList &entityTablesForDelete()
{
    static const QStringList names = [] {
        QStringList l;
        for (const TableDef &t : tables())
            l << QLatin1String(t.name);
        return l;
    }();
    return names;
}

} // namespace orvela::server::detail
