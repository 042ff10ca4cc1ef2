/*
 * Builds and runs the copies dialog. On each show it lists the server copies of UNIF in a
 * read-only grid and resets the main window's Copiau to 0. Picking a row writes that copy's number
 * back into Copiau and accepts the dialog. Rows come from the service one id at a time until the
 * first empty reply, each parsed through the dialog's own reply document. The button and a
 * double-click on the grid both go through runCommand to Button1Click.
 */
#include "UCopias.h"

#include "Commands.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "IOrvelaData1.h"
#include "UVestralOrvela.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

TFCopias::TFCopias(TFVestralOrvela &principal) : QDialog(&principal), m_principal(principal)
{
    setObjectName(QStringLiteral("FCopias"));
    setWindowTitle(QStringLiteral("Cópias"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(261, 262);

    CLSCopias = new DataSet(QStringLiteral("CLSCopias"), this);
    CLSCopias->addField({.name = QStringLiteral("Copia"),
                         .type = FieldType::SmallInt,
                         .displayLabel = QStringLiteral("Cópia")});
    CLSCopias->addField({.name = QStringLiteral("Data"),
                         .type = FieldType::String,
                         .size = 50,
                         .displayWidth = kLarguraData});

    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->horizontalHeader()->setSectionsMovable(true);
    Grid1->verticalHeader()->hide(); // both columns fit the narrow window
    Grid1->setShowGrid(true);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grelha = new DataSetGrid(Grid1, CLSCopias);
    m_grelha->setReadOnly(true);

    Button1 = new QPushButton(QStringLiteral("Seleciona"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setStyleSheet(QStringLiteral("QPushButton { color: #008000; font-weight: bold; }"));
    LTotalRegistos = new QLabel(this);
    LTotalRegistos->setObjectName(QStringLiteral("LTotalRegistos"));

    auto *fundo = new QHBoxLayout;
    fundo->addWidget(LTotalRegistos, 1);
    fundo->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Grid1, 1);
    layout->addLayout(fundo);

    connect(Button1, &QPushButton::clicked, this, [this] { runCommand(this, [this] { Button1Click(); }); });
    connect(Grid1, &QTableView::doubleClicked, this,
            [this] { runCommand(this, [this] { Button1Click(); }); });
}

// FormShow runs on every show, so reopening the dialog re-reads the list and clears the previous
// pick.
void TFCopias::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFCopias::FormShow()
{
    Lecopias();
    // Set after the listing, so a dialog closed without choosing leaves Copiau at 0.
    m_principal.Copiau = 0;
}

void TFCopias::Lecopias()
{
    // The filter and the rows are cleared before reading, so no row of an earlier listing remains.
    CLSCopias->setFilter({});
    CLSCopias->clearRows();
    // Whatever fails ends the listing quietly: the copies read so far stay listed.
    try {
        int contador = 1;
        for (;; ++contador) {
            const QString resposta = GetIOrvelaData()->LeTabela(UNIF, QStringLiteral("Copias"), contador, 0);
            if (resposta.isEmpty()) break;
            XMLDocument1.LoadFromXML(resposta);
            // The id is trimmed before toInt; text that is not a number becomes copy 0.
            CLSCopias->appendRow({XMLDocument1.value(QStringLiteral("id")).trimmed().toInt(),
                                  XMLDocument1.value(QStringLiteral("data"))});
        }
        // contador stops at the first empty id, so the total is contador - 1. For example, replies
        // for ids 1 and 2 and an empty one for 3 show 2. When an error is thrown, the label keeps
        // its earlier text.
        LTotalRegistos->setText(QStringLiteral("Total de Copias : ") + QString::number(contador - 1));
    } catch (const OrvelaError &) {
    }
    // Moves to the first row so that Button1Click finds a current row whenever the list is not
    // empty.
    CLSCopias->first();
    ajustaColunas();
}

void TFCopias::ajustaColunas()
{
    // Every column as wide as its longest value and its heading, "Data" never narrower than
    // its designed width; the window widens so that no column runs past its edge.
    Grid1->resizeColumnsToContents();
    const int data = m_grelha->model()->columnOf(QStringLiteral("Data"));
    Grid1->setColumnWidth(data, qMax(Grid1->columnWidth(data), kLarguraData));
    const int barra = Grid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid1);
    // The minimum is the header length plus both frame sides plus a vertical scroll bar, so a
    // scroll bar does not cover the last column.
    Grid1->setMinimumWidth(Grid1->horizontalHeader()->length() + 2 * Grid1->frameWidth() + barra);
    // Activated so that minimumSizeHint reflects the new minimum before the width check.
    layout()->activate();
    if (width() < minimumSizeHint().width()) resize(minimumSizeHint().width(), height());
}

void TFCopias::Button1Click()
{
    // With no copy listed there is no number to hand over.
    if (CLSCopias->isEmpty() || CLSCopias->currentRow() < 0) return;
    // Copia is a SmallInt field, hence the qint16.
    m_principal.Copiau = qint16(CLSCopias->fieldValue(QStringLiteral("Copia")).toInt());
    accept();
}
