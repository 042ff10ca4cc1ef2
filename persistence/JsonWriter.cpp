/*
 * Builds compact JSON text in m_out by appending directly, with a stack of levels that records
 * whether each open object or array already holds an element. Every begin and value call first
 * goes through separate(), which puts the comma between siblings, except right after key(), where
 * the colon already separates. Strings and numbers are formatted by the static quoted() and
 * number() helpers, so the output depends neither on locale nor on Qt's JSON writer.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>

void JsonWriter::separate()
{
    // A value right after key() belongs to that key. The flag is cleared and no comma is written,
    // because key() already wrote any comma before the name.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_levels.isEmpty()) {
        Level &level = m_levels.last();
        // Only the second and later elements of a level get a leading comma; the first just marks
        // the level non-empty. At top level, with no levels, nothing is written.
        if (!level.empty) m_out.append(',');
        level.empty = false;
    }
}

void JsonWriter::beginObject()
{
    separate();
    m_out.append('{');
    // The new level is an object and empty, so its first child gets no comma.
    m_levels.append({true, true});
}

void JsonWriter::endObject()
{
    // Closing while a key still awaits its value would leave a dangling "name:" in the text.
    Q_ASSERT(!m_levels.isEmpty() && m_levels.last().isObject && !m_afterKey);
    m_levels.removeLast();
    m_out.append('}');
}

void JsonWriter::beginArray()
{
    separate();
    m_out.append('[');
    m_levels.append({false, true});
}

void JsonWriter::endArray()
{
    Q_ASSERT(!m_levels.isEmpty() && !m_levels.last().isObject);
    m_levels.removeLast();
    m_out.append(']');
}

void JsonWriter::key(const QString &name)
{
    Q_ASSERT(!m_levels.isEmpty() && m_levels.last().isObject && !m_afterKey);
    separate();
    m_out.append(quoted(name));
    m_out.append(':');
    m_afterKey = true;
}

void JsonWriter::value(const QString &text)
{
    separate();
    m_out.append(quoted(text));
}

void JsonWriter::value(bool flag)
{
    separate();
    m_out.append(flag ? "true" : "false");
}

void JsonWriter::value(qint64 number)
{
    separate();
    m_out.append(QByteArray::number(number));
}

void JsonWriter::value(double number)
{
    separate();
    m_out.append(JsonWriter::number(number));
}

void JsonWriter::nullValue()
{
    separate();
    m_out.append("null");
}

QByteArray JsonWriter::quoted(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append('"');
    // Works on UTF-16 code units, not code points.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '\b':
            out.append("\\b");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '"':
            out.append("\\\"");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\\':
            out.append("\\\\");
            break;
        default:
            if (u < 32 || u >= 128) {
                // Surrogate pairs come out as two escapes, one per code unit.
                const char esc[] = {
                    '\\', 'u', hex[(u >> 12) & 0xF], hex[(u >> 8) & 0xF], hex[(u >> 4) & 0xF], hex[u & 0xF]};
                out.append(esc, sizeof esc);
            } else {
                out.append(static_cast<char>(u));
            }
        }
    }
    out.append('"');
    return out;
}

QByteArray JsonWriter::number(double value)
{
    // NaN and both infinities.
    if (!std::isfinite(value)) return QByteArrayLiteral("null");
    // to_chars never looks at the locale; "general" with precision 15 is the %.15g form.
    char buf[64];
    // Trailing zeros are dropped in this form. For example, 0.1 gives "0.1", 1234567.0 gives
    // "1234567" and 1e20 gives "1e+20". 64 bytes hold any such result.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return QByteArray(buf, static_cast<int>(result.ptr - buf));
}
