// The children of a reply's root element by name, for checking replies in tests.
#pragma once

#include <QByteArray>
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

// The fault text of a reply's body, or the result of an ordinary one.
inline QString replyText(const QByteArray &body)
{
    QDomDocument doc;
    doc.setContent(body, true);
    for (const char *name : {"Text", "faultstring", "return"}) {
        const QDomNodeList l = doc.elementsByTagNameNS("*", name);
        if (!l.isEmpty()) return l.at(0).toElement().text();
        const QDomNodeList plain = doc.elementsByTagName(name);
        if (!plain.isEmpty()) return plain.at(0).toElement().text();
    }
    return {};
}
