#include "Erros.h"

void Abort()
{
    throw SilentAbort();
}

QString errorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const OrvelaError *>(&e)) return own->text();
    return QString::fromUtf8(e.what());
}
