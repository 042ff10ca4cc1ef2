// The toolbar images and the two logos, drawn at start so that no image file is needed.
#pragma once

#include <QPixmap>

namespace Logotipos {

enum Icone
{
    Novo,
    Abrir,
    Gravar,
    Imprimir,
    Validar,
    AbrirPasta,
    Submeter,
    Entidades,
    Importar,
    Opcoes,
    Sair
};

QPixmap icone(Icone which);
QPixmap brasao(); // the municipality's crest
QPixmap marca();  // the Orvela mark

} // namespace Logotipos
