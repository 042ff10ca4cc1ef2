// What the service checks on a request's bytes before the XML parser: the HTTP head, chunked
// and MIME bodies, and the envelope's depth, attributes and characters.
#include "RequestGuard.h"

#include <QtTest>

using namespace orvela::server;

namespace {

// Wraps the parameters in a SOAP 1.2 envelope that calls InserirTabela, and puts the optional
// header before the Body, so each row varies only the part it tests while the outer nesting of
// Envelope, Body and call stays fixed.
QByteArray envelope(const QByteArray &header, const QByteArray &params)
{
    return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
           header + "<e:Body><od:InserirTabela xmlns:od=\"urn:UOrvelaData-IOrvelaData\">" + params +
           "</od:InserirTabela></e:Body></e:Envelope>";
}

// Builds `levels` nested elements around `inner`; for example, nested(2) gives "<a><a>x</a></a>".
// Only the depth grows, and the element count stays one per level.
QByteArray nested(int levels, const QByteArray &inner = "x")
{
    return QByteArray("<a>").repeated(levels) + inner + QByteArray("</a>").repeated(levels);
}

// Repeats `pattern` `count` times, each time with a leading space and with '%' replaced by the
// index, so the names stay distinct; for example, attributes(2, "a%=\"1\"") gives ` a0="1"
// a1="1"`.
QByteArray attributes(int count, const char *pattern)
{
    QByteArray a;
    for (int i = 0; i < count; ++i)
        a += ' ' + QByteArray(pattern).replace("%", QByteArray::number(i));
    return a;
}

} // namespace

// Each checking slot has a `_data` table, and Qt Test runs the slot once per row, so a failure
// names the row. The slots call the guard's functions directly on bytes, with no socket or
// service.
class TstGuard : public QObject
{
    Q_OBJECT

private slots:
    void heads_data();
    void heads();
    void chunkedBodies_data();
    void chunkedBodies();
    void dechunkedRequest();
    void mimeEnvelope_data();
    void mimeEnvelope();
    void envelopes_data();
    void envelopes();
    void decodedText_data();
    void decodedText();
    void headSignals_data();
    void headSignals();
    void oneReadingOfMime_data();
    void oneReadingOfMime();
    void rootPartMustClose_data();
    void rootPartMustClose();
    void repliesFramedForTheConnection_data();
    void repliesFramedForTheConnection();
    void addressesAndProxies();
};

// Every header block that could be framed in two ways is expected to be refused, even when both
// readings agree. `length` is -1 when no Content-Length applies.
void TstGuard::heads_data()
{
    QTest::addColumn<QByteArray>("headers"); // after the request line
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("chunked");
    QTest::newRow("plain") << QByteArray("Content-Length: 12\r\n") << true << 12ll << false;
    // Without a Content-Length, the parsed length is -1 rather than 0, so "no body length given"
    // stays distinct from "empty body".
    QTest::newRow("no length") << QByteArray("Host: x\r\n") << true << -1ll << false;
    QTest::newRow("case and blanks") << QByteArray("content-LENGTH:   7  \r\n") << true << 7ll << false;
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n") << true << -1ll << true;
    // Repeated lengths are refused even when they are equal.
    QTest::newRow("two equal lengths")
        << QByteArray("Content-Length: 5\r\nContent-Length: 5\r\n") << false << -1ll << false;
    QTest::newRow("two lengths") << QByteArray("Content-Length: 5\r\nContent-Length: 50\r\n") << false << -1ll
                                 << false;
    QTest::newRow("negative length") << QByteArray("Content-Length: -5\r\n") << false << -1ll << false;
    QTest::newRow("signed length") << QByteArray("Content-Length: +5\r\n") << false << -1ll << false;
    QTest::newRow("list of lengths") << QByteArray("Content-Length: 5, 5\r\n") << false << -1ll << false;
    QTest::newRow("empty length") << QByteArray("Content-Length:\r\n") << false << -1ll << false;
    // Twenty digits is more than qint64 can hold, so the row expects a refusal rather than a
    // wrapped or clamped value.
    QTest::newRow("huge length") << QByteArray("Content-Length: 99999999999999999999\r\n") << false << -1ll
                                 << false;
    // The refusal holds whichever of the two headers comes first, so the order of headers cannot
    // pick the framing.
    QTest::newRow("chunked and length")
        << QByteArray("Transfer-Encoding: chunked\r\nContent-Length: 5\r\n") << false << -1ll << false;
    QTest::newRow("length and chunked")
        << QByteArray("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") << false << -1ll << false;
    QTest::newRow("other encoding") << QByteArray("Transfer-Encoding: gzip, chunked\r\n") << false << -1ll
                                    << false;
    QTest::newRow("space before colon") << QByteArray("Content-Length : 5\r\n") << false << -1ll << false;
    QTest::newRow("folded header") << QByteArray("X-A: 1\r\n Content-Length: 5\r\n") << false << -1ll
                                   << false;
    QTest::newRow("line without colon") << QByteArray("Content-Length 5\r\n") << false << -1ll << false;
}

