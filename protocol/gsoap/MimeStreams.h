// Attachments in and out of a context without the engine's costs per byte.
//
// By default the engine keeps a received part in small blocks that it joins at the end (a
// thousand allocations and two copies per MiB), and before sending it compares its MIME boundary
// with every offset of every part, once to count the message and once to send it. With streaming
// installed, a received part is copied once into a buffer of its own, sized from the message's
// Content-Length, and a part is sent straight from its memory under a boundary that one fast
// search per part has shown absent from it. The bytes on the wire do not change.
#pragma once

struct soap;

namespace OrvelaMime {

// Installs streaming on this context (its own, not a master that others copy; copies of it get
// streams of their own). Idempotent.
void streamParts(struct soap *soap);

// Forgets the parts received with the message just handled; call it beside soap_end. The
// buffer of a small part is kept for the next message, so that the usual document does not
// map fresh pages each time.
void endMessage(struct soap *soap);

// With streaming installed, makes sure the message's boundary occurs in none of its parts
// (choosing another when it does); called by attach() after each part is added.
void checkBoundary(struct soap *soap);

} // namespace OrvelaMime
