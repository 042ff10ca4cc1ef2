// Commands, errors and the silent abort.
#pragma once

#include "Erros.h"

#include <QString>
#include <functional>

class QWidget;

// Runs one command handler: the silent abort ends it quietly, any other error is shown
// in a message box with its text. This is the application-wide error report.
void runCommand(QWidget *parent, const std::function<void()> &handler);
