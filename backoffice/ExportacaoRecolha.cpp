#include "ExportacaoRecolha.h"

#include "Erros.h"
#include "ExportacaoFicheiros.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "LeituraEntidade.h"
#include "MapeamentoResposta.h"
#include "ReplyDocument.h"
#include "TabelasServidor.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QPicture>

#include <future>

namespace Exportacao {
namespace {

// One reply's elements by their names in lower case; nothing for the empty reply.
::Linha elementos(const QString &resposta)
{
    if (resposta.isEmpty()) return std::nullopt;
    ReplyDocument documento;
    documento.LoadFromXML(resposta);
    QMap<QString, QString> e;
    for (QDomElement x = documento.DocumentElement().firstChildElement(); !x.isNull();
         x = x.nextSiblingElement())
        e.insert(x.tagName().toLower(), x.text());
    return e;
}

void junta(RecordValues &destino, const RecordValues &origem)
{
    for (const QString &nome : origem.names())
        destino.set(nome, origem.value(nome));
}

} // namespace

ResultadoRecolha recolhe(IOrvelaData &dados, IOrvela &ficheiros, const PedidoRecolha &pedido,
                         const std::function<bool()> &cancelada)
{
    const auto verifica = [&] {
        if (cancelada && cancelada()) throw Cancelada{};
    };
    const QString nif = pedido.nif;
    ResultadoRecolha r;
    Candidatura &c = r.candidatura;
    c.nif = nif;
    c.designacao = pedido.designacao;

    // The entity row serves the entity load and the mapping alike: the service answers both
    // names of the table with the same row.
    verifica();
    const ::Linha entidade = elementos(dados.LeTabela(nif, QStringLiteral("Entidades"), -1, 0));
    if (!entidade) throw OrvelaError(QStringLiteral("A entidade %1 não existe no serviço.").arg(nif));
    const Elementos e = [&](const QString &nome) { return entidade->value(nome.toLower()); };
    RecordValues valores = pedido.fixos;
    junta(valores, valoresEntidade(e));
    const TipoEntidadeLido tipoEntidade = leTipoEntidade(e);
    if (tipoEntidade.tipoE) {
        valores.setChecked(QStringLiteral("RGEmp"), tipoEntidade.empresa);
        valores.setChecked(QStringLiteral("RGAssoc"), !tipoEntidade.empresa);
    }
    if (tipoEntidade.posicaoTipo) valores.setPosition(QStringLiteral("PBTipo"), *tipoEntidade.posicaoTipo);

    PedidoMapeamento p;
    p.variante = Variante::Importacao;
    p.nifEntidade = nif;
    p.tabelaEntidade = QStringLiteral("entidades");
    p.tipoAtual = valores.position(QStringLiteral("PBTipo"));
    p.nifAtual = nif;
    p.atuais = valores;
    p.le = [&](const QString &n, const QString &tabela, int id) -> ::Linha {
        if (id == -1 && tabela.compare(QLatin1String("entidades"), Qt::CaseInsensitive) == 0 && n == nif)
            return entidade;
        verifica();
        return elementos(dados.LeTabela(n, tabela, id, 0));
    };
    const ResultadoMapeamento m = mapeiaResposta(p);
    junta(valores, m.valores);
    c.valores = valores;
    const QString nifFormulario =
        valores.contains(QStringLiteral("ENIF")) ? valores.text(QStringLiteral("ENIF")) : nif;
    if (c.designacao.isEmpty()) c.designacao = valores.text(QStringLiteral("EDesignacao"));

    verifica();
    if (const ::Linha submissao = elementos(dados.LeTabela(nif, QStringLiteral("Submissao"), -1, 0))) {
        c.utilizador = submissao->value(QStringLiteral("utilizador")).trimmed();
        c.dataServico = submissao->value(QStringLiteral("data"));
    }

    c.pasta = nomePasta(nif, c.designacao);
    const QString pasta = pedido.pastaExportacao + QLatin1Char('/') + c.pasta;
    if (!QDir().mkpath(pasta))
        throw OrvelaError(QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta));

