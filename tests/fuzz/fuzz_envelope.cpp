// The envelope the service lets through to its XML parser: the root part of a MIME body
// (or the body itself) and the check of its shape and characters; and the check of decoded
// parameter text. The input is a Content-Type line, then the body.

#include "FuzzInput.h"
#include "RequestGuard.h"

#include <QString>
#include <QStringDecoder>

using namespace orvela::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input = fuzz::bytes(data, size);
    const qsizetype eol = input.indexOf('\n');
    const QByteArray contentType = eol < 0 ? QByteArray() : input.first(eol).trimmed().toByteArray();
    const QByteArrayView body = eol < 0 ? input : input.sliced(eol + 1);
    const bool mimeAllowed = size % 2 == 0;

    QByteArrayView envelope;
    if (envelopeOf(body, contentType, envelope, mimeAllowed).isEmpty()) {
        fuzz::require(envelope.data() >= body.data() &&
                          envelope.data() + envelope.size() <= body.data() + body.size(),
                      "the envelope lies within the body");
        XmlLimits limits;
        limits.closedRoot = envelope.size() != body.size();
        if (checkEnvelope(envelope, limits).isEmpty()) {
            // What passes holds no raw character XML forbids.
            for (char c : envelope)
                fuzz::require(c == '\t' || c == '\n' || c == '\r' || uchar(c) >= 0x20,
                              "accepted envelope has no control character");
        }
    }

    // Text that passes decodes to the same characters it was written with.
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (isAllowedText(text)) {
        // A leading byte order mark is a character of the text here, not a mark to drop.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = utf8(input);
        fuzz::require(!utf8.hasError() && decoded.toUtf8() == input, "allowed text is well-formed UTF-8");
        fuzz::require(!decoded.contains(QChar(0)), "allowed text has no NUL");
    }
    return 0;
}