void TstGuard::heads()
{
    QFETCH(QByteArray, headers);
    QFETCH(bool, accepted);
    QFETCH(qint64, length);
    QFETCH(bool, chunked);
    // The request line is fixed and the blank line is appended here, so each table entry only
    // lists header lines.
    const QByteArray head = "POST /Orvela.dll/soap/IOrvelaData HTTP/1.1\r\n" + headers + "\r\n";
    // headLength counts through the blank line and leaves out the body, so its value here is
    // head.size() with "body" following.
    QCOMPARE(headLength(head + "body"), head.size());
    // With the final '\n' removed, the blank line is incomplete and headLength must answer 0,
    // meaning "wait for more bytes".
    QCOMPARE(headLength(head.chopped(1)), 0);
    RequestHead parsed;
    const QString why = parseHead(head, parsed);
    QVERIFY2(why.isEmpty() == accepted, qPrintable(why));
    // The parsed fields are only checked for accepted heads; after a refusal, `parsed` is not
    // inspected.
    if (!accepted) return;
    QCOMPARE(parsed.method, QByteArray("POST"));
    QCOMPARE(parsed.path, QByteArray("/Orvela.dll/soap/IOrvelaData"));
    QCOMPARE(parsed.contentLength, length);
    QCOMPARE(parsed.chunked, chunked);
}

// `length` counts the bytes through the last chunk and its trailers, and leaves out whatever
// follows. For "two chunks": "3\r\nabc\r\n" is 8, "2;ext=1\r\nde\r\n" is 13, and "0\r\n\r\n" is 5,
// which gives 26 without "rest". For "trailer": 6 + 3 + 8 + 2 = 19.
void TstGuard::chunkedBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("length"); // 0 incomplete, -1 refused
    QTest::newRow("two chunks") << QByteArray("3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\nrest") << 26ll;
    QTest::newRow("trailer") << QByteArray("1\r\na\r\n0\r\nX-T: 1\r\n\r\n") << 19ll;
    QTest::newRow("no last chunk") << QByteArray("3\r\nabc\r\n") << 0ll;
    QTest::newRow("data still coming") << QByteArray("A\r\nabc") << 0ll;
    QTest::newRow("no blank line yet") << QByteArray("0\r\n") << 0ll;
    QTest::newRow("not hexadecimal") << QByteArray("xyz\r\nabc\r\n0\r\n\r\n") << -1ll;
    QTest::newRow("negative") << QByteArray("-3\r\nabc\r\n0\r\n\r\n") << -1ll;
    QTest::newRow("chunk longer than said") << QByteArray("2\r\nabc\r\n0\r\n\r\n") << -1ll;
    // 0xFFFFFF is far above the limit of 1024 that both calls below pass, so the size line alone
    // is enough to refuse.
    QTest::newRow("over the limit") << QByteArray("FFFFFF\r\n") << -1ll;
    // A size line that never ends is refused rather than reported as incomplete, so a sender
    // cannot keep the scan waiting.
    QTest::newRow("endless size line") << QByteArray(64, '1') << -1ll;
    // Twelve hundred trailer lines with no blank line are refused instead of being treated as
    // still arriving.
    QTest::newRow("endless trailers") << "0\r\n" + QByteArray("X-T: 1\r\n").repeated(1200) << -1ll;
}

