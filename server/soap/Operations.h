// What the generated operation methods need from the worker that serves the request.
#pragma once

#include "OrvelaService.h"

#include <QString>

struct soap;

namespace orvela::server {

struct RequestContext
{
    OrvelaService *service = nullptr;
    QString operation; // interface and operation, for the request log
    QString outcome;
    // The body ends at its Content-Length: a malformed request then fails at once instead of
    // waiting for more bytes until the read time-out.
    size_t (*recv)(struct soap *, char *, size_t) = nullptr;
    long long bodyLeft = -1; // -1: not bounded (chunked)
};

} // namespace orvela::server
