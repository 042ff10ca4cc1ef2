/*
 * Turns a DataSet into one byte array and back. toBytes writes the field definitions and the
 * posted rows into a body, then puts the header in front of it. fromBytes checks the header,
 * length and digest, then parses the whole body into local lists. Only when every check passes
 * does it replace the fields and rows, so refused input leaves the table as it was. saveToFile and
 * loadFromFile wrap these two functions with file access and report failures as text through the
 * optional error pointer.
 */
#include "DataSet.h"
#include "DataSetTypes.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

// The table's own file.
//
// "ORVELADS", format version (quint16), body length (quint32), SHA-256 of the body, body.
// The body holds the field definitions and the rows; the digest lets a damaged or cut file
// be refused before anything of it is used.

namespace {

const QByteArray kMagic("ORVELADS");
constexpr quint16 kVersion = 1;
constexpr qint64 kMaxFileSize = 256ll * 1024 * 1024;
// 8 bytes of magic, 2 of version, 4 of length and 32 of digest: 46 bytes before the body.
constexpr int kHeaderSize = 8 + 2 + 4 + 32;
// How many values (stored and looked up) the rows of a file may hold: a table has a few
// look-up fields beside the stored ones, never thousands per stored byte.
constexpr quint64 kValuesPerByte = 16;
// A floor added to the per-byte bound, so a small file whose fields are mostly Lookup can still
// hold some rows.
constexpr quint64 kValuesAnyFile = 65536;

// One byte before each stored value says whether it is null or which kind follows; fromBytes
// refuses a tag that does not fit the field's type.
enum ValueTag : quint8
{
    TagNull = 0,
    TagString = 1,
    TagInt = 2,
    TagDouble = 3
};

void writeString(QDataStream &out, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    // The length is the UTF-8 byte count, not the character count.
    out << quint32(utf8.size());
    out.writeRawData(utf8.constData(), int(utf8.size()));
}

bool readString(QDataStream &in, QString &s)
{
    quint32 n = 0;
    in >> n;
    // The length is checked against the bytes the device has left before allocating, so a damaged
    // length cannot ask for a huge buffer.
    if (in.status() != QDataStream::Ok || n > quint64(in.device()->bytesAvailable())) return false;
    QByteArray utf8(qsizetype(n), Qt::Uninitialized);
    if (in.readRawData(utf8.data(), int(n)) != int(n)) return false;
    s = QString::fromUtf8(utf8);
    return true;
}

QDataStream &prepare(QDataStream &s)
{
    // A fixed stream version, byte order and double precision let writer and reader agree on every
    // platform.
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::BigEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    return s;
}

} // namespace

QByteArray DataSet::toBytes() const
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        prepare(out);
        out << quint32(m_fields.size());
        for (const FieldDef &f : m_fields) {
            writeString(out, f.name);
            // The type is written as its enum position, so the order of FieldType is part of the
            // format.
            out << quint8(f.type) << qint32(f.size) << f.visible;
            writeString(out, f.displayLabel);
            // Both bounds are always written, with 0.0 when absent, so every field record has the
            // same layout.
            out << qint32(f.displayWidth) << f.minValue.has_value() << f.minValue.value_or(0.0)
                << f.maxValue.has_value() << f.maxValue.value_or(0.0);
            writeString(out, f.keyField);
            writeString(out, f.lookupKeyField);
            writeString(out, f.lookupResultField);
        }
        // Only posted values: a row being inserted is left out, a row being edited is
        // written as it was before the edit.
        const int inserting = m_state == State::Insert ? m_view.at(m_current) : -1;
        const int editing = m_state == State::Edit ? m_view.at(m_current) : -1;
        // The count leaves out the inserted row, so it matches the rows actually written.
        out << quint32(m_rows.size() - (inserting >= 0 ? 1 : 0));
        for (int r = 0; r < m_rows.size(); ++r) {
            if (r == inserting) continue;
            const QVariantList &row = r == editing ? m_saved : m_rows.at(r);
            for (int i = 0; i < m_fields.size(); ++i) {
                const FieldType type = m_fields.at(i).type;
                // Lookup values are computed, so nothing is written for them; fromBytes skips the
                // same slots.
                if (type == FieldType::Lookup) continue;
                const QVariant &v = row.at(i);
                if (v.isNull()) {
                    out << quint8(TagNull);
                } else if (type == FieldType::String) {
                    out << quint8(TagString);
                    writeString(out, v.toString());
                } else if (isIntegral(type)) {
                    // qint32 is enough because convert and fromBytes keep integral values in int
                    // range.
                    out << quint8(TagInt) << qint32(v.toInt());
                } else {
                    out << quint8(TagDouble) << v.toDouble();
                }
            }
        }
    }
    QByteArray bytes;
    bytes.reserve(kHeaderSize + body.size());
    bytes.append(kMagic);
    QDataStream head(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    prepare(head);
    head << kVersion << quint32(body.size());
    // The digest covers only the body; the header is checked field by field.
    head.writeRawData(QCryptographicHash::hash(body, QCryptographicHash::Sha256).constData(), 32);
    bytes.append(body);
    return bytes;
}