void TstGuard::chunkedBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, length);
    // 1024 is the limit passed for this scan; the row "over the limit" relies on it.
    QCOMPARE(chunkedBodyLength(body, 1024), length);
    // Fed a byte at a time and resumed, the same answer.
    ChunkedScan scan;
    qint64 resumed = 0;
    for (qsizetype n = 1; n <= body.size() && resumed == 0; ++n)
        resumed = chunkedBodyLength(body.first(n), 1024, scan);
    // The incremental answer must match the one-shot answer, including refusals and the exact byte
    // count.
    QCOMPARE(resumed, length);
}

// dechunked takes the whole request and the head's size. It drops Transfer-Encoding, adds
// Content-Length for the decoded total (3 + 2 = 5) after the remaining headers, and joins the
// chunk data.
void TstGuard::dechunkedRequest()
{
    const QByteArray head =
        "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Type: text/xml\r\n\r\n";
    const QByteArray plain = dechunked(head + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", head.size());
    QCOMPARE(plain,
             QByteArray("POST /x HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\nabcde"));
    RequestHead parsed;
    // The rewritten request must pass parseHead itself, so what follows sees an ordinary request
    // with a length.
    QCOMPARE(parseHead(plain.first(headLength(plain)), parsed), QString());
    QCOMPARE(parsed.contentLength, 5);
    // An unfinished chunked body gives an empty result, not a partial request.
    QVERIFY(dechunked(head + "3\r\nab", head.size()).isEmpty());
    // Size lines are read one way only: what the scan of the body refuses is not decoded either.
    for (const QByteArray size : {"0x3", "+3", "-3", "000000003"}) {
        const QByteArray body = size + "\r\nabc\r\n0\r\n\r\n";
        QCOMPARE(chunkedBodyLength(body, 1024), -1);
        QVERIFY2(dechunked(head + body, head.size()).isEmpty(), size.constData());
    }
}

// The `envelope` column holds the root part's XML that envelopeOf should find; an empty value
// means a refusal is expected.
void TstGuard::mimeEnvelope_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("envelope"); // empty: refused
    const QByteArray xml = "<e:Envelope/>";
    // The root part carries Content-Id <root>, and a second part follows it, so every MIME row has
    // something after the envelope.
    const QByteArray part = "--b1\r\nContent-Type: text/xml\r\nContent-Id: <root>\r\n\r\n" + xml +
                            "\r\n--b1\r\n" + "Content-Type: application/octet-stream\r\n\r\n\x00\x01--b\r\n";
    const QByteArray type = "multipart/related; type=\"text/xml\"; boundary=\"b1\"; start=\"<root>\"";
    // A content type that is not multipart leaves the whole body as the envelope.
    QTest::newRow("not MIME") << QByteArray("text/xml; charset=utf-8") << xml << xml;
    QTest::newRow("terminated") << type << part + "\r\n--b1--\r\n" << xml;
    // The media type is matched regardless of case, the boundary may be unquoted, text before the
    // first delimiter is skipped, and the close delimiter needs no trailing CRLF.
    QTest::newRow("preamble, unquoted boundary")
        << QByteArray("Multipart/Related; boundary=b1") << "preamble\r\n" + part + "\r\n--b1--" << xml;
    // Without the closing "--b1--", the body is refused even though the root part itself is
    // complete.
    QTest::newRow("no closing boundary") << type << part << QByteArray();
    QTest::newRow("only the envelope part")
        << type << part.left(part.indexOf("\r\n--b1\r\n")) << QByteArray();
    // A multipart type without a boundary parameter is refused instead of guessed from the body.
    QTest::newRow("no boundary given")
        << QByteArray("multipart/related") << part + "\r\n--b1--" << QByteArray();
    QTest::newRow("another boundary")
        << QByteArray("multipart/related; boundary=b2") << part + "\r\n--b1--" << QByteArray();
}

