// The entity list without the window: the filters of the radio buttons and of the search
// field, the count label, the rows of a reply and the guard that ends a series whose key does
// not advance.
#pragma once

#include <QSet>
#include <QString>

// The three radio buttons of the list: "Todos", "Sem acesso", "Sem submissão".
enum class FiltroEntidades
{
    Todos,
    SemAcesso,
    SemSubmissao,
};

struct LinhaEntidade
{
    QString nif;
    QString nome;
    QString ultimaUtilizacao;
    QString ultimaSubmissao;
};

// Sizes of the list's fields, as the table stores them.
inline constexpr int kTamanhoNIF = 9;
inline constexpr int kTamanhoNome = 200;
inline constexpr int kTamanhoData = 30;

// "Sem acesso" keeps the rows never used; "Sem submissão" those never submitted.
bool passaFiltro(FiltroEntidades filtro, const QString &ultimaUtilizacao, const QString &ultimaSubmissao);

// The text searched for, as compared: accents taken off, letter case folded, blanks at both
// ends removed.
QString textoPesquisa(const QString &texto);

// True when the NIF or the name contains the search text (already in the form of
// textoPesquisa); the empty search keeps every row.
bool correspondePesquisa(const QString &pesquisa, const QString &nif, const QString &nome);

// "Total de registos : " and the number.
QString textoTotalRegistos(qsizetype total);

// The row of one reply of LeEntidadeSeq, by its element texts; the NIF as the list stores it.
LinhaEntidade linhaEntidade(const QString &nif, const QString &designacao, const QString &ultimaUtilizacao,
                            const QString &ultimaSubmissao);

// The keys of one loading. A faulty service that answers a key it gave before (the same key
// again, or a cycle) would keep the loop going for ever: such a key ends the series.
class ChavesLidas
{
public:
    // True when the key is new, and records it.
    bool avanca(const QString &chave);
    void limpa() { m_vistas.clear(); }

private:
    QSet<QString> m_vistas;
};
