// What the generated operation methods need from the worker that serves the request.
#pragma once

#include "OrvelaService.h"

#include <QString>

namespace orvela::server {

struct RequestContext
{
    OrvelaService *service = nullptr;
    QString operation; // interface and operation, for the request log
    QString outcome;
};

} // namespace orvela::server
