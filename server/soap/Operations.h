// What the generated operation methods need from the worker that serves the request.
#pragma once

#include "OrvelaService.h"

#include <QByteArray>
#include <QString>

struct soap;

namespace orvela::server {

struct RequestContext
{
    OrvelaService *service = nullptr;
    QString operation; // interface and operation, for the request log
    QString outcome;
    // The whole request, read by the network thread; gSOAP reads it from here, so it never
    // waits on the peer.
    QByteArray request;
    qsizetype readPos = 0;
    // The request's Cookie header as sent (empty when none), for sessions held by a cookie.
    QByteArray cookies;
    // Whether the peer reached the service over TLS (through a trusted front server).
    bool secure = false;
    // Extra header lines of the reply ("Name: value", lines joined by CR LF), e.g. Set-Cookie.
    // It must stay alive until the reply is sent: gSOAP keeps a pointer to it.
    QByteArray replyHeaders;
    // A document sent with the reply, read in place until the reply is written.
    QByteArray replyAttachment;
};

} // namespace orvela::server