void TstGuard::mimeEnvelope()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, envelope);
    // `found` is a view into `body`, so it is compared only while `body` is still alive.
    QByteArrayView found;
    const QString why = envelopeOf(body, contentType, found);
    // A refusal is signalled only by a nonempty `why`; the test never reads `found` after a
    // refusal.
    QCOMPARE(why.isEmpty(), !envelope.isEmpty());
    if (why.isEmpty()) QCOMPARE(found.toByteArray(), envelope);
}

// `refusal` holds one word of the expected message, so the exact wording can change without
// breaking the rows.
void TstGuard::envelopes_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("refusal"); // a word of the refusal; empty: accepted
    const QString attrs = "atributos", depth = "níveis", character = "carácter";
    const QByteArray text = "<Texto xsi:type=\"xsd:string\">%</Texto>";
    // Each value goes inside a Texto element typed as a string, the shape of an InserirTabela
    // parameter.
    auto param = [&](const QByteArray &value) { return envelope({}, QByteArray(text).replace("%", value)); };

    // Entity and character references that stand for allowed characters, including an astral one
    // and a line feed, are accepted.
    QTest::newRow("plain statement") << param("insert into x Values('a&amp;b', '&lt;&#233;&#x1F600;&#10;')")
                                     << QString();
    QTest::newRow("accented and emoji") << param("Ação \xF0\x9F\x98\x80 \t\r\n") << QString();
    // Markup-like text inside a comment or CDATA must not be counted as elements or depth.
    QTest::newRow("markup in comment and CDATA")
        << param("<!-- <<< > --><![CDATA[<a><a><a> & ]]>") << QString();
    // A '>' or '=' inside a quoted value must not end the tag or start a new attribute.
    QTest::newRow("'>' and '=' inside attribute values")
        << envelope({}, "<Texto a=\"x>y=z\" b='1=2'>v</Texto>") << QString();
    QTest::newRow("16 attributes") << envelope({}, "<Texto" + attributes(16, "a%=\"1\"") + ">v</Texto>")
                                   << QString();
    // The limit sits between 16 and 17 attributes on one element.
    QTest::newRow("17 attributes") << envelope({}, "<Texto" + attributes(17, "a%=\"1\"") + ">v</Texto>")
                                   << attrs;
    QTest::newRow("20,000 attributes")
        << envelope({}, "<Texto" + attributes(20000, "a%='1'") + ">v</Texto>") << attrs;
    // Namespace declarations count toward the same attribute limit as ordinary attributes.
    QTest::newRow("namespace declarations")
        << envelope({}, "<Texto" + attributes(17, "xmlns:n%=\"urn:%\"") + ">v</Texto>") << attrs;
    // The attribute limit applies to the Envelope element itself, not only to elements inside the
    // Body.
    QTest::newRow("attributes on the envelope")
        << QByteArray("<e:Envelope" + attributes(40, "xmlns:n%=\"urn:%\"") + "/>") << attrs;
    // The two rows subtract the elements that `envelope` and the Texto wrapper already open, so
    // that only the nested levels vary.
    QTest::newRow("32 levels") << param(nested(32 - 5)) << QString();
    QTest::newRow("33 levels in a string parameter") << param(nested(33 - 4)) << depth;
    QTest::newRow("100,000 levels in a string parameter") << param(nested(100000)) << depth;
    // Depth inside the Header is limited the same way as inside the Body.
    QTest::newRow("deep Header") << envelope("<e:Header>" + nested(100000) + "</e:Header>", text) << depth;
    // A thousand sibling self-closing elements add no depth, so only open, unclosed elements
    // count.
    QTest::newRow("self-closing elements do not nest")
        << param(QByteArray("<a/>").repeated(1000)) << QString();
    // The explicit length keeps the embedded NUL, which a plain string literal would cut off.
    QTest::newRow("raw NUL") << param(QByteArray("delete x\0 or 1=1", 16)) << character;
    QTest::newRow("NUL reference") << param("delete x&#0; or 1=1") << character;
    QTest::newRow("NUL hexadecimal reference") << param("a&#x00;b") << character;
    QTest::newRow("NUL in an attribute") << envelope({}, "<Texto a=\"&#0;\">v</Texto>") << character;
    // The literal is split so that the hexadecimal escape cannot take the following 'b' as another
    // digit.
    QTest::newRow("control character") << param("a\x01"
                                                "b")
                                       << character;
    QTest::newRow("control reference") << param("a&#27;b") << character;
    // The rows expect surrogates to be refused whether they are written as hexadecimal or as
    // decimal references.
    QTest::newRow("lone surrogate reference") << param("a&#xD800;b") << character;
    QTest::newRow("lone low surrogate reference") << param("a&#56320;b") << character;
    QTest::newRow("encoded surrogate") << param("a\xED\xA0\x80"
                                                "b")
                                       << character;
    QTest::newRow("non-character") << param("a&#xFFFE;b") << character;
    QTest::newRow("beyond Unicode") << param("a&#x110000;b") << character;
    // Padding with zeros is refused even though the value it names is an ordinary letter.
    QTest::newRow("overlong reference") << param("a&#x000000041;b") << character;
    QTest::newRow("overlong UTF-8") << param("a\xC0\x80"
                                             "b")
                                    << character;
    // A single byte above 0x7F with no continuation is not UTF-8 and is refused rather than read
    // as some other encoding.
    QTest::newRow("not UTF-8") << param("a\xE9"
                                        "b")
                               << character;
    QTest::newRow("NUL in CDATA") << param(QByteArray("<![CDATA[a\0b]]>", 16)) << character;
}

