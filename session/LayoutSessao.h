// The main window's layout for each moment of a session, as data: what the toolbar, the
// validation panel and the form look like after an applicant's log-in, after a back-office
// or administrator log-in, and after the log-out.
#pragma once

#include <QString>
#include <optional>

enum class MomentoSessao
{
    Candidato,  // after a log-in with TipoUser below 2 (or a cancelled or refused one)
    BackOffice, // after a log-in with TipoUser 2 or more
    FimSessao,  // after the log-out
};

struct LayoutSessao
{
    bool limpaFormulario;          // the form is cleared first
    bool soLeitura;                // read-only mode
    std::optional<bool> tipoAtivo; // PBTipo enabled; nothing: left as it is
    bool painelValidacao;          // the splitter and the validation panel shown and enabled
    bool avisoObrigatorios;        // Label69
    bool novo;                     // Label1 and Image3
    bool comandosCandidato;        // Image5 (validate), Image6 (submit)
    bool comandosBackOffice;       // Image5a (documents folder), Image6a (entity list)
    QString legenda5, legenda6;    // Label5, Label6
    bool mostraTipoEntidade;       // RGEmp and RGAssoc enabled and shown (else unchanged)
};

LayoutSessao layoutSessao(MomentoSessao momento);
