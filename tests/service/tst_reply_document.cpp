// The reader of the XML documents that replies carry: values by name, names missing, parse
// errors with their line, position and source.
#include "ReplyDocument.h"

#include <QTest>

// Data-driven QtTest case for ReplyDocument: each _data slot fills a table of rows, and QtTest
// runs the slot of the same name once per row, fetching the columns by name.
class TstReplyDocument : public QObject
{
    Q_OBJECT

private slots:
    void replyDocument_data();
    void replyDocument();
    void replyDocumentMissingNamesAreCreatedOnce();
    void replyDocumentParseError_data();
    void replyDocumentParseError();
};

// Each row pairs a reply text with a name and the text value(name) must return; missing,
// differently cased, empty and childless cases all expect an empty string and no exception.
void TstReplyDocument::replyDocument_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    const QString login =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<login><utilizador>ana</utilizador>"
                       "<password>010203</password><flag>1</flag><nif>501234567</nif></login>");
    QTest::newRow("field") << login << "flag"
                           << "1";
    QTest::newRow("other field") << login << "nif"
                                 << "501234567";
    QTest::newRow("missing field") << login << "designacao"
                                   << "";
    // Names are matched case-sensitively: "Designacao" does not find the element "designacao", so
    // the expected value is empty.
    QTest::newRow("names compared exactly") << "<r><designacao>Ana</designacao></r>"
                                            << "Designacao"
                                            << "";
    QTest::newRow("empty element") << "<r><data/></r>"
                                   << "data"
                                   << "";
    QTest::newRow("root name irrelevant, order irrelevant") << "<qualquer><b>2</b><a>1</a></qualquer>"
                                                            << "a"
                                                            << "1";
    QTest::newRow("no children") << "<login/>"
                                 << "flag"
                                 << "";
    QTest::newRow("empty reply") << ""
                                 << "utilizador"
                                 << "";
    QTest::newRow("accented text") << "<r><designacao>Associação Cultural</designacao></r>"
                                   << "designacao" << QStringLiteral("Associação Cultural");
    // The DOCTYPE declares an external entity and uses it as the nif text; the expected empty
    // value means the entity is not expanded into the element's text.
    QTest::newRow("external entity not resolved")
        << "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><nif>&x;</nif></r>"
        << "nif"
        << "";
}

void TstReplyDocument::replyDocument()
{
    QFETCH(QString, reply);
    QFETCH(QString, name);
    QFETCH(QString, value);

    // The stale document holds an element with the very name about to be queried, so a leftover
    // "stale" would fail the value comparison if LoadFromXML merged instead of replacing.
    ReplyDocument document;
    // A document left over from an earlier reply is discarded.
    document.LoadFromXML(QStringLiteral("<old><%1>stale</%1></old>").arg(name));
    document.LoadFromXML(reply);
    // isEmpty follows the input: only the empty reply leaves an empty document, while any parsed
    // reply, even "<login/>", does not.
    QCOMPARE(document.isEmpty(), reply.isEmpty());
    QCOMPARE(document.value(name), value);
    // value is asked twice because a query for a missing name adds that element (see the next
    // test); the second call must still return the same text.
    QCOMPARE(document.value(name), value);
}

// A query for a missing name appends an empty element with that name under the root: the child
// count goes from 1 to 2 on the first query for "b" and stays 2 on the second, so each name is
// added at most once.
void TstReplyDocument::replyDocumentMissingNamesAreCreatedOnce()
{
    ReplyDocument document;
    document.LoadFromXML(QStringLiteral("<r><a>1</a></r>"));
    QCOMPARE(document.DocumentElement().childNodes().count(), 1);
    QCOMPARE(document.value(QStringLiteral("b")), QString());
    QCOMPARE(document.DocumentElement().childNodes().count(), 2);
    QVERIFY(!document.DocumentElement().firstChildElement(QStringLiteral("b")).isNull());
    QCOMPARE(document.value(QStringLiteral("b")), QString());
    QCOMPARE(document.DocumentElement().childNodes().count(), 2);
    // The added "b" leaves existing children alone: "a" still reads "1".
    QCOMPARE(document.value(QStringLiteral("a")), QStringLiteral("1"));

    // The empty document stays empty: nothing to hang a child on.
    document.LoadFromXML(QString());
    QCOMPARE(document.value(QStringLiteral("b")), QString());
    QVERIFY(document.isEmpty());
}

void TstReplyDocument::replyDocumentParseError_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("source");

    QTest::newRow("unclosed") << "<r><nif>1</nif>" << 1 << "<r><nif>1</nif>";
    QTest::newRow("mismatched, second line") << "<r>\n<nif>1</nof>\n</r>" << 2 << "<nif>1</nof>";
    QTest::newRow("plain text") << "Erro: tabela inexistente" << 1 << "Erro: tabela inexistente";
    QTest::newRow("two roots") << "<a/><b/>" << 1 << "<a/><b/>";
}

void TstReplyDocument::replyDocumentParseError()
{
    QFETCH(QString, reply);
    QFETCH(int, line);
    QFETCH(QString, source);

    ReplyDocument document;
    // QFAIL runs only when LoadFromXML returns normally, so reaching it means the parse error went
    // unreported.
    try {
        document.LoadFromXML(reply);
        QFAIL("no parse error");
    } catch (const ReplyParseError &e) {
        QVERIFY(!e.reason().isEmpty());
        QCOMPARE(e.line(), line);
        QVERIFY(e.position() >= 1);
        QCOMPARE(e.sourceText(), source);
        // The message carries the reason, "Linha: n", "Posição: n" and ends with the offending
        // source line; what() must return the same text as UTF-8.
        QVERIFY(e.text().contains(e.reason()));
        QVERIFY(e.text().contains(QStringLiteral("Linha: %1").arg(line)));
        QVERIFY(e.text().contains(QStringLiteral("Posição: %1").arg(e.position())));
        QVERIFY(e.text().endsWith(source));
        QCOMPARE(QString::fromUtf8(e.what()), e.text());
    }
    // A failed load leaves the document empty, so no earlier content survives an error.
    QVERIFY(document.isEmpty());
}

QTEST_GUILESS_MAIN(TstReplyDocument)
#include "tst_reply_document.moc"
