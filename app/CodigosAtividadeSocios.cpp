// The principal activity code, the secondary codes and the shareholders.

#include "DataSet.h"
#include "DataSetModel.h"
#include "Dialogs.h"
#include "UVestralOrvela.h"

#include <QComboBox>
#include <QTableView>

namespace {
// Keeps the other combo of a pair at the same position.
void emPasso(QComboBox *from, QComboBox *to)
{
    // Setting only on a difference means that, once both combos hold the same position, the
    // partner's change handler has nothing to set back. This keeps the pair from echoing each
    // other.
    if (to->currentIndex() != from->currentIndex()) to->setCurrentIndex(from->currentIndex());
}

} // namespace

void TFVestralOrvela::CBCAEPrincipalChange()
{
    emPasso(CBCAEPrincipal, CBCAEPrincipalDesc);
}

void TFVestralOrvela::CBCAEPrincipalDescChange()
{
    emPasso(CBCAEPrincipalDesc, CBCAEPrincipal);
}

void TFVestralOrvela::CBCAESecundarioChange()
{
    emPasso(CBCAESecundario, CBCAESecundarioDesc);
}

void TFVestralOrvela::CBCAESecundarioDescChange()
{
    emPasso(CBCAESecundarioDesc, CBCAESecundario);
}

void TFVestralOrvela::BtAEntidadesCAEClick()
{
    // With no secondary code chosen, focus returns to the combo and nothing is added.
    if (CBCAESecundario->currentIndex() < 0) {
        CBCAESecundario->setFocus();
        return;
    }
    const QString codigo = CBCAESecundario->currentText();
    // A code already in the table is not added twice. Each row's CAE field is compared with the
    // combo's text, and a match returns focus to the combo.
    for (int row = 0; row < DSEntidadesCAE->recordCount(); ++row) {
        if (DSEntidadesCAE->value(row, QStringLiteral("CAE")).toString() == codigo) {
            CBCAESecundario->setFocus();
            return;
        }
    }
    // A record already in insert state is not interrupted by a second insert.
    if (DSEntidadesCAE->state() == DataSet::State::Insert) return;
    DSEntidadesCAE->insert();
    DSEntidadesCAE->setFieldValue(QStringLiteral("CAE"), codigo);
    DSEntidadesCAE->post();
}

void TFVestralOrvela::BtREntidadesCAEClick()
{
    // Only a non-empty table is touched; its current row is deleted.
    if (DSEntidadesCAE->recordCount() > 0) DSEntidadesCAE->deleteRow();
}

void TFVestralOrvela::BtAEntidadesEstruturaSociatariaClick()
{
    DataSet *ds = DSEntidadesEstruturaSociataria;
    if (ds->state() == DataSet::State::Insert) return;
    m_grelhaSocios->focusCurrentRow();
    // focusCurrentRow runs both before the append and after it, so the grid ends focused on its
    // current row once the new row exists.
    ds->append();
    m_grelhaSocios->focusCurrentRow();
}

void TFVestralOrvela::BtGEntidadesEstruturaSociatariaClick()
{
    DataSet *ds = DSEntidadesEstruturaSociataria;
    // While browsing there is nothing to save. If the data set refuses the post, its text is shown
    // and the grid is not refocused.
    if (ds->state() == DataSet::State::Browse) return;
    try {
        ds->post();
    } catch (const DataSetError &e) {
        Dialogs::error(this, e.text());
        return;
    }
    m_grelhaSocios->focusCurrentRow();
}

void TFVestralOrvela::BtREntidadesEstruturaSociatariaClick()
{
    if (DSEntidadesEstruturaSociataria->recordCount() > 0) DSEntidadesEstruturaSociataria->deleteRow();
}
