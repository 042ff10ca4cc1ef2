// The entity load: the registered data of an entity, read from the service into the form.

#include "DataSet.h"
#include "IOrvelaData1.h"
#include "LeituraEntidade.h"
#include "ReplyDocument.h"
#include "UVestralOrvela.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Adapts the reply document to the Elementos reader. The lambda captures documento by reference,
// so the reader must not outlive it. Each lookup reads whatever row the document holds at call
// time, which is why reloading XMLDocument1 changes what later calls see.
Elementos elementos(ReplyDocument &documento)
{
    return [&documento](const QString &nome) { return documento.value(nome); };
}

} // namespace

void TFVestralOrvela::passoTipoEntidade(const TipoEntidadeLido &tipo)
{
    if (tipo.posicaoTipo) {
        // Blocking keeps setCurrentIndex from firing the combo's change handler, so PBTipoChange
        // runs exactly once on the next line, including when no position was read.
        const QSignalBlocker bloqueio(PBTipo);
        PBTipo->setCurrentIndex(*tipo.posicaoTipo);
    }
    PBTipoChange();
    // Only type E shows the company/association pair, disabled so the user cannot change it. Pdb
    // and Pdc are enabled opposite each other from the same flag.
    if (tipo.tipoE) {
        for (QRadioButton *rb : {RGEmp, RGAssoc}) {
            rb->show();
            rb->setEnabled(false);
        }
        Componentes::setChecked(RGEmp, tipo.empresa);
        Componentes::setChecked(RGAssoc, !tipo.empresa);
        Pdb->setEnabled(tipo.empresa);
        Pdc->setEnabled(!tipo.empresa);
    } else {
        RGEmp->hide();
        RGAssoc->hide();
    }
    TipoEntidade();
}

// Without vLe, only the applicant type is read, and an empty reply changes nothing. With vLe, the
// text fields are applied as well, and both tables are cleared and reloaded even when the entity
// reply is empty.
void TFVestralOrvela::LeEntidade(const QString &NIF)
{
    const QString entidade = GetIOrvelaData()->LeTabela(NIF, QStringLiteral("Entidades"), -1, 0);
    if (!vLe) {
        if (entidade.isEmpty()) return;
        XMLDocument1.LoadFromXML(entidade);
        passoTipoEntidade(leTipoEntidade(elementos(XMLDocument1)));
        return;
    }
    if (!entidade.isEmpty()) {
        XMLDocument1.LoadFromXML(entidade);
        passoTipoEntidade(leTipoEntidade(elementos(XMLDocument1)));
        applyRecord(m_componentes, valoresEntidade(elementos(XMLDocument1)));
    }

    DSEntidadesCAE->clearRows();
    DSEntidadesEstruturaSociataria->clearRows();
    // The rows are asked for under the form's NIF, which the entity row has just written.
    for (int id = 1;; ++id) {
        const QString linha = GetIOrvelaData()->LeTabela(ENIF->text(), QStringLiteral("EntidadesCAE"), id, 0);
        // Ids run 1, 2, 3 and so on, and the first empty reply ends the reading, so a missing id
        // hides every row after it.
        if (linha.isEmpty()) break;
        XMLDocument1.LoadFromXML(linha);
        // The description is looked up from the code.
        DSEntidadesCAE->appendRow({QVariant(), XMLDocument1.value(QStringLiteral("cae"))});
    }
    for (int id = 1;; ++id) {
        const QString linha =
            GetIOrvelaData()->LeTabela(ENIF->text(), QStringLiteral("EntidadesEstruturaSociataria"), id, 0);
        if (linha.isEmpty()) break;
        XMLDocument1.LoadFromXML(linha);
        // participacao throws OrvelaError on a share that does not convert. The rows appended
        // before it stay in the table.
        DSEntidadesEstruturaSociataria->appendRow(
            {QVariant(), XMLDocument1.value(QStringLiteral("nome")),
             participacao(XMLDocument1.value(QStringLiteral("participacao"))),
             XMLDocument1.value(QStringLiteral("funcao")), XMLDocument1.value(QStringLiteral("nifp"))});
    }
}
