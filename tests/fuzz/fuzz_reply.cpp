// The client's reading of the service's replies: a reply document, the entity row read into
// the record's values, the import and restore mappings over a series of rows, the stored
// file names it accepts, and the session cookie a log-in reply sets. The input is the replies
// in the order they are asked for, separated by record separators; the first byte chooses
// the mapping's variant.

#include "Erros.h"
#include "FuzzInput.h"
#include "LeituraEntidade.h"
#include "MapeamentoResposta.h"
#include "ReplyDocument.h"
#include "SessionCookie.h"

#include <QCoreApplication>

namespace {

void entityLoad(const QString &reply)
{
    ReplyDocument doc;
    try {
        doc.LoadFromXML(reply);
    } catch (const ReplyParseError &) {
        return;
    }
    const Elementos e = [&doc](const QString &nome) { return doc.value(nome); };
    leTipoEntidade(e);
    valoresEntidade(e);
    try {
        participacao(doc.value(QStringLiteral("participacao")));
    } catch (const OrvelaError &) {
    }
    const QString nome = doc.value(QStringLiteral("nome"));
    if (nomeFicheiroSeguro(nome)) {
        fuzz::require(!nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) &&
                          nome != QLatin1String("..") && nome != QLatin1String("."),
                      "an accepted file name stays in its folder");
    }
}

void mapping(Variante variante, const QList<QByteArrayView> &replies)
{
    ReplyDocument doc;
    qsizetype next = 0;
    PedidoMapeamento p;
    p.variante = variante;
    p.nifEntidade = QStringLiteral("509000000");
    p.tabelaEntidade =
        variante == Variante::Importacao ? QStringLiteral("entidades") : QStringLiteral("Entidades");
    p.nifAtual = p.nifEntidade;
    p.le = [&](const QString &, const QString &, int) -> Linha {
        if (next >= replies.size()) return std::nullopt;
        return linhaDe(doc, QString::fromUtf8(replies.at(next++)));
    };
    try {
        mapeiaResposta(p);
    } catch (const OrvelaError &) {
        // A reply that is not XML, or a value that does not convert: reported to the user.
    }
}

void cookies(const QList<QByteArrayView> &replies)
{
    QList<QByteArray> setCookies;
    // Header values as the SOAP engine hands them over: one line each, a C string.
    for (const QByteArrayView r : replies)
        if (!r.contains('\r') && !r.contains('\n') && !r.contains('\0')) setCookies.append(r.toByteArray());
    const QString url = QStringLiteral("http://orvela-servidor/orvela/Orvela.dll/soap/IOrvelaData");
    adoptSessionCookies(url, setCookies);
    const QByteArray header = sessionCookieFor(url);
    fuzz::require(!header.contains('\r') && !header.contains('\n'), "the Cookie header is one line");
    sessionCookieFor(QStringLiteral("https://outro/Orvela.dll/soap/IOrvela"));
    forgetSessionCookie();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const QList<QByteArrayView> replies = fuzz::parts(fuzz::bytes(data + 1, size - 1));
    switch (data[0] % 3) {
    case 0:
        entityLoad(QString::fromUtf8(replies.first()));
        mapping(Variante::Importacao, replies);
        break;
    case 1:
        entityLoad(QString::fromUtf8(replies.first()));
        mapping(Variante::Reposicao, replies);
        break;
    case 2:
        cookies(replies);
        break;
    }
    return 0;
}
