// The client's form-state files: the JSON text read into the record's values (and written
// back, which must read the same), the data sets' side files, and the recovery copy. The
// first byte chooses which; the side file and the copy are fuzzed both as raw files and with
// a valid header and digest around the bytes, so that the reading behind them is reached.

#include "CopiaRecuperacao.h"
#include "DataSet.h"
#include "FormStateText.h"
#include "FuzzInput.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

using Data = FormStateMember::Data;

namespace {

const QList<FormStateMember> &members()
{
    static const QList<FormStateMember> m = {
        {QStringLiteral("EDesignacao"), Data::Text}, {QStringLiteral("MObservacoes"), Data::Text},
        {QStringLiteral("DTInicio"), Data::Date},    {QStringLiteral("LBModalidade"), Data::List},
        {QStringLiteral("CBAceitacao"), Data::Flag}, {QStringLiteral("RBEmpresa"), Data::Flag},
        {QStringLiteral("NECapital"), Data::Number}, {QStringLiteral("PBTipo"), Data::Position},
        {QStringLiteral("CBConcelho"), Data::Name},  {QStringLiteral("Image1"), Data::None},
    };
    return m;
}

void formState(QByteArrayView json)
{
    RecordValues current;
    current.setList(QStringLiteral("LBModalidade"), {{QStringLiteral("A"), QStringLiteral("B")}, 1});
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray());
    if (!doc.isObject()) return;
    const RecordValues read = readFormState(doc.object(), members(), current);

    const QByteArray written = writeFormState(members(), read);
    // ASCII without control characters below the space; DEL stays as it is, as the writer's
    // format has always kept it (see the JSON writer's suite).
    for (char c : written)
        fuzz::require(uchar(c) >= 0x20 && uchar(c) <= 0x7F, "the written text is ASCII without controls");
    QJsonParseError error;
    const QJsonDocument again = QJsonDocument::fromJson(written, &error);
    fuzz::require(error.error == QJsonParseError::NoError && again.isObject(), "the written text is JSON");
    const RecordValues reread = readFormState(again.object(), members(), current);
    for (const QString &name : read.names()) {
        const QVariant a = read.value(name), b = reread.value(name);
        if (a.typeId() == QMetaType::Double) {
            const double x = a.toDouble(), y = b.toDouble();
            if (std::isfinite(x))
                fuzz::require(std::abs(x - y) <= std::abs(x) * 1e-14, "a number reads back");
        } else {
            fuzz::require(a == b, "a value reads back as it was written");
        }
    }
}

// The header a side file carries: magic and version as this program writes them, then the
// body's length and digest.
QByteArray sideFile(QByteArrayView body)
{
    const QByteArray empty = DataSet(QStringLiteral("x")).toBytes();
    QByteArray bytes = empty.first(10);
    QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    out << quint32(body.size());
    bytes.append(QCryptographicHash::hash(body, QCryptographicHash::Sha256));
    bytes.append(body);
    return bytes;
}

void dataSet(const QByteArray &bytes)
{
    DataSet table(QStringLiteral("DSEntidadesCAE"));
    table.addField({QStringLiteral("CAE"), FieldType::String, 5});
    if (!table.fromBytes(bytes)) return;
    // What was read is written back the same way and reads again.
    const QByteArray written = table.toBytes();
    DataSet copy(QStringLiteral("DSEntidadesCAE"));
    fuzz::require(copy.fromBytes(written), "a table read is written readable");
    fuzz::require(copy.toBytes() == written, "a table reads back as it was written");
    fuzz::require(copy.recordCount() == table.recordCount(), "every row reads back");
}

void recoveryCopy(const QByteArray &bytes)
{
    const std::optional<CopiaRecuperacao::Conteudo> c = CopiaRecuperacao::desempacota(bytes);
    if (!c) return;
    const QByteArray again = CopiaRecuperacao::empacota(*c);
    const auto copy = CopiaRecuperacao::desempacota(again);
    fuzz::require(copy && copy->estado == c->estado && copy->tabelas == c->tabelas &&
                      copy->designacao == c->designacao,
                  "a recovery copy reads back as it was written");
}

QByteArray withDigest(QByteArrayView content)
{
    QByteArray bytes = QByteArrayLiteral("ORVELA-RECUPERACAO 1\n") + content.toByteArray();
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const QByteArrayView rest = fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        formState(rest);
        break;
    case 1:
        dataSet(rest.toByteArray());
        break;
    case 2:
        dataSet(sideFile(rest));
        break;
    case 3:
        recoveryCopy(rest.toByteArray());
        break;
    case 4:
        recoveryCopy(withDigest(rest));
        break;
    }
    return 0;
}
