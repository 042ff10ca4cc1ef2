/*
 * Builds the XML reply: one "registo" element holding a child per field, in the given order and
 * named by the field's key. Each value loses the characters XML 1.0 cannot hold, and its carriage
 * returns are written as character references.
 */
#include "ReplyDocument.h"

#include <QStringList>
#include <QXmlStreamWriter>

namespace orvela::server {

namespace {
QString xmlSafe(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        // A surrogate pair is kept whole. Any lone surrogate, any control below 0x20 other than
        // tab, LF and CR, and U+FFFE and U+FFFF are dropped, so "a\x01b" becomes "ab".
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
        } else if (c.isSurrogate() || (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE ||
                   u == 0xFFFF) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

QString replyDocument(const ReplyFields &fields)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartElement("registo");
    for (const auto &f : fields) {
        // A raw carriage return would be read back as a line feed: it travels as a reference.
        const QStringList pieces = xmlSafe(f.second).split(u'\r');
        w.writeStartElement(f.first);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // Example: "a\rb" splits into "a" and "b" and is written as a&#13;b. Empty pieces
            // write no text, so a lone "\r" becomes just &#13;.
            if (i > 0) w.writeEntityReference("#13");
            if (!pieces[i].isEmpty()) w.writeCharacters(pieces[i]);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    return out;
}

} // namespace orvela::server
