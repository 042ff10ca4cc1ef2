/*
 * Runs command handlers under one error report, and ties each toolbar image to its keyboard
 * shortcut. runCommand wraps a handler and refuses to start while a long operation is running.
 * toolbarCommands is the fixed table; shortcutFor searches it, and installToolbarShortcuts turns
 * it into window shortcuts. Images that share a key get a single QShortcut between them.
 */
#include "Commands.h"

#include "Dialogs.h"
#include "OperacaoLonga.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QHash>
#include <QShortcut>

void runCommand(QWidget *parent, const std::function<void()> &handler)
{
    // A long operation processes events between its steps; a second command started then
    // would interleave with it.
    if (OperacaoLonga::emCurso()) return;
    // Only SilentAbort and errors derived from std::exception are caught; anything else the
    // handler throws leaves runCommand.
    try {
        handler();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        Dialogs::error(parent, errorText(e));
    }
}

const QList<ToolbarCommand> &toolbarCommands()
{
    // The list is built once, on the first call. shortcutFor and installToolbarShortcuts both read
    // it, so a key changed here changes both. Two pairs of entries share a key: Image5 and Image5a
    // share F7, and Image6 and Image6a share Ctrl+E.
    static const QList<ToolbarCommand> c = {
        {"Image3", "Novo", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Image2", "Abrir", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Image1", "Gravar", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Image4", "Imprimir", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"Image5", "Validar", QKeySequence(Qt::Key_F7)},
        {"Image5a", "Abrir pasta", QKeySequence(Qt::Key_F7)},
        {"Image6", "Submeter", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"Image6a", "Entidades", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"Image7", "Importar", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"Image9", "Opções", QKeySequence()},
        {"Image10", "Sair", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    return c;
}

QKeySequence shortcutFor(const QString &image)
{
    // Linear search by image name. Image5a yields F7 just as Image5 does, and an image not in the
    // table gives an empty sequence.
    for (const ToolbarCommand &c : toolbarCommands())
        if (image == QLatin1String(c.image)) return c.shortcut;
    return {};
}

void installToolbarShortcuts(TFVestralOrvela &window)
{
    // Grouping by key keeps two QShortcuts from claiming the same key: F7 collects Image5 and then
    // Image5a, in table order. Commands with no key, and images the window does not contain, are
    // left out.
    QHash<QKeySequence, QList<ImageButton *>> byKey;
    for (const ToolbarCommand &c : toolbarCommands())
        if (!c.shortcut.isEmpty())
            if (auto *image = window.findChild<ImageButton *>(QString::fromLatin1(c.image)))
                byKey[c.shortcut] << image;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        // The window owns the shortcut. It is named after the group's first image, e.g.
        // "AtalhoImage5" for F7.
        auto *shortcut = new QShortcut(it.key(), &window);
        shortcut->setObjectName(QStringLiteral("Atalho") + it.value().first()->objectName());
        const QList<ImageButton *> images = it.value();
        // The image list is captured by value. Activation clicks the first image in table order
        // that is not itself hidden. F7 clicks Image5 while it is shown and Image5a otherwise; if
        // every image is hidden, nothing happens.
        QObject::connect(shortcut, &QShortcut::activated, &window, [images] {
            for (ImageButton *image : images)
                if (!image->isHidden()) {
                    image->click();
                    return;
                }
        });
    }
}
