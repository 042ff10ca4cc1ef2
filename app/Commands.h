// Commands, errors and the silent abort; the toolbar's commands and their keyboard shortcuts.
#pragma once

#include "Erros.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QWidget;
class TFVestralOrvela;

// Runs one command handler: the silent abort ends it quietly, any other error is shown
// in a message box with its text. This is the application-wide error report.
void runCommand(QWidget *parent, const std::function<void()> &handler);

// One toolbar command: its image, the caption it goes by when the image has none of its own,
// and its keyboard shortcut (none for an empty sequence).
struct ToolbarCommand
{
    const char *image;
    const char *caption;
    QKeySequence shortcut;
};

// The toolbar's commands in toolbar order. Places 5 and 6 hold two images each; one shortcut
// serves the place.
const QList<ToolbarCommand> &toolbarCommands();

// The keyboard shortcut of a toolbar command (by the image's name), empty for none.
QKeySequence shortcutFor(const QString &image);

// The window's shortcuts for the toolbar: one per place, giving the image of the place that
// is shown.
void installToolbarShortcuts(TFVestralOrvela &window);