    // The documents, as the import's document step takes them. Each download runs on the file
    // connection while the data connection asks for the next row: over a slow link the two
    // round trips overlap.
    std::future<QString> transferencia; // the download in flight: empty text, or why it failed
    qsizetype emCurso = -1;             // its position in c.documentos
    const auto conclui = [&] {
        if (!transferencia.valid()) return;
        const QString falha = transferencia.get();
        DocumentoExportado &doc = c.documentos[emCurso];
        if (falha.isEmpty())
            doc.transferido = true;
        else
            r.falhas << QStringLiteral("o documento %1 (%2) não foi transferido: %3")
                            .arg(doc.ficheiro, doc.codigo, falha);
    };
    const int tipo = valores.position(QStringLiteral("PBTipo"));
    if (tipo != int(TipoCandidatura::N)) {
        for (const Documento &d : documentos()) {
            if (d.codigo == QLatin1String("T002") && !valores.checked(QStringLiteral("RGEmp"))) continue;
            if (d.codigo == QLatin1String("T003") && !valores.checked(QStringLiteral("RGAssoc"))) continue;
            for (int contador = 0;; ++contador) {
                verifica();
                const ::Linha linha = elementos(dados.LeDocumentos(nifFormulario, d.codigo, contador));
                if (!linha) break;
                const QString nome = linha->value(QStringLiteral("nomeficheiro"));
                // A name that leads out of the folder is never written.
                if (!nomeFicheiroSeguro(nome)) {
                    r.falhas
                        << QStringLiteral("o documento %1 (%2) tem um nome inválido").arg(nome, d.codigo);
                    c.documentos << DocumentoExportado{d.codigo, nome, false};
                    continue;
                }
                conclui(); // one download at a time on the file connection
                verifica();
                c.documentos << DocumentoExportado{d.codigo, nome, false};
                emCurso = c.documentos.size() - 1;
                const QString destino = pasta + QLatin1Char('/') + nome;
                transferencia =
                    std::async(std::launch::async,
                               [&ficheiros, nome, nifFormulario, codigo = d.codigo, destino]() -> QString {
                                   try {
                                       const QByteArray bytes =
                                           ficheiros.DownloadFile(nome, nifFormulario, codigo).data();
                                       if (bytes.isEmpty())
                                           return QStringLiteral("o serviço não enviou o conteúdo");
                                       QString erro;
                                       return escreveFicheiro(destino, bytes, &erro) ? QString() : erro;
                                   } catch (const std::exception &x) {
                                       return errorText(x);
                                   }
                               });
            }
        }
    }
    conclui();

    // The printout, the same pages as the print command's.
    verifica();
    if (const std::optional<Impressao::Pedido> impressao =
            Impressao::pedidoImpressao(valores, pedido.itens)) {
        const QString destino = pasta + QLatin1Char('/') + kFicheiroImpressao;
        const QString parcial = destino + kSufixoParcial;
        QString erro;
        // A picture replays from a stream over its bytes; pictures made on another thread and
        // replayed here at the same time as elsewhere broke the PDF. Each printout replays copies
        // made on its own thread.
        Impressao::Imagens proprias;
        for (auto it = pedido.imagens.cbegin(); it != pedido.imagens.cend(); ++it) {
            QPicture p;
            p.setData(it->data(), it->size());
            p.setBoundingRect(it->boundingRect());
            proprias.insert(it.key(), p);
        }
        if (!Impressao::escrevePdf(parcial, Impressao::compoe(Impressao::prepara(*impressao)), proprias,
                                   &erro) ||
            !substitui(parcial, destino, &erro)) {
            QFile::remove(parcial);
            r.falhas << QStringLiteral("a impressão não foi gravada: %1").arg(erro);
        }
    } else {
        r.falhas << QStringLiteral("a candidatura não tem tipo; não há impressão");
    }
    return r;
}

} // namespace Exportacao
