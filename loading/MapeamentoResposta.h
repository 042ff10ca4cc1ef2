// An application read back from the service into the record's values: the entity row, the
// activity-code, shareholder and economic-prospect rows, converted column by column as the
// service's tables declare them (TabelasServidor.h). Two variants: the import of the current
// application and the restore of a server copy.
#pragma once

#include "RecordValues.h"

#include <QMap>
#include <QString>
#include <functional>
#include <optional>

enum class Variante
{
    Importacao,
    Reposicao,
};

// One row of a reply: element name (lower case) to text; nothing for an empty reply.
using Linha = std::optional<QMap<QString, QString>>;
// Asks the service for one row of a table: the NIF, the table name and the id.
using LeLinhaServico = std::function<Linha(const QString &nif, const QString &tabela, int id)>;

struct PedidoMapeamento
{
    Variante variante = Variante::Importacao;
    QString nifEntidade;    // the NIF of the entity row request
    QString tabelaEntidade; // "entidades" (import) or "Entidades" (restore)
    int tipoAtual = -1;     // the position PBTipo is on before the reading
    QString nifAtual;       // the form NIF before the reading
    RecordValues atuais;    // the form before the reading (a period absorbed keeps its box)
    LeLinhaServico le;
    std::function<void()> avanca; // a progress step (import)
};

struct ResultadoMapeamento
{
    RecordValues valores; // what the reading writes, applied in creation order
    bool lido = false;    // an entity, activity-code, shareholder or prospect row was read
    int tipo = -1;        // the position PBTipo ends on
};

// Throws OrvelaError when a conversion that the variant does not absorb fails (a
// participation or a prospect value always; in the restore, any outside the guarded dates)
// and passes on the errors of `le`.
ResultadoMapeamento mapeiaResposta(const PedidoMapeamento &pedido);

// A stored file name from the service that may become a local file name: not empty, no path
// separator, drive or parent reference, not "." or "..". Anything else would be written
// outside the entity's document folder.
bool nomeFicheiroSeguro(const QString &nome);
