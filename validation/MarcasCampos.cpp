// The red "!" marks beside the NIF, NIPC, e-mail and postal-code fields, set as the user
// leaves a field and when the program fills the field (entity load, Open, import, restore).

#include "FieldValidators.h"
#include "UVestralOrvela.h"

#include <QLabel>
#include <QLineEdit>

void TFVestralOrvela::ENIFValidate()
{
    ErroENIF->setVisible(nifMarkVisible(ENIF->text()));
}

void TFVestralOrvela::ENIPCValidate()
{
    ErroENIPC->setVisible(nifMarkVisible(ENIPC->text()));
}

// Also run when the professional-situation field is left.
void TFVestralOrvela::EEmailValidate()
{
    ErroEEmail->setVisible(emailMarkVisible(EEmail->text()));
}

void TFVestralOrvela::EDescricaoCodigoPostalValidate()
{
    ErroECodigoPostal->setVisible(postalCodeMarkVisible(ECodigoPostal1->text(), ECodigoPostal2->text(),
                                                        EDescricaoCodigoPostal->text()));
}

void TFVestralOrvela::MarcasDosValores(const RecordValues &valores)
{
    auto escrito = [&valores](const QLineEdit *campo) { return valores.contains(campo->objectName()); };
    if (escrito(ENIF)) ENIFValidate();
    // The NIPC and its mark belong to the company and association layouts only.
    if (escrito(ENIPC)) ErroENIPC->setVisible(!ENIPC->isHidden() && nifMarkVisible(ENIPC->text()));
    if (escrito(EEmail)) EEmailValidate();
    if (escrito(ECodigoPostal1) || escrito(ECodigoPostal2) || escrito(EDescricaoCodigoPostal))
        EDescricaoCodigoPostalValidate();
}
