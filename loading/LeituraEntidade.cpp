/*
 * Converts an entity reply, seen only as a lookup by element name, into the applicant-type step
 * and the record values that the window applies. Because both leTipoEntidade and valoresEntidade
 * read through the Elementos function, the same code serves a ReplyDocument and a parsed row map.
 * The two field tables fix which control gets which element and the order of writing, with the
 * split postal code between them. Number and date parsing goes to the Formatos helpers, and
 * participacao raises the error for a share that does not convert.
 */
#include "LeituraEntidade.h"

#include "Erros.h"
#include "Formatos.h"

namespace {

// Element and control of the text fields, in the order they are written.
struct CampoTexto
{
    const char *elemento;
    const char *controlo;
};
const CampoTexto kAntesCodigoPostal[] = {{"designacao", "EDesignacao"},
                                         {"nome", "ENome"},
                                         {"nif", "ENIF"},
                                         {"cc", "ECC"},
                                         {"situacaoprofissionalactual", "ESitProf"},
                                         {"morada", "EMorada"}};
const CampoTexto kDepoisCodigoPostal[] = {{"descricaocodigopostal", "EDescricaoCodigoPostal"},
                                          {"telefone", "ETelefone"},
                                          {"email", "EEmail"},
                                          {"denominacaosocial", "EDesignacaoSocial"},
                                          {"nicp", "ENIPC"}};

// Element names here are ASCII literals, hence fromLatin1.
QString texto(const Elementos &e, const char *elemento)
{
    return e(QString::fromLatin1(elemento));
}

} // namespace

// Any letter other than E, S or N leaves posicaoTipo empty, so the combo stays where it is. For
// example, "E" gives position 0 and tipoE true. empresa is true only when tipoemprassoc is "E";
// empty or anything else reads as association.
TipoEntidadeLido leTipoEntidade(const Elementos &e)
{
    TipoEntidadeLido t;
    const QString tipo = texto(e, "tipocandidatura");
    if (tipo == QLatin1String("E"))
        t.posicaoTipo = 0;
    else if (tipo == QLatin1String("S"))
        t.posicaoTipo = 1;
    else if (tipo == QLatin1String("N"))
        t.posicaoTipo = 2;
    t.tipoE = tipo == QLatin1String("E");
    t.empresa = texto(e, "tipoemprassoc") == QLatin1String("E");
    return t;
}

// Worked cases: "3000-123" gives ("3000", "123"). "3000-12345" also gives ("3000", "123"), because
// the second part is cut to three characters. "3000" without a hyphen gives ("", "300").
QPair<QString, QString> divideCodigoPostal(const QString &codigo)
{
    const qsizetype hifen = codigo.indexOf(QLatin1Char('-'));
    if (hifen < 0) return {QString(), codigo.left(3)};
    return {codigo.left(hifen), codigo.mid(hifen + 1, 3)};
}

// Values are set in a fixed order: the text fields, the postal boxes, the rest of the text, the
// CAE position, then the products and the guarded block. An early return keeps everything set
// before it.
RecordValues valoresEntidade(const Elementos &e)
{
    RecordValues v;
    for (const CampoTexto &c : kAntesCodigoPostal)
        v.setText(QString::fromLatin1(c.controlo), texto(e, c.elemento));
    const auto [parte1, parte2] = divideCodigoPostal(texto(e, "codigopostal"));
    v.setText(QStringLiteral("ECodigoPostal1"), parte1);
    v.setText(QStringLiteral("ECodigoPostal2"), parte2);
    for (const CampoTexto &c : kDepoisCodigoPostal)
        v.setText(QString::fromLatin1(c.controlo), texto(e, c.elemento));

    // Guarded: a position that does not convert leaves the code as it is.
    if (const std::optional<int> cae = leInteiro(texto(e, "caeprincipal")))
        v.setPosition(QStringLiteral("CBCAEPrincipal"), *cae);
    v.setText(QStringLiteral("Eprodutos"), texto(e, "principaisprodutosservicos"));

    // Guarded block: the first failure ends it; an empty date leaves its box and goes on.
    for (const char *const campo : {"datainicioatividade", "dataconstituicao"}) {
        const QString data = texto(e, campo);
        if (data.isEmpty()) continue;
        const std::optional<QDate> lida = leDataServico(data);
        // A non-empty date that does not parse returns at once. For example, a bad start date also
        // leaves EDataConstituicao, the capital and the acceptance box unset.
        if (!lida) return v;
        v.setDate(QString::fromLatin1(qstrcmp(campo, "datainicioatividade") == 0 ? "EDataInicioAtividade"
                                                                                 : "EDataConstituicao"),
                  *lida);
    }
    const std::optional<double> capital = leDecimalLocal(texto(e, "capitalsocial"));
    // An empty or unparsable capital also ends the block here, so CBAceitacao is set only when the
    // capital converts.
    if (!capital) return v;
    v.setNumber(QStringLiteral("ECapitalSocial"), *capital);
    v.setChecked(QStringLiteral("CBAceitacao"), texto(e, "aceitacao") == QLatin1String("S"));
    return v;
}

// Uses comma-decimal parsing. Text that does not convert goes to erroNumero, which ends the call
// with OrvelaError as the header states.
double participacao(const QString &texto)
{
    if (const std::optional<double> valor = leDecimalVirgula(texto)) return *valor;
    erroNumero(texto);
}
