#include "Commands.h"

#include "Dialogs.h"

void Abort()
{
    throw SilentAbort();
}

QString errorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const OrvelaError *>(&e)) return own->text();
    return QString::fromUtf8(e.what());
}

void runCommand(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        Dialogs::error(parent, errorText(e));
    }
}
