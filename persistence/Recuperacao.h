// The main window's recovery copy: written a moment after each change, offered back at the
// next start when the program ended without a clean end, removed by every clean end.
#pragma once

#include "RecordValues.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class TFVestralOrvela;

// The hidden mirrors that Save fills before writing (the combos' positions, every path of
// each document list), as values, without touching the form.
RecordValues espelhosDados(const TFVestralOrvela &janela);

class RecuperacaoFormulario : public QObject
{
    Q_OBJECT
public:
    // Watches every input of the window's record from now on.
    explicit RecuperacaoFormulario(TFVestralOrvela &janela);

    // The user's data folder for the copies; tests point it elsewhere. Empty puts back the
    // platform's application data folder.
    static void setPastaDados(const QString &pasta);
    static QString pastaDados();

    // This installation's copy and its clean-end stamp.
    static QString ficheiroCopia();
    static QString ficheiroFimLimpo();

    // At start: offers a copy newer than the last clean end and loads it as Open does (Yes)
    // or discards it (No). A copy that cannot be read is discarded with a message. True
    // when a copy was loaded.
    bool ofereceNoArranque();

    // Writes the copy now (the debounce's end). False when it could not be written or the
    // form is a back-office one, which keeps no copy.
    bool gravaAgora();

    // A clean end: the copy is removed and no pending write remains.
    void fimLimpo();

    bool gravacaoPendente() const { return m_temporizador.isActive(); }

private:
    void alterado();
    void ligaAlteracoes();
    void descarta();

    TFVestralOrvela &m_janela;
    QTimer m_temporizador;
    QElapsedTimer m_desdePrimeira; // since the first change not yet copied
    bool m_falhaRegistada = false; // a failure is logged once until a write succeeds
};
