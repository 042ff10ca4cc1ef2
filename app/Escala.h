// The form's fields stand at fixed places drawn for the usual font. With a large system font
// those places grow with it, so that no caption is clipped and no field overlaps another.
// (QT_SCALE_FACTOR needs nothing: it scales places and font together.)
#pragma once

class TFVestralOrvela;
class QWidget;

namespace Escala {

// How much larger the font is than the one the places were drawn for; 1 for the usual font
// and anything close to it.
double fator();
double fatorPara(int alturaLetra);

// Scales the fixed places of the form's pages, and keeps scaling the places a layout gives
// later. Does nothing when the factor is 1.
void aplica(TFVestralOrvela &janela);

// The window fits the screen it opens on (at 150 % or 200 % the drawn size may not). Not on
// the offscreen platform: its fixed screen is no screen a user sees.
void fitToScreen(QWidget &window);

} // namespace Escala
