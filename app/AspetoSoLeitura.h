// How a field that cannot be edited looks: on the window's background instead of the white
// of an edit, and without the focus frame that invites typing. The field still takes the
// focus, so that its text can be read, selected and copied from the keyboard.
#pragma once

class QWidget;

void aplicaAspetoSoLeitura(QWidget *campo, bool soLeitura);
