/*
 * Maps each session moment to a fixed layout, with the values in the field order of LayoutSessao.
 */
#include "LayoutSessao.h"

LayoutSessao layoutSessao(MomentoSessao momento)
{
    switch (momento) {
    case MomentoSessao::Candidato:
        // The form is kept and editable, PBTipo is disabled, and the validation panel,
        // required-field notice, new entry and applicant commands are shown.
        return {false,
                false,
                false,
                true,
                true,
                true,
                true,
                false,
                QStringLiteral("Validar"),
                QStringLiteral("Submeter"),
                false};
    case MomentoSessao::BackOffice:
        // The form is cleared and made read-only, PBTipo is left as the log-in set it, and only
        // the back-office commands are shown.
        return {true,
                true,
                std::nullopt,
                false,
                false,
                false,
                false,
                true,
                QStringLiteral("Abrir pasta"),
                QStringLiteral("Entidades"),
                false};
    case MomentoSessao::FimSessao:
        break;
    }
    // FimSessao ends up here: it is the Candidato layout, but with PBTipo enabled, the
    // required-field notice hidden and the entity-type buttons shown.
    return {false,
            false,
            true,
            true,
            false,
            true,
            true,
            false,
            QStringLiteral("Validar"),
            QStringLiteral("Submeter"),
            true};
}
