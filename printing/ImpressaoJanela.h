// The window side of printing: the preview with print and PDF export, the logos, and the
// printout of a saved form without the window (Orvela --pdf).
#pragma once

#include "Impressao.h"
#include "Paginacao.h"

#include <functional>

class ComponentRegistry;
class QPrintPreviewDialog;
class QWidget;

namespace Impressao {

// The item texts of the combos the printout shows, read from the form.
ItensCombos itensCombos(const ComponentRegistry &registry);

// The two logos as they are printed: on white paper, dark where the window draws them white.
Imagens imagensLogotipos();

// Shows the preview of a prepared printout; returns when it is closed. Tests put their own
// function here (and get the prepared printout) so that no modal preview opens; an empty
// function puts the preview back.
using Previsualizador = std::function<void(QWidget *parent, const Relatorio &preparado)>;
void setPrevisualizador(const Previsualizador &previsualizador);
void previsualiza(QWidget *parent, const Relatorio &preparado);

// The preview's own actions and "Exportar PDF" (which runs `exportar`), each reached with Tab and
// given by a shortcut that its tooltip and accessible description tell.
void preparaAcoesPrevisualizacao(QPrintPreviewDialog &dialog, const std::function<void()> &exportar);

// Orvela --pdf: opens the form-state file as the Open command does, writes the printout of its
// applicant type to the PDF file and gives the program's exit status (0 on success); every
// failure is told on standard error.
int imprimePdfDeFicheiro(const QString &pdf, const QString &ficheiro);

} // namespace Impressao