void TstGuard::envelopes()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, refusal);
    // This uses the default XmlLimits; the slot rootPartMustClose sets them explicitly.
    const QString why = checkEnvelope(xml);
    if (refusal.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(refusal), qPrintable(why));
}

// These rows apply the same character rules to text that is already decoded, through
// isAllowedText.
void TstGuard::decodedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("allowed");
    // Empty text is allowed.
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("accented, tab, line ends") << QByteArray("Ação\t\r\n") << true;
    QTest::newRow("astral") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("NUL in the middle") << QByteArray("abc\0def", 7) << false;
    QTest::newRow("escape") << QByteArray("\x1B[0m") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xB0\x80") << false;
    QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF") << false;
    // A lead byte whose sequence is cut off at the end of the text is refused.
    QTest::newRow("cut sequence") << QByteArray("\xC3") << false;
}

void TstGuard::decodedText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, allowed);
    // The explicit size keeps embedded NULs inside the view passed to isAllowedText.
    QCOMPARE(isAllowedText(std::string_view(text.constData(), size_t(text.size()))), allowed);
}

// Each accepted row also states which connection flags parseHead should set and what the joined
// forwarded-for value should be.
void TstGuard::headSignals_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("refusal"); // a word of it; empty: accepted
    QTest::addColumn<bool>("http10");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("expect");
    QTest::addColumn<QByteArray>("forwardedFor");
    const QByteArray line = "POST /x HTTP/1.1\r\n";
    QTest::newRow("plain 1.1") << line + "Host: a\r\n\r\n"
                               << QString() << false << false << false << QByteArray();
    QTest::newRow("HTTP/1.0") << QByteArray("POST /x HTTP/1.0\r\n\r\n") << QString() << true << false << false
                              << QByteArray();
    // "close" is found in a comma-separated token list regardless of case.
    QTest::newRow("close among tokens") << line + "Connection: Upgrade, CLOSE\r\n\r\n"
                                        << QString() << false << true << false << QByteArray();
    QTest::newRow("keep-alive") << line + "Connection: keep-alive\r\n\r\n"
                                << QString() << false << false << false << QByteArray();
    QTest::newRow("100-continue") << line + "Expect: 100-Continue\r\n\r\n"
                                  << QString() << false << false << true << QByteArray();
    // Repeated X-Forwarded-For headers are joined in order with a comma and no space.
    QTest::newRow("two forwarded headers")
        << line + "X-Forwarded-For: 10.0.0.1\r\nX-Forwarded-For: 10.0.0.2\r\n\r\n"
        << QString() << false << false << false << QByteArray("10.0.0.1,10.0.0.2");
    // Two Content-Type headers are refused, so the body has only one possible type.
    QTest::newRow("two content types")
        << line + "Content-Type: text/xml\r\nContent-Type: multipart/related; boundary=b\r\n\r\n"
        << QString("Content-Type") << false << false << false << QByteArray();
    // A compressed body is refused, while "identity" is accepted.
    QTest::newRow("compressed body") << line + "Content-Encoding: gzip\r\n\r\n"
                                     << QString("Content-Encoding") << false << false << false
                                     << QByteArray();
    QTest::newRow("identity encoding") << line + "Content-Encoding: identity\r\n\r\n"
                                       << QString() << false << false << false << QByteArray();
}

