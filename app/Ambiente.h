// The program's folder: where the marker files Demo.cfg and Local.cfg lie.
#pragma once

#include <QString>

QString pastaPrograma();
// Tests point the program at a folder of their own.
void definePastaPrograma(const QString &folder);
