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
};

} // namespace orvela::server
