// Registration of a new entity (a future applicant), from the log-in dialog or the tools
// window. The dialog stays open after a registration for the next one.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFCriaEntidades : public QDialog
{
    Q_OBJECT
public:
    explicit TFCriaEntidades(QWidget *parent);

    QLineEdit *ENomeEntidade = nullptr;
    QLineEdit *ENIF = nullptr;
    QLineEdit *EEmail = nullptr;
    QLineEdit *ETelefone = nullptr;
    QComboBox *PBTipo = nullptr;
    QComboBox *PBTipoEmprAssoc = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *BNovoAcessoCancela = nullptr;
    QPushButton *BNovoAcessoOK = nullptr;
    // Tells a completed registration (the emptied form shows it; a screen reader hears this).
    QLabel *LRegistoEfetuado = nullptr;

    void FormShow();
    void FormClose();
    void PBTipoChange();
    void BNovoAcessoOKClick();

    // Every showing puts the dialog in the middle of the screen, not of the main window.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void limpa();
};
