// One application of the committee's export, fetched over one pair of kept connections: the
// entity and its submission read with the import's mapping, its documents downloaded into its
// folder and its printout written there, every file written beside its place and renamed when
// complete. Runs on a worker thread: no window, no dialog.
#pragma once

#include "ExportacaoDados.h"
#include "Impressao.h"
#include "Paginacao.h"

#include <QString>
#include <QStringList>
#include <functional>

class IOrvela;
class IOrvelaData;

namespace Exportacao {

struct PedidoRecolha
{
    QString nif;
    QString designacao; // as the list shows it, for the folder's name
    QString pastaExportacao;
    RecordValues fixos; // what the printout takes from the window and no reply gives (year labels)
    Impressao::ItensCombos itens;
    Impressao::Imagens imagens;
};

struct ResultadoRecolha
{
    Candidatura candidatura;
    // What went wrong while the rest went on (a document that did not arrive); empty when the
    // application is complete.
    QStringList falhas;
};

// Thrown between two calls when the export is cancelled.
struct Cancelada
{
};

// Throws the service's errors (the whole application failed) and Cancelada when `cancelada`
// says so between calls.
ResultadoRecolha recolhe(IOrvelaData &dados, IOrvela &ficheiros, const PedidoRecolha &pedido,
                         const std::function<bool()> &cancelada);

} // namespace Exportacao