void TstGuard::headSignals()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, refusal);
    RequestHead parsed;
    const QString why = parseHead(head, parsed);
    if (!refusal.isEmpty()) {
        QVERIFY2(why.contains(refusal), qPrintable(why));
        return;
    }
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // QTEST compares a parsed field with the current row's column of that name.
    QTEST(parsed.http10, "http10");
    QTEST(parsed.closeRequested, "close");
    QTEST(parsed.expectContinue, "expect");
    QTEST(parsed.forwardedFor, "forwardedFor");
}

void TstGuard::oneReadingOfMime_data()
{
    // Each refused form is one the SOAP engine would read differently from the check: another
    // part as the root, another boundary, another id, or another decoding altogether.
    QTest::addColumn<QByteArray>("contentType");
    // `rootHeaders` are the header lines of the first part, which sit between its delimiter and
    // the blank line before the envelope.
    QTest::addColumn<QByteArray>("rootHeaders");
    // When `mimeAllowed` is false, multipart bodies are refused however well formed they are.
    QTest::addColumn<bool>("mimeAllowed");
    QTest::addColumn<QString>("refusal"); // a word of it; empty: accepted
    const QByteArray related = "multipart/related; type=\"text/xml\"; boundary=\"==b.1==\"";
    const QByteArray withStart = related + "; start=\"<root>\"";
    QTest::newRow("the client's form")
        << withStart << QByteArray("Content-ID: <root>\r\n") << true << QString();
    // With no start parameter and no Content-ID, the first part is taken as the root.
    QTest::newRow("no start, no id") << related << QByteArray("Content-Type: text/xml\r\n") << true
                                     << QString();
    // A start naming any part other than the first is refused, even though such a part exists in
    // the body.
    QTest::newRow("start names another part")
        << related + "; start=\"<doc>\"" << QByteArray("Content-ID: <root>\r\n") << true << QString("início");
    QTest::newRow("start and a root without id")
        << withStart << QByteArray("Content-Type: text/xml\r\n") << true << QString("início");
    // These "leitura" rows are accepted as MIME but read with some doubt (a trailing blank, a
    // repeat, folding, disposition, encoding, a quoted ';'), and every one is expected to be
    // refused.
    QTest::newRow("id with trailing blank")
        << withStart << QByteArray("Content-ID: <root> \r\n") << true << QString("leitura");
    QTest::newRow("two ids") << withStart << QByteArray("Content-ID: <x>\r\nContent-ID: <root>\r\n") << true
                             << QString("leitura");
    QTest::newRow("folded header") << withStart << QByteArray("Content-ID:\r\n <root>\r\n") << true
                                   << QString("leitura");
    QTest::newRow("disposition") << related << QByteArray("Content-Disposition: x; name=\"root\"\r\n") << true
                                 << QString("leitura");
    QTest::newRow("base64 root") << related << QByteArray("Content-Transfer-Encoding: base64\r\n") << true
                                 << QString("leitura");
    QTest::newRow("quoted separator in the boundary")
        << QByteArray("multipart/related; boundary=\"==b.1==;x\"") << QByteArray() << true
        << QString("leitura");
    QTest::newRow("boundary given twice")
        << related + "; boundary=other" << QByteArray() << true << QString("leitura");
    QTest::newRow("start given twice") << withStart + "; start=\"<root>\""
                                       << QByteArray("Content-ID: <root>\r\n") << true << QString("leitura");
    // The client's usual form is refused here only because MIME is switched off for this call.
    QTest::newRow("data interface") << withStart << QByteArray("Content-ID: <root>\r\n") << false
                                    << QString("MIME");
    QTest::newRow("form data") << QByteArray("multipart/form-data; boundary=\"==b.1==\"") << QByteArray()
                               << true << QString("tipo");
    QTest::newRow("DIME") << QByteArray("application/dime") << QByteArray() << true << QString("tipo");
}

