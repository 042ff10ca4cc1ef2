// The password recovery request: the service mails a new temporary password.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFPedidoNovaPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TFPedidoNovaPassword(QWidget *parent);

    QLineEdit *ENIF = nullptr;
    QLineEdit *EEmail = nullptr;
    QPushButton *BLoginCancela = nullptr;
    QPushButton *BLoginOK = nullptr;

    void FormShow();
    void BLoginOKClick();

protected:
    void showEvent(QShowEvent *event) override;
};
