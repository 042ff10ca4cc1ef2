#pragma once

class QCoreApplication;

// Loads Qt's own Portuguese texts, so standard buttons read "Sim", "Não", "Cancelar".
void carregaTraducaoQt(QCoreApplication &app);