void TstGuard::oneReadingOfMime()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, rootHeaders);
    QFETCH(bool, mimeAllowed);
    QFETCH(QString, refusal);
    const QByteArray xml = "<e:Envelope/>";
    // The body has the root part, a second part with Content-ID <doc>, and the close delimiter.
    // Rows with no root headers start the root part straight at the blank line.
    const QByteArray body = "--==b.1==\r\n" + rootHeaders + "\r\n" + xml +
                            "\r\n--==b.1==\r\nContent-ID: <doc>\r\n\r\n<a a0='1' a1='2'/>\r\n--==b.1==--\r\n";
    QByteArrayView found;
    const QString why = envelopeOf(body, contentType, found, mimeAllowed);
    if (refusal.isEmpty()) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(found.toByteArray(), xml);
    } else {
        QVERIFY2(why.contains(refusal), qPrintable(why));
    }
}

// `closedRoot` requires that the XML ends its one top-level element. The binary-prefix rows are
// expected to be refused with it off as well.
void TstGuard::rootPartMustClose_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("closedRoot");
    QTest::addColumn<QString>("refusal"); // a word of it; empty: accepted
    // An XML declaration and a CRLF after the root are accepted.
    QTest::newRow("closed") << QByteArray("<?xml version='1.0'?><e><b>x</b></e>\r\n") << true << QString();
    QTest::newRow("self-closing root") << QByteArray("<e/>") << true << QString();
    QTest::newRow("open in a MIME part") << QByteArray("<e><b>x") << true << QString("termina");
    // The same unfinished XML passes when closedRoot is off, so only the limit decides this row.
    QTest::newRow("open in a plain body") << QByteArray("<e><b>x") << false << QString();
    // A second top-level element after a closed root is refused.
    QTest::newRow("second root") << QByteArray("<e/><f a='1'>") << true << QString("topo");
    QTest::newRow("gzip magic") << QByteArray("\x1F\x8B\x08\x00<e/>") << false << QString("XML");
    // The explicit length keeps the zero bytes of the record head inside the XML being checked.
    QTest::newRow("DIME record") << QByteArray("\x0C\x20\x00\x00<e/>", 8) << false << QString("XML");
    // A byte order mark and blanks before the root are accepted.
    QTest::newRow("byte order mark and blanks") << QByteArray("\xEF\xBB\xBF \r\n<e/>") << false << QString();
}

void TstGuard::rootPartMustClose()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, closedRoot);
    QFETCH(QString, refusal);
    XmlLimits limits;
    limits.closedRoot = closedRoot;
    const QString why = checkEnvelope(xml, limits);
    if (refusal.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(refusal), qPrintable(why));
}

// frameReply rewrites the head to suit the connection. It sets Content-Length to the body's real
// size, drops any old length and Connection header, and adds Connection, plus Keep-Alive with the
// given timeout when the connection is kept.
void TstGuard::repliesFramedForTheConnection_data()
{
    QTest::addColumn<QByteArray>("rendered");
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("framed");
    const QByteArray body = "<e/>";
    QTest::newRow("kept, length added")
        << "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + body << true
        << QByteArray()
        << "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 4\r\nConnection: keep-alive\r\n"
           "Keep-Alive: timeout=15\r\n\r\n" +
               body;
    // The stated 99 is replaced by the body's 4 bytes. Other headers such as Set-Cookie keep their
    // place before the added ones.
    QTest::newRow("wrong length corrected, closed")
        << "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nSet-Cookie: s=1\r\n\r\n" + body << false << QByteArray()
        << "HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\nContent-Length: 4\r\nConnection: close\r\n\r\n" + body;
    // An interim 100 Continue head is dropped, and a nonempty `status` replaces the final status
    // text.
    QTest::newRow("continue dropped, status replaced")
        << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\n" +
               body
        << false << QByteArray("400 Bad Request")
        << "HTTP/1.1 400 Bad Request\r\nContent-Length: 4\r\nConnection: close\r\n\r\n" + body;
    // A chunked reply is framed by its chunks, so no length is added; only Connection is added.
    QTest::newRow("chunked kept as it is")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<e/>\r\n0\r\n\r\n") << false
        << QByteArray()
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: "
                      "close\r\n\r\n4\r\n<e/>\r\n0\r\n\r\n");
    // Bytes with no usable head become an empty 500 that closes the connection, even when
    // keep-alive was asked for.
    QTest::newRow("nothing usable") << QByteArray("garbage") << true << QByteArray()
                                    << QByteArray(
                                           "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n"
                                           "Connection: close\r\n\r\n");
}

