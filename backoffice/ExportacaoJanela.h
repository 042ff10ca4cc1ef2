// The committee's export in the back office: "Exportar candidaturas…" of the entity list asks
// for a folder and runs the export of the rows the list shows, in a window with its progress,
// the failures as they come, and a button that cancels (and closes once it is over).
#pragma once

#include "ExportacaoTrabalho.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TFVestralOrvela;

class TFExportacao : public QDialog
{
    Q_OBJECT
public:
    TFExportacao(Exportacao::Trabalho &trabalho, QWidget *parent = nullptr);

    QLabel *LProgresso = nullptr;     // "n de N"
    QLabel *LEntidadeAtual = nullptr; // the application at hand, then the outcome
    QProgressBar *PBExportacao = nullptr;
    QListWidget *ListaFalhas = nullptr;
    QPushButton *BCancelar = nullptr; // "Cancelar", "Fechar" once it is over

    void BCancelarClick();

public slots:
    // Closing while it runs cancels first; the window closes when the workers have stopped.
    void reject() override;

private:
    void progresso(int feitas, int total, const QString &entidade);
    void terminou();

    Exportacao::Trabalho &m_trabalho;
    bool m_fecharNoFim = false;
};

namespace Exportacao {

// What the sheets and the printouts take from the form: the fields' captions, the combos' item
// texts and the year labels of the economic prospects.
TextosFormulario textosFormulario(const TFVestralOrvela &janela);
RecordValues valoresFixos(const TFVestralOrvela &janela);
// The export of these entities into `pasta`, on the service the main window talks to.
Configuracao configuracao(const TFVestralOrvela &janela, const QString &pasta, const QList<Entrada> &entradas,
                          const QString &urlDados, const QString &urlFicheiros);

// The command of the entity list: asks for the folder, runs the export in its window.
void exportaCandidaturas(QWidget *parent, const TFVestralOrvela &janela, const QList<Entrada> &entradas);

} // namespace Exportacao
