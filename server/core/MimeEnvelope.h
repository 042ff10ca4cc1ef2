// The envelope of a request body: the body itself, or the root part of a MIME body.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace orvela::server {

// The envelope of a request body: the body itself, or the root part of a multipart/related
// body. Empty text when found; otherwise why the body is refused (a MIME body that ends
// before its closing boundary, for instance). The root part is the one the SOAP parser takes:
// a `start` that names another part, a boundary that needs quoting, headers of the root part
// that could be read two ways, and any other multipart or DIME form are refused; so is MIME
// altogether when `mimeAllowed` is false.
QString envelopeOf(QByteArrayView body, const QByteArray &contentType, QByteArrayView &envelope,
                   bool mimeAllowed = true);

} // namespace orvela::server
