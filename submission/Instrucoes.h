// The statement texts of a submission or a server copy, built from the record's values and
// the table declarations. Each text is one complete statement; the service executes nothing
// else. Nothing here reads a widget.
#pragma once

#include "RecordValues.h"
#include "TabelasServidor.h"

#include <QString>
#include <QStringList>

// The value forms.
QString textoSQL(const QString &texto); // 'Rua d''Ouro'
QString flagSQL(bool marcado);          // 'S' or 'N'
QString inteiroSQL(double valor);       // truncated toward zero
QString montanteSQL(double valor);      // the 18-character amount form
QString dataSQL(const QDate &data);     // 'yyyymmdd', '' for no date
QString indiceListaSQL(int posicao);    // '3', '-1'

// The entity row of the applicant type. NIF: the session NIF.
QString instrucaoEntidade(TipoCandidatura tipo, const RecordValues &v, const QString &nifSessao, Familia f);

// One statement per activity-code row, per shareholder row, and the six economic-prospect
// rows. NIF: the form NIF. A shareholder whose participation is empty or not a number
// throws OrvelaError.
QStringList instrucoesCAE(const TableRows &linhas, const QString &nifFormulario, Familia f);
QStringList instrucoesSocios(const TableRows &linhas, const QString &nifFormulario, Familia f);
QStringList instrucoesProspetiva(const RecordValues &v, const QString &nifFormulario, Familia f);

// The row of one uploaded document.
QString instrucaoDocumento(const QString &nifFormulario, const QString &codigo, int contador,
                           const QString &nomeFicheiro, const QString &localizacao, Familia f);

// The delete statements of a submission: the entity row's, then for type E the three others.
QStringList instrucoesApaga(TipoCandidatura tipo, const QString &nifSessao);

// Every statement a submission or copy of this record sends, in order, but for the document
// rows: for tests and benchmarks.
QStringList todasInstrucoes(TipoCandidatura tipo, const RecordValues &v, const QString &nifSessao, Familia f);

// --- documents ---------------------------------------------------------------------------

// The name a file is stored under: the document name, its position in the list counted from
// 0, and the local file's extension with its dot ("Curriculum Vitae do candidato1.docx").
QString nomeGuardado(const QString &nomeDocumento, int posicao, const QString &caminhoLocal);
// The folder of a local file, with its trailing separator; empty when it has none.
QString pastaLocal(const QString &caminhoLocal);
// Whether a document list is sent: types E and S send T001, T004, T005 and T006, T002 for a
// company and T003 for an association; type N sends none.
bool documentoEnviado(const QString &codigo, TipoCandidatura tipo, bool empresa, bool associacao);
