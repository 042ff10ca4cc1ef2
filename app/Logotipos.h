// The toolbar images and the two logos, drawn at start so that no image file is needed.
#pragma once

#include <QImage>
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
// The program's icon: the rings of the mark on a square tile of lado × lado pixels.
QImage iconePrograma(int lado);

} // namespace Logotipos
