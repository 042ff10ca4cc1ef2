// SOAP-with-Attachments helpers shared by the client and the reference service.
// A document travels as a MIME part of a multipart/related message whose first
// part is the envelope; the parameter or result element refers to it with
// href="cid:<id>".
#pragma once

#include <cstddef>
#include <string>

struct soap;
struct soap_multipart;

namespace OrvelaMime {

// Adds one binary part to the message about to be sent on this context and returns
// the href that refers to it. The bytes are not copied: they must stay alive until
// the call that sends the message has returned.
std::string attach(struct soap *soap, const void *data, std::size_t size,
                   const char *contentType = "application/octet-stream");

// The received part that href ("cid:<id>", with or without angle brackets, or the
// bare id) refers to, or nullptr. Parts live until soap_end() on the context.
struct soap_multipart *find(struct soap *soap, const std::string &href);

} // namespace OrvelaMime
