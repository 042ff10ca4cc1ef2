/*
 * Window-free helpers of the entity list: filtering rows by the radio buttons and by the search
 * text, the count label, cutting reply fields to the stored sizes, and a set of seen keys that
 * ends a loading loop on a repeated key.
 */
#include "ListaEntidades.h"

bool passaFiltro(FiltroEntidades filtro, const QString &ultimaUtilizacao, const QString &ultimaSubmissao)
{
    switch (filtro) {
    case FiltroEntidades::SemAcesso:
        return ultimaUtilizacao.isEmpty();
    case FiltroEntidades::SemSubmissao:
        return ultimaSubmissao.isEmpty();
    case FiltroEntidades::Todos:
        break;
    }
    return true;
}

QString textoPesquisa(const QString &texto)
{
    // Canonical decomposition puts each accent in a mark of its own, which is then dropped;
    // the case fold makes "Ç" and "ç" the same letter.
    const QString decomposto = texto.trimmed().normalized(QString::NormalizationForm_KD);
    // Dropping the marks and folding the case turns "São Conceição" into "sao conceicao".
    QString simples;
    simples.reserve(decomposto.size());
    for (const QChar c : decomposto) {
        const QChar::Category categoria = c.category();
        if (categoria == QChar::Mark_NonSpacing || categoria == QChar::Mark_SpacingCombining ||
            categoria == QChar::Mark_Enclosing)
            continue;
        simples.append(c);
    }
    return simples.toCaseFolded();
}

bool correspondePesquisa(const QString &pesquisa, const QString &nif, const QString &nome)
{
    if (pesquisa.isEmpty()) return true;
    // The NIF is compared as given and only the name is normalised, so an unnormalised search such
    // as "São" never matches the name.
    return nif.contains(pesquisa) || textoPesquisa(nome).contains(pesquisa);
}

QString textoTotalRegistos(qsizetype total)
{
    return QStringLiteral("Total de registos : ") + QString::number(total);
}

LinhaEntidade linhaEntidade(const QString &nif, const QString &designacao, const QString &ultimaUtilizacao,
                            const QString &ultimaSubmissao)
{
    // left() cuts longer texts: a 12-character NIF keeps its first 9 characters.
    return {nif.left(kTamanhoNIF), designacao.left(kTamanhoNome), ultimaUtilizacao.left(kTamanhoData),
            ultimaSubmissao.left(kTamanhoData)};
}

bool ChavesLidas::avanca(const QString &chave)
{
    // A repeated key returns false and leaves the set as it was.
    if (m_vistas.contains(chave)) return false;
    m_vistas.insert(chave);
    return true;
}
