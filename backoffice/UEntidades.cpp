/*
 * Lists the registered entities in a read-only grid, lets the user narrow them by search text and
 * by access or submission state, and hands the chosen NIF back to the main window. MostraEntidades
 * reads the list one record at a time with LeEntidadeSeq, each call keyed by the last NIF read,
 * until an empty reply or a repeated key. The rows reach CLSEntidades in a single append at the
 * end, and a map from NIF to normalized search text is kept beside them. filtros installs a
 * predicate on the table that combines the radio choice with that search text. Printing and export
 * walk the table's records through recordCount, the same count the label shows.
 */
#include "UEntidades.h"

#include "Commands.h"
#include "Cores.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "ExportacaoJanela.h"
#include "IOrvelaData1.h"
#include "ImpressaoJanela.h"
#include "UVestralOrvela.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace {
// How often the count label follows the rows read while the list loads.
constexpr int kIntervaloContagemMs = 100;
} // namespace

TFEntidades::TFEntidades(TFVestralOrvela &principal) : QDialog(&principal), m_principal(principal)
{
    // All widgets and connections are built in FormCreate, called once from the constructor.
    FormCreate();
}

void TFEntidades::FormCreate()
{
    setObjectName(QStringLiteral("FEntidades"));
    setWindowTitle(QStringLiteral("Entidades"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    resize(1071, 480);
    // Centred only once, at creation, from its initial 1071x480 size: the top-left corner is the
    // screen centre minus (535,240).
    if (const QScreen *ecra = screen())
        move(ecra->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    CLSEntidades = new DataSet(QStringLiteral("CLSEntidades"), this);
    CLSEntidades->addField(
        {QStringLiteral("NIF"), FieldType::String, kTamanhoNIF, true, QStringLiteral("NIF"), 80});
    CLSEntidades->addField({QStringLiteral("NomeEntidade"), FieldType::String, kTamanhoNome, true,
                            QStringLiteral("Nome entidade"), 400});
    CLSEntidades->addField({QStringLiteral("Ultima_Utilizacao"), FieldType::String, kTamanhoData, true,
                            QStringLiteral("Último acesso"), 170});
    CLSEntidades->addField({QStringLiteral("Ultima_Submissao"), FieldType::String, kTamanhoData, true,
                            QStringLiteral("Última submissão"), 170});
    CLSEntidades->setIndexField(QStringLiteral("NIF"));

    EPesquisa = new QLineEdit(this);
    EPesquisa->setObjectName(QStringLiteral("EPesquisa"));
    EPesquisa->setPlaceholderText(QStringLiteral("Pesquisar por NIF ou nome"));
    EPesquisa->setClearButtonEnabled(true);

    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    m_grelha = bindGrid(Grid1, CLSEntidades);
    // The grid is read-only on both the binding and the view, so no cell can be edited.
    m_grelha->setReadOnly(true);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->horizontalHeader()->setSectionsMovable(true);
    Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Rows are sized from the grid's font, 6 pixels taller than a line of text.
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 6);
    Grid1->verticalHeader()->hide();
    // The grid follows the table's current row with that cell; the whole row shows the choice.
    connect(CLSEntidades, &DataSet::currentRowChanged, Grid1, [this](int row) {
        // A row outside the model's range, such as -1 for no current row, leaves the selection
        // untouched.
        if (row < 0 || row >= Grid1->model()->rowCount()) return;
        Grid1->selectionModel()->select(Grid1->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });

    GroupBox1 = new QGroupBox(QStringLiteral("Selecção"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto radio = [this](const char *nome, const QString &texto) {
        auto *r = new QRadioButton(texto, GroupBox1);
        r->setObjectName(QString::fromLatin1(nome));
        return r;
    };
    RBT = radio("RBT", QStringLiteral("Todos"));
    RBSA = radio("RBSA", QStringLiteral("Sem acesso"));
    RBSS = radio("RBSS", QStringLiteral("Sem submissão"));
    RBT->setChecked(true);
    auto *radios = new QHBoxLayout(GroupBox1);
    radios->addWidget(RBT);
    radios->addWidget(RBSA);
    radios->addWidget(RBSS);

    LTotalRegistos = new QLabel(this);
    LTotalRegistos->setObjectName(QStringLiteral("LTotalRegistos"));
    Button2 = new QPushButton(QStringLiteral("Imprime"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Seleciona"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setStyleSheet(QStringLiteral("color: %1;").arg(Cores::css(Cores::resultadoSemErros())));
    BExportar = new QPushButton(QStringLiteral("Exportar candidaturas…"), this);
    BExportar->setObjectName(QStringLiteral("BExportar"));
    BExportar->setAutoDefault(false);

    auto *fundo = new QHBoxLayout;
    fundo->addWidget(GroupBox1);
    fundo->addSpacing(16);
    fundo->addWidget(LTotalRegistos);
    fundo->addStretch(1);
    fundo->addWidget(BExportar);
    fundo->addWidget(Button2);
    fundo->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(EPesquisa);
    layout->addWidget(Grid1, 1);
    layout->addLayout(fundo);

    // Only the button that becomes checked filters: the one losing its mark says nothing new.
    const std::pair<QRadioButton *, void (TFEntidades::*)()> filtrosRadio[] = {
        {RBT, &TFEntidades::RBTChange}, {RBSA, &TFEntidades::RBSAChange}, {RBSS, &TFEntidades::RBSSChange}};
    for (const auto &[radio, handler] : filtrosRadio)
        connect(radio, &QRadioButton::toggled, this, [this, handler = handler](bool marcado) {
            if (marcado) (this->*handler)();
        });
    connect(EPesquisa, &QLineEdit::textChanged, this, [this](const QString &texto) {
        // The search text is normalized once per keystroke and stored, so the filter predicate
        // does not recompute it for every row.
        m_pesquisa = textoPesquisa(texto);
        filtros();
    });
    connect(Button1, &QPushButton::clicked, this, [this] { runCommand(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { runCommand(this, [this] { Button2Click(); }); });
    connect(BExportar, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BExportarClick(); }); });
}

TFEntidades::~TFEntidades() = default;

void TFEntidades::setVisible(bool visible)
{
    // Computed before the base call, because isVisible() is already true once QDialog::setVisible
    // returns.
    const bool mostra = visible && !isVisible();
    QDialog::setVisible(visible);
    if (mostra) FormShow();
}

void TFEntidades::hideEvent(QHideEvent *event)
{
    // FormHide runs before the base handler.
    FormHide();
    QDialog::hideEvent(event);
}

void TFEntidades::FormShow()
{
    // The taxpayer label is emptied on each showing, so closing without Seleciona leaves no NIF
    // chosen.
    m_principal.LContribuinte->clear();
    // Mostrou is cleared on every hide and after a failed load, so each new showing reads the list
    // from the service again.
    if (!Mostrou) MostraEntidades();
}

void TFEntidades::FormHide()
{
    Mostrou = false;
}

void TFEntidades::RBTChange()
{
    filtros();
}

void TFEntidades::RBSAChange()
{
    filtros();
}

void TFEntidades::RBSSChange()
{
    filtros();
}

FiltroEntidades TFEntidades::filtroEscolhido() const
{
    if (RBSA->isChecked()) return FiltroEntidades::SemAcesso;
    if (RBSS->isChecked()) return FiltroEntidades::SemSubmissao;
    return FiltroEntidades::Todos;
}

void TFEntidades::MostraEntidades()
{
    // The label's text is kept so a failed load can put it back.
    const QString totalAntes = LTotalRegistos->text();
    // The rows reach the table in one go at the end: a grid told of each row of a long list
    // spends more on it than the service does.
    QList<QVariantList> lidas;
    try {
        // The old filter is removed before the rows are cleared and reloaded.
        CLSEntidades->setFilter({});
        {
            // The search and the radio buttons go back to "everything" without filtering
            // the empty list twice.
            const QSignalBlocker pesquisa(EPesquisa), todos(RBT), semAcesso(RBSA), semSubmissao(RBSS);
            EPesquisa->clear();
            m_pesquisa.clear();
            RBT->setChecked(true);
        }
        CLSEntidades->clearRows();
        m_nomesPesquisa.clear();
        // The empty starting key is recorded as well, so a record that comes back with an empty
        // NIF ends the loop like any repeated key. For example, replies A, B and then A again stop
        // with two rows.
        QString chave;
        ChavesLidas chaves;
        chaves.avanca(chave);
        QElapsedTimer relogio;
        relogio.start();
        for (;;) {
            XMLDocument1.LoadFromXML(GetIOrvelaData()->LeEntidadeSeq(chave));
            // An empty reply is the normal end of the list.
            if (XMLDocument1.isEmpty()) break;
            const LinhaEntidade linha = linhaEntidade(XMLDocument1.value(QStringLiteral("nif")),
                                                      XMLDocument1.value(QStringLiteral("designacao")),
                                                      XMLDocument1.value(QStringLiteral("ultima_utilizacao")),
                                                      XMLDocument1.value(QStringLiteral("ultima_submissao")));
            // A key given before would start the same rows again.
            if (!chaves.avanca(linha.nif)) break;
            lidas.append({linha.nif, linha.nome, linha.ultimaUtilizacao, linha.ultimaSubmissao});
            m_nomesPesquisa.insert(linha.nif, textoPesquisa(linha.nome));
            chave = linha.nif;
            // The service wait repaints the window between calls; the count shows the way.
            if (relogio.elapsed() >= kIntervaloContagemMs) {
                LTotalRegistos->setText(textoTotalRegistos(lidas.size()));
                relogio.restart();
            }
        }
        // std::exchange moves the rows into the table and leaves lidas empty.
        CLSEntidades->appendRows(std::exchange(lidas, {}));
        LTotalRegistos->setText(textoTotalRegistos(CLSEntidades->recordCount()));
        Mostrou = true;
    } catch (const std::exception &) {
        // The list keeps what it read, without a word: the window must open even when the
        // service does not answer.
        try {
            // On failure the rows read so far are still appended; an exception from that append is
            // swallowed as well.
            CLSEntidades->appendRows(lidas);
        } catch (const std::exception &) {
        }
        // The label goes back to its text from before the load, even though some rows may have
        // been appended.
        LTotalRegistos->setText(totalAntes);
        Mostrou = false;
    }
}

void TFEntidades::filtros()
{
    const FiltroEntidades filtro = filtroEscolhido();
    if (filtro == FiltroEntidades::Todos && m_pesquisa.isEmpty()) {
        CLSEntidades->setFilter({});
    } else {
        CLSEntidades->setFilter([this, filtro](const DataSetRecord &r) {
            const QString nif = r.value(QStringLiteral("NIF")).toString();
            if (!passaFiltro(filtro, r.value(QStringLiteral("Ultima_Utilizacao")).toString(),
                             r.value(QStringLiteral("Ultima_Submissao")).toString()))
                return false;
            if (m_pesquisa.isEmpty()) return true;
            // The name is taken from the map filled during the load; a NIF that is not in the map
            // has its table name normalized on the spot.
            const auto nome = m_nomesPesquisa.constFind(nif);
            return correspondePesquisa(
                m_pesquisa, nif,
                nome != m_nomesPesquisa.constEnd()
                    ? *nome
                    : textoPesquisa(r.value(QStringLiteral("NomeEntidade")).toString()));
        });
    }
    // The label is refreshed after every filter change and shows the count of records after
    // filtering.
    LTotalRegistos->setText(textoTotalRegistos(CLSEntidades->recordCount()));
}

void TFEntidades::Button1Click()
{
    // An empty table hands back an empty NIF; the dialog is accepted either way.
    const QString nif =
        CLSEntidades->isEmpty() ? QString() : CLSEntidades->fieldValue(QStringLiteral("NIF")).toString();
    m_principal.LContribuinte->setText(nif);
    accept();
}

Impressao::Relatorio TFEntidades::relatorioPreparado() const
{
    Impressao::Pedido pedido;
    TableRows linhas;
    linhas.reserve(CLSEntidades->recordCount());
    const QList<FieldDef> &campos = CLSEntidades->fields();
    // Each report row holds every field of one record, keyed by field name; the table goes into
    // the request under the name CLSEntidades.
    for (int row = 0; row < CLSEntidades->recordCount(); ++row) {
        TableRow linha;
        for (int f = 0; f < campos.size(); ++f)
            linha.insert(campos.at(f).name, CLSEntidades->value(row, f));
        linhas << linha;
    }
    pedido.tabelas.insert(CLSEntidades->objectName(), linhas);
    // The report is stamped with today's date.
    return Impressao::prepara(Impressao::relatorioEntidades(), pedido, QDate::currentDate());
}

void TFEntidades::Button2Click()
{
    Impressao::previsualiza(this, relatorioPreparado());
}

void TFEntidades::BExportarClick()
{
    QList<Exportacao::Entrada> entradas;
    // Each entry carries the NIF, the name and the last submission of one record, in the table's
    // current order.
    for (int row = 0; row < CLSEntidades->recordCount(); ++row)
        entradas.append({CLSEntidades->value(row, QStringLiteral("NIF")).toString(),
                         CLSEntidades->value(row, QStringLiteral("NomeEntidade")).toString(),
                         CLSEntidades->value(row, QStringLiteral("Ultima_Submissao")).toString()});
    Exportacao::exportaCandidaturas(this, m_principal, entradas);
}
