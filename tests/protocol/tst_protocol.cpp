// The gSOAP interface headers against the operation list that both sides declare from:
// the same operations in the same slots, with the same parameters in the same order.
#include "OperationList.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

using orvela::protocol::Operation;

namespace {

// kind is brought to one vocabulary on both sides, so a gSOAP std::string and a list QString both
// read "text". The defaulted == compares kind and name.
struct Parameter
{
    QString kind; // text, int, bool, document
    QString name;
    bool operator==(const Parameter &) const = default;
};

// An operation as compared: its parameters (requests first, then what only the reply carries)
// and its result (empty for none).
struct Signature
{
    QString name;
    QList<Parameter> parameters;
    QString result;
    bool operator==(const Signature &) const = default;
};

// QTest uses this overload to print a Signature that fails QCOMPARE, e.g. "name(text nif, int id)
// -> text". The qstrdup buffer is freed by QTest.
char *toString(const Signature &s)
{
    QStringList parts;
    for (const Parameter &p : s.parameters)
        parts << p.kind + u' ' + p.name;
    return qstrdup(QString("%1(%2) -> %3").arg(s.name, parts.join(", "), s.result).toUtf8().constData());
}

// Maps std::string and od__Variant to text and fs__Attachment to document; any other type, such as
// int or bool, is returned unchanged.
QString kindOfGsoap(const QString &type)
{
    if (type == "std::string" || type == "od__Variant") return "text";
    if (type == "fs__Attachment") return "document";
    return type; // int, bool
}

// "const QString &" loses const and & and is trimmed to "QString", which becomes text.
QString kindOfList(QString type)
{
    type.remove("const").remove(u'&');
    type = type.trimmed();
    if (type == "QString") return "text";
    if (type == "Document") return "document";
    return type;
}

// "type name" with the name last; gSOAP's _USCORE is the wire's underscore.
Parameter split(const QString &declaration, QString (*kind)(QString))
{
    // The split comes after the last space or &. "std::string &file_USCORE_name" gives the type
    // "std::string &", which the kind function reduces to text, and the name "file_name".
    const QString d = declaration.simplified();
    const qsizetype at = d.lastIndexOf(QRegularExpression(R"([ &])"));
    return {kind(d.left(at + 1)), d.mid(at + 1).replace("_USCORE", "_")};
}

QString kindOfGsoapArg(QString type)
{
    return kindOfGsoap(type.remove(u'&').trimmed());
}

Signature fromList(const Operation &op, const char *result)
{
    Signature s{QString::fromLatin1(op.name.data(), qsizetype(op.name.size())), {}, kindOfList(result)};
    // "void" in the list is stored as the empty result that gSOAP signatures without a return_
    // also get.
    if (s.result == "void") s.result.clear();
    QString text = QString::fromLatin1(op.parameters.data(), qsizetype(op.parameters.size())).simplified();
    // The list's parameter text keeps its parentheses; "(const QString &nif, int id)" becomes
    // "const QString &nif, int id", and "()" becomes empty, with no parameters.
    text = text.mid(1, text.size() - 2).trimmed();
    if (!text.isEmpty())
        for (const QString &p : text.split(u','))
            s.parameters << split(p, kindOfList);
    return s;
}

// Every `int prefix__name(...)` of a gSOAP header, in order. The last argument is the result:
// `T &return_` or a response struct whose members other than return_ are the reply's own.
QList<Signature> fromGsoap(const QString &path, const QString &prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    QString text = QString::fromUtf8(file.readAll());
    // Line comments are dropped, so commented-out declarations are matched by neither pattern
    // below.
    text.remove(QRegularExpression(R"(//[^\n]*)"));

    QMap<QString, QList<Parameter>> responses;
    // Each struct or class body without nested braces is recorded by name. Its members are split
    // on ';', with gSOAP's '@' and "public:" removed.
    static const QRegularExpression structRe(R"((?:struct|class)\s+(\w+)\s*\{([^}]*)\})");
    for (auto m = structRe.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        QList<Parameter> members;
        for (const QString &line : match.captured(2).split(u';', Qt::SkipEmptyParts)) {
            QString member = line.simplified();
            member.remove(u'@').remove("public:");
            if (!member.trimmed().isEmpty()) members << split(member, kindOfGsoapArg);
        }
        responses.insert(match.captured(1), members);
    }

    QList<Signature> found;
    const QRegularExpression opRe("int\\s+" + prefix + R"(__(\w+)\s*\(([^)]*)\)\s*;)");
    for (auto m = opRe.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        Signature s{match.captured(1).replace("_USCORE", "_"), {}, {}};
        QStringList args = match.captured(2).split(u',', Qt::SkipEmptyParts);
        // The last argument is the result slot; all the ones before it are request parameters.
        const QString last = args.takeLast().simplified();
        for (const QString &a : args)
            s.parameters << split(a, kindOfGsoapArg);
        if (last.startsWith("struct ")) {
            const QString type = last.section(u' ', 1, 1);
            // A response struct's return_ gives the result. Its other members are appended only
            // when they do not equal a request parameter by both kind and name.
            for (const Parameter &member : responses.value(type)) {
                if (member.name == "return_")
                    s.result = member.kind;
                else if (!s.parameters.contains(member))
                    s.parameters << member;
            }
        } else {
            s.result = split(last, kindOfGsoapArg).kind;
        }
        found << s;
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Signature)

class TstProtocol : public QObject
{
    Q_OBJECT

private slots:
    void interfaceHeaders_data();
    void interfaceHeaders();
};

void TstProtocol::interfaceHeaders_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QList<Signature>>("expected");

    QList<Signature> data, files;
// Each list entry becomes a fromList call, with its result, name and parameter text stringised.
// The trailing comma lets the expansions sit in one braced list.
#define ORVELA_SIGNATURE(result, name, parameters) fromList(Operation{#name, #parameters}, #result),
    data = {ORVELA_PROVIDER_OPERATIONS(ORVELA_SIGNATURE) ORVELA_DATA_OPERATIONS(ORVELA_SIGNATURE)};
    files = {ORVELA_FILE_OPERATIONS(ORVELA_SIGNATURE, Document)};
#undef ORVELA_SIGNATURE
    QTest::newRow("data service") << ORVELA_GSOAP_DIR "/IOrvelaData.h"
                                  << "od" << data;
    QTest::newRow("file service") << ORVELA_GSOAP_DIR "/IOrvela.h"
                                  << "fs" << files;
}

void TstProtocol::interfaceHeaders()
{
    QFETCH(QString, header);
    QFETCH(QString, prefix);
    QFETCH(QList<Signature>, expected);

    const QList<Signature> actual = fromGsoap(header, prefix);
    // Comparing sizes first keeps the loop in range. Comparing each index then prints the first
    // differing operation through toString.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        QCOMPARE(actual[i], expected[i]);
}

// No QApplication is created; the test only reads files.
QTEST_APPLESS_MAIN(TstProtocol)
#include "tst_protocol.moc"