bool DataSet::fromBytes(const QByteArray &bytes, QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error) *error = text;
        return false;
    };
    const QString damaged = QStringLiteral("O ficheiro está incompleto ou danificado.");
    // The magic is checked before the size, so a file of another kind gets its own message.
    if (!bytes.startsWith(kMagic)) return fail(QStringLiteral("O ficheiro não é uma tabela deste programa."));
    if (bytes.size() < kHeaderSize) return fail(damaged);
    QDataStream head(bytes.mid(8, kHeaderSize - 8));
    prepare(head);
    quint16 version = 0;
    quint32 length = 0;
    head >> version >> length;
    if (version != kVersion) return fail(QStringLiteral("A versão do ficheiro não é suportada."));
    // The header length must account for every byte after the header, so both missing and trailing
    // bytes fail.
    if (quint64(bytes.size()) != quint64(kHeaderSize) + length) return fail(damaged);
    const QByteArray body = bytes.mid(kHeaderSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != bytes.mid(8 + 2 + 4, 32))
        return fail(damaged);

    QDataStream in(body);
    prepare(in);
    QList<FieldDef> fields;
    quint32 fieldCount = 0;
    in >> fieldCount;
    // More than 4096 fields is treated as damage.
    if (in.status() != QDataStream::Ok || fieldCount > 4096) return fail(damaged);
    QStringList names;
    for (quint32 i = 0; i < fieldCount; ++i) {
        FieldDef f;
        quint8 type = 0;
        qint32 size = 0, width = 0;
        bool hasMin = false, hasMax = false;
        double min = 0, max = 0;
        if (!readString(in, f.name)) return fail(damaged);
        in >> type >> size >> f.visible;
        if (!readString(in, f.displayLabel)) return fail(damaged);
        in >> width >> hasMin >> min >> hasMax >> max;
        if (!readString(in, f.keyField) || !readString(in, f.lookupKeyField) ||
            !readString(in, f.lookupResultField))
            return fail(damaged);
        // A type beyond Lookup, an empty name or a name repeated regardless of case fails like a
        // damaged file.
        if (in.status() != QDataStream::Ok || type > quint8(FieldType::Lookup) || f.name.isEmpty() ||
            names.contains(f.name, Qt::CaseInsensitive))
            return fail(damaged);
        names.append(f.name);
        f.type = FieldType(type);
        f.size = size;
        f.displayWidth = width;
        if (hasMin) f.minValue = min;
        if (hasMax) f.maxValue = max;
        if (f.type == FieldType::Lookup) {
            // The file keeps the definition; the table it reads from is this program's.
            const int mine = fieldIndex(f.name);
            if (mine >= 0 && m_fields.at(mine).type == FieldType::Lookup)
                f.lookupDataSet = m_fields.at(mine).lookupDataSet;
        }
        fields.append(f);
    }
    quint32 rowCount = 0;
    in >> rowCount;
    // Every stored value takes at least one byte, which bounds the count before allocating.
    // Look-up fields take none in the file but a value in every row: the rows' values are
    // bounded by the file's size too, so that a few bytes never ask for gigabytes.
    const auto stored = std::count_if(fields.cbegin(), fields.cend(),
                                      [](const FieldDef &f) { return f.type != FieldType::Lookup; });
    const quint64 room = quint64(in.device()->bytesAvailable());
    // For example, with 10 fields, 3 of them Lookup, and 1000 bytes left, up to 142 rows pass (142
    // × 7 = 994). The resulting 1420 values are far below 16 × 1000 + 65536.
    const quint64 values = quint64(rowCount) * quint64(std::max<qsizetype>(fields.size(), 1));
    // With no stored field, rows take no bytes, so their count is capped at a million instead.
    if (in.status() != QDataStream::Ok ||
        (stored > 0 ? quint64(rowCount) * quint64(stored) > room : rowCount > 1000000) ||
        values > kValuesPerByte * room + kValuesAnyFile)
        return fail(damaged);
    QVector<QVariantList> rows;
    rows.reserve(rowCount);
    for (quint32 r = 0; r < rowCount; ++r) {
        QVariantList row(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            const FieldType type = fields.at(i).type;
            if (type == FieldType::Lookup) continue;
            quint8 tag = 0;
            in >> tag;
            if (in.status() != QDataStream::Ok) return fail(damaged);
            // A null tag leaves the slot null whatever the field's type.
            if (tag == TagNull) continue;
            // The tag must match the field's kind: for example, a String tag on an Integer field
            // fails.
            if (type == FieldType::String && tag == TagString) {
                QString s;
                if (!readString(in, s)) return fail(damaged);
                row[i] = s;
            } else if (isIntegral(type) && tag == TagInt) {
                qint32 v = 0;
                in >> v;
                row[i] = int(v);
            } else if (!isIntegral(type) && type != FieldType::String && tag == TagDouble) {
                double v = 0;
                in >> v;
                row[i] = v;
            } else {
                return fail(damaged);
            }
        }
        rows.append(row);
    }
    // Bytes left over after the last row also count as damage.
    if (in.status() != QDataStream::Ok || !in.atEnd()) return fail(damaged);

    // Nothing can fail from here on; the table is replaced within one layout change.
    const State oldState = m_state;
    emit layoutAboutToChange();
    m_fields = fields;
    m_keyFieldOf.clear();
    for (const FieldDef &f : std::as_const(m_fields)) {
        m_keyFieldOf.append(f.type == FieldType::Lookup ? fieldIndex(f.keyField) : -1);
        connectLookup(f);
    }
    m_rows = std::move(rows);
    m_state = State::Browse;
    m_modified = false;
    m_saved.clear();
    m_restoreStored = -1;
    m_eof = false;
    touch();
    m_view = buildView();
    m_current = m_view.isEmpty() ? -1 : 0;
    emit layoutChanged();
    if (oldState != m_state) emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    return true;
}

bool DataSet::saveToFile(const QString &path, QString *error) const
{
    QSaveFile file(path);
    const QByteArray bytes = toBytes();
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error =
                QStringLiteral("Não foi possível gravar o ficheiro %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool DataSet::loadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível abrir o ficheiro %1: %2").arg(path, file.errorString());
        return false;
    }
    // Files over 256 MiB are refused before being read into memory.
    if (file.size() > kMaxFileSize) {
        if (error) *error = QStringLiteral("O ficheiro %1 não é uma tabela deste programa.").arg(path);
        return false;
    }
    QString why;
    if (!fromBytes(file.readAll(), &why)) {
        if (error) *error = QStringLiteral("%1 (%2)").arg(why, path);
        return false;
    }
    return true;
}
