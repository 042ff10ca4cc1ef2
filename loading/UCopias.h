// The copies window: the server copies of an entity, one of which the user picks to restore.
#pragma once

#include "ReplyDocument.h"

#include <QDialog>

class DataSet;
class DataSetGrid;
class QLabel;
class QPushButton;
class QTableView;
class TFVestralOrvela;

class TFCopias : public QDialog
{
    Q_OBJECT
public:
    explicit TFCopias(TFVestralOrvela &principal);

    QString UNIF; // the NIF whose copies are listed
    DataSet *CLSCopias = nullptr;
    QTableView *Grid1 = nullptr;
    QPushButton *Button1 = nullptr; // "Seleciona"
    QLabel *LTotalRegistos = nullptr;

    void Lecopias();
    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static constexpr int kLarguraData = 180;
    void ajustaColunas();

    TFVestralOrvela &m_principal;
    ReplyDocument XMLDocument1;
    DataSetGrid *m_grelha = nullptr;
};