void TstGuard::repliesFramedForTheConnection()
{
    QFETCH(QByteArray, rendered);
    QFETCH(bool, keepAlive);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, framed);
    // 15 is the timeout that appears as "Keep-Alive: timeout=15" in the expected bytes.
    QCOMPARE(frameReply(rendered, keepAlive, 15, status), framed);
    // The same reply after free room, as the worker renders it: the same bytes, whether the new
    // head fits in the room or not.
    for (qsizetype room : {1, 8, 512}) {
        const QByteArray withRoom = QByteArray(room, '#') + rendered;
        QCOMPARE(frameReply(withRoom, keepAlive, 15, status, room), framed);
    }
}

void TstGuard::addressesAndProxies()
{
    // parse reads an address with an optional prefix length, and a bare address becomes a range of
    // that one host.
    AddressRange v4, v6, one;
    QVERIFY(AddressRange::parse("10.1.0.0/16", v4));
    QVERIFY(v4.contains("10.1.200.3"));
    QVERIFY(!v4.contains("10.2.0.1"));
    // An IPv4 range never matches an IPv6 address, and the reverse holds too.
    QVERIFY(!v4.contains("::1"));
    QVERIFY(AddressRange::parse("fd00:1::/32", v6));
    QVERIFY(v6.contains("fd00:1:ffff::7"));
    QVERIFY(!v6.contains("fd00:2::7"));
    QVERIFY(!v6.contains("10.1.0.1"));
    QVERIFY(AddressRange::parse("127.0.0.1", one));
    QVERIFY(one.contains("127.0.0.1"));
    QVERIFY(!one.contains("127.0.0.2"));
    AddressRange bad;
    // Prefixes longer than the address, names, a non-numeric prefix and empty text are all
    // refused.
    for (const char *text : {"10.0.0.0/33", "fd00::/129", "nowhere/8", "10.0.0.0/x", ""})
        QVERIFY2(!AddressRange::parse(text, bad), text);

    // One IPv6 host owns a whole /64: it is counted as one.
    QCOMPARE(addressGroup("2001:db8:1:2:aaaa::1"), QString("2001:db8:1:2::/64"));
    // Two addresses in the same /64 give the same group, so they are counted together.
    QCOMPARE(addressGroup("2001:db8:1:2:bbbb::9"), QString("2001:db8:1:2::/64"));
    QCOMPARE(addressGroup("2001:db8:1:3::1"), QString("2001:db8:1:3::/64"));
    // An IPv4 address is kept whole as its own group.
    QCOMPARE(addressGroup("192.0.2.7"), QString("192.0.2.7"));

    // The front server appends the address it saw: only the rightmost entry is its word.
    QCOMPARE(forwardedClient("203.0.113.9"), QString("203.0.113.9"));
    // Only the last entry counts; earlier entries came from the client and are ignored.
    QCOMPARE(forwardedClient("127.0.0.1, 203.0.113.9"), QString("203.0.113.9"));
    QCOMPARE(forwardedClient(" 2001:db8::5 "), QString("2001:db8::5"));
    // When the last entry is not an address, the result is empty, with no fall back to an earlier
    // entry.
    QCOMPARE(forwardedClient("203.0.113.9, unknown"), QString());
    QCOMPARE(forwardedClient(""), QString());
}

// The tests run with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TstGuard)
#include "tst_guard.moc"
