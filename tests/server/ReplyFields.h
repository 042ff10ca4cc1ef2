// The children of a reply's root element by name, for checking replies in tests.
#pragma once

#include <QDomDocument>
#include <QMap>
#include <QString>

inline QMap<QString, QString> fields(const QString &reply)
{
    QMap<QString, QString> m;
    QDomDocument doc;
    if (!doc.setContent(reply)) return m;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        m[e.tagName()] = e.text();
    return m;
}
