// Writes JSON in the exact form of the form-state file: compact, ASCII only, members in the
// order they are written. QJsonDocument cannot be used for this: it sorts keys, writes UTF-8
// and does not escape "/".
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class JsonWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member; inside an object every value needs one first.
    void key(const QString &name);

    void value(const QString &text);
    void value(const char *text) { value(QString::fromUtf8(text)); }
    void value(bool flag);
    void value(int number) { value(static_cast<qint64>(number)); }
    void value(qint64 number);
    void value(double number);
    void nullValue();

    // The text written so far.
    const QByteArray &data() const { return m_out; }

    // A string as a JSON literal: the quotes, the short escapes (\/ included), and \u with
    // four upper-case hex digits for every other UTF-16 code unit below 32 or from 128 up.
    static QByteArray quoted(const QString &text);
    // General form with at most 15 significant digits and "." as decimal point, whatever the
    // locale; not-finite values, which JSON cannot hold, as null.
    static QByteArray number(double value);

private:
    void separate();

    struct Level
    {
        bool isObject;
        bool empty;
    };
    QByteArray m_out;
    QVector<Level> m_levels;
    bool m_afterKey = false;
};
