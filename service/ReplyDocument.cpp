/*
 * Loads reply text into a DOM document and turns a parse failure into ReplyParseError, carrying
 * the reason, line, column and a clipped copy of the offending line. Children of the root are
 * looked up by exact name, and a missing one is created, so repeated look-ups agree. linhaDe
 * flattens a reply into a map from lower-cased name to text.
 */
#include "ReplyDocument.h"

#include <QStringList>

namespace {

// The offending text: the line the parser stopped on, from the start of the line,
// cut to a readable length.
QString offendingText(const QString &reply, int line)
{
    const QStringList lines = reply.split(QLatin1Char('\n'));
    // The parser's line numbers start at 1. An out-of-range value gives the whole reply instead,
    // for example the 0 that LoadFromXML starts with.
    QString text = line >= 1 && line <= lines.size() ? lines.at(line - 1) : reply;
    text.remove(QLatin1Char('\r'));
    constexpr int MaxShown = 100;
    // A 150-character line becomes its first 100 characters plus "...", which makes 103.
    if (text.size() > MaxShown) text = text.left(MaxShown) + QStringLiteral("...");
    return text;
}

QString parseErrorText(const QString &reason, int line, int position, const QString &sourceText)
{
    return QStringLiteral("%1\r\nLinha: %2\r\nPosição: %3\r\n%4")
        .arg(reason)
        .arg(line)
        .arg(position)
        .arg(sourceText);
}

} // namespace

ReplyParseError::ReplyParseError(const QString &reason, int line, int position, const QString &sourceText)
    : OrvelaError(parseErrorText(reason, line, position, sourceText)), m_reason(reason), m_line(line),
      m_position(position), m_sourceText(sourceText)
{
}

void ReplyDocument::LoadFromXML(const QString &reply)
{
    // The reset comes first, so both an empty reply and a parse failure leave an empty document
    // rather than the previous reply.
    m_document = QDomDocument();
    if (reply.isEmpty()) return;
    QString reason;
    int line = 0;
    int column = 0;
    // QDomDocument resolves no external entities.
    QDomDocument parsed;
    if (!parsed.setContent(reply, false, &reason, &line, &column))
        throw ReplyParseError(reason, line, column, offendingText(reply, line));
    m_document = parsed;
}

QDomElement ReplyDocument::node(const QString &name)
{
    QDomElement root = m_document.documentElement();
    // When there is no root, a null element is returned and nothing is created.
    if (root.isNull()) return {};
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == name) return e;
    }
    // Matching is case-sensitive. The new empty element becomes part of the document, so value()
    // later reads it as empty text.
    QDomElement created = m_document.createElement(name);
    root.appendChild(created);
    return created;
}

QString ReplyDocument::value(const QString &name)
{
    return node(name).text();
}

std::optional<QMap<QString, QString>> linhaDe(ReplyDocument &documento, const QString &resposta)
{
    // An empty reply returns before loading, so documento keeps whatever it held before.
    if (resposta.isEmpty()) return std::nullopt;
    documento.LoadFromXML(resposta);
    QMap<QString, QString> elementos;
    for (QDomElement e = documento.DocumentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        elementos.insert(e.tagName().toLower(), e.text());
    return elementos;
}
