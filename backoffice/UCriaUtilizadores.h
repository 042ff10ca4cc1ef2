// Creation of back-office and administrator accounts; administrators only.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// Hiding clears both edits through FormClose, so each showing starts with an empty form.
class TFCriaUtilizadores : public QDialog
{
    Q_OBJECT
public:
    explicit TFCriaUtilizadores(QWidget *parent);

    QLineEdit *EUser = nullptr;
    QLineEdit *EPassword = nullptr;
    QComboBox *CBTipo = nullptr;
    QPushButton *BNovoAcessoCancela = nullptr;
    QPushButton *BNovoAcessoOK = nullptr;

    // Static wrapper around codificaSenha; it needs no dialog instance.
    static QString encrippwd(const QString &aencritar);
    void FormShow();
    void FormClose();
    void BNovoAcessoOKClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
