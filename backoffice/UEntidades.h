// The entity list of the back office: every registered entity with its last access and last
// submission, filtered, searched, printed, and one chosen to work on.
#pragma once

#include "ListaEntidades.h"
#include "ReplyDocument.h"

#include <QDialog>
#include <QHash>

class DataSet;
class DataSetGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TFVestralOrvela;
namespace Impressao {
struct Relatorio;
}

class TFEntidades : public QDialog
{
    Q_OBJECT
public:
    explicit TFEntidades(TFVestralOrvela &principal);
    ~TFEntidades() override;

    QLineEdit *EPesquisa = nullptr; // the search over NIF and name
    QTableView *Grid1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RBT = nullptr, *RBSA = nullptr, *RBSS = nullptr;
    QLabel *LTotalRegistos = nullptr;
    QPushButton *Button2 = nullptr;   // "Imprime"
    QPushButton *Button1 = nullptr;   // "Seleciona"
    QPushButton *BExportar = nullptr; // "Exportar candidaturas…"
    DataSet *CLSEntidades = nullptr;
    ReplyDocument XMLDocument1;

    // The list has been loaded since the window was last hidden.
    bool Mostrou = false;

    void MostraEntidades();
    void filtros();
    void FormShow();
    void FormHide();
    // The three filter buttons: each applies the filter it stands for.
    void RBTChange();
    void RBSAChange();
    void RBSSChange();
    void Button1Click();
    void Button2Click();
    // The committee's export of the rows that pass the filters.
    void BExportarClick();

    FiltroEntidades filtroEscolhido() const;
    // The printout of the rows that pass the filters, ready for the preview.
    Impressao::Relatorio relatorioPreparado() const;

    // Showing runs FormShow once the window is on the screen, so that it paints while the
    // list loads.
    void setVisible(bool visible) override;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Builds the window and its list; run once, by the constructor.
    void FormCreate();

    TFVestralOrvela &m_principal;
    DataSetGrid *m_grelha = nullptr;
    QString m_pesquisa; // in the form of textoPesquisa
    // The names as the search compares them, by NIF: computed once per loading, not per key.
    QHash<QString, QString> m_nomesPesquisa;
};
