// Document attachment lists: the pieces that need no window.
#pragma once

#include <QString>

// Files larger than this are refused; a file of exactly this size is accepted.
inline constexpr qint64 kTamanhoMaximoDocumento = 12582912;

// The configured filter ("Descrição|*.a;*.b|...") in the file dialog's form
// ("Descrição (*.a *.b);;..."); empty stays empty, which offers every file.
QString filtroDialogo(const QString &configurado);

// The NIF as one folder name: separators and the names "." and ".." would lead out of the
// document folder.
QString nomePastaNIF(const QString &nif);
