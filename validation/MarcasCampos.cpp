// The red "!" marks beside the NIF, NIPC, e-mail and postal-code fields, set as the user
// leaves a field.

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
