// What the service checks on a request's bytes before any XML parser sees them: the HTTP head
// (one unambiguous body length), the end of a chunked or MIME body, and the envelope's shape
// (depth, attributes per element, characters XML forbids). A parser that silently cuts text
// at NUL, or spends quadratic time on attributes, then never gets such input.
#pragma once

#include "Addresses.h"
#include "HttpFraming.h"
#include "MimeEnvelope.h"
#include "XmlScan.h"
