// The recovery copy of a form that was never saved: what it holds, its one-file form, where
// it lives and when it is offered back. Pure: nothing here knows a widget or a window.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace CopiaRecuperacao {

// A copy is written this long after the last change...
inline constexpr int kAtrasoMs = 2000;
// ...and never later than this after the first change not yet copied, so that a user who
// types without a pause is covered too.
inline constexpr int kAtrasoMaximoMs = 5000;

// The wait before writing, given how long ago the first change not yet copied was made.
int atrasoGravacao(qint64 desdePrimeiraAlteracaoMs);

struct Conteudo
{
    QDateTime criada;                              // UTC
    QString designacao;                            // the applicant's designation, for the question at start
    QByteArray estado;                             // the form-state JSON text
    QList<std::pair<QString, QByteArray>> tabelas; // each data set's name and its bytes
};

// One file: a header line, the content, and a SHA-256 of both, so that a truncated or
// damaged copy is known before anything of it is used.
QByteArray empacota(const Conteudo &conteudo);
std::optional<Conteudo> desempacota(const QByteArray &bytes, QString *erro = nullptr);

// The folder of one installation's copy under the user's data folder: each program folder
// has its own, so two installations never offer each other's copies.
QString pastaInstalacao(const QString &pastaDados, const QString &pastaPrograma);
QString ficheiroCopia(const QString &pastaInstalacao);
// Holds the time of the last clean end (a save, a submission, New, a close after the
// closing question).
QString ficheiroFimLimpo(const QString &pastaInstalacao);

QByteArray textoFimLimpo(const QDateTime &quando);
std::optional<QDateTime> leFimLimpo(const QByteArray &texto);

// A copy is offered only when it was written after the last clean end.
bool deveOferecer(const QDateTime &criada, const std::optional<QDateTime> &fimLimpo);

// The question at start; `criada` is shown in local time.
QString pergunta(const QDateTime &criada, const QString &designacao);
// The message for a copy that cannot be read; `motivo` may be empty.
QString mensagemDanificada(const QString &motivo);

} // namespace CopiaRecuperacao
