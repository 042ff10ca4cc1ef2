// Reply documents: the text most reading operations of the data service return.
//
// Either the empty text (nothing to return) or an XML document holding one
// record: one document element, one child element per field, named after the
// field in lower case, holding its value as text. A field the reply leaves out
// reads as the empty text: the first look-up of a missing name creates an empty
// element of that name, so later look-ups find it.
//
// A window keeps one ReplyDocument and loads every reply it reads into it.
#pragma once

#include "ServiceError.h"

#include <QDomDocument>
#include <QMap>
#include <QString>
#include <optional>

class ReplyDocument
{
public:
    // Replaces the document by the reply. The empty text gives an empty document
    // and never raises; text that is not well-formed XML throws ReplyParseError.
    void LoadFromXML(const QString &reply);

    // True when no document element is loaded (the empty reply).
    bool isEmpty() const { return m_document.documentElement().isNull(); }

    QDomElement DocumentElement() const { return m_document.documentElement(); }

    // The text of the document element's child called exactly `name`; a missing
    // child is created empty. An empty document reads as the empty text.
    QString value(const QString &name);

    // The child itself, created when missing; null on an empty document.
    QDomElement node(const QString &name);

private:
    QDomDocument m_document;
};

// A row as the import and the restore read it: the children of the reply's document element,
// each by its name in lower case; nothing for the empty reply. Loads the reply into `documento`
// (text that is not well-formed XML throws ReplyParseError).
std::optional<QMap<QString, QString>> linhaDe(ReplyDocument &documento, const QString &resposta);
