// The envelope's shape before any XML parser sees it: depth, attributes per element, and
// characters XML forbids.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <string_view>

namespace orvela::server {

struct XmlLimits
{
    int maxDepth = 32;
    int maxAttributes = 16; // namespace declarations included
    // Distinct attribute names in the whole document: the SOAP engine walks every name it has
    // seen at each element, so their number bounds what each element costs.
    int maxAttributeNames = 64;
    // A steady-clock time (ms since its epoch) by which the check must be over; 0: none. A
    // check past it refuses the envelope, so that its time counts within the parsing bound.
    qint64 deadlineMs = 0;
    // The root element must close within the text (a MIME root part): the parser would
    // otherwise read on into the parts that follow, which nobody checked.
    bool closedRoot = false;
};

// Empty when the envelope keeps within the limits and holds only characters XML allows,
// written or as character references; otherwise the refusal text.
QString checkEnvelope(QByteArrayView xml, const XmlLimits &limits = {});

// Decoded parameter text: well-formed UTF-8 of characters XML allows (no NUL, no lone
// surrogate, no other control character than tab and line ends).
bool isAllowedText(std::string_view utf8);

} // namespace orvela::server
