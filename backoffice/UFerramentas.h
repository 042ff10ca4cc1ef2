// The tools window ("Opções"): password change and recovery for everyone, entity
// registration for the back office, user creation and the service configuration for
// administrators.
#pragma once

#include <QDialog>

class QPushButton;
class TFVestralOrvela;

class TFFerramentas : public QDialog
{
    Q_OBJECT
public:
    explicit TFFerramentas(TFVestralOrvela &principal);

    QPushButton *Button2 = nullptr; // "Alterar senha"
    QPushButton *Button1 = nullptr; // "Recuperação de senha"
    QPushButton *Button3 = nullptr; // "Cria entidades"
    QPushButton *Button4 = nullptr; // "Cria utilizadores"
    QPushButton *Button6 = nullptr; // "Configurações"
    QPushButton *BSair = nullptr;

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button6Click();
    void BSairClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TFVestralOrvela &m_principal;
};
