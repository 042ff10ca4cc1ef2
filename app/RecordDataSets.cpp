// The record's data sets: the activity codes, the secondary codes and the shareholders of
// the entity, and a one-row empty table.
#include "DataSet.h"
#include "DataSetModel.h"
#include "UVestralOrvela.h"

#include <QComboBox>
#include <QFile>
#include <QStringListModel>

// Builds the record's data sets and binds them to the combos and grids that criaSeparadores
// creates, so it has to run after that method: each of those widgets is used without a null check.
// DSCAE is filled first because the Descricao lookup of DSEntidadesCAE reads it.
void TFVestralOrvela::criaDados()
{
    DSCAE = m_componentes.add(new DataSet(QStringLiteral("DSCAE"), this));
    DSCAE->addField({.name = QStringLiteral("Codigo"), .type = FieldType::String, .size = 5});
    DSCAE->addField({.name = QStringLiteral("Nome"), .type = FieldType::String, .size = 100});

    QStringList codigos, nomes;
    QFile tsv(QStringLiteral(":/orvela/cae-rev3.tsv"));
    // When the resource cannot be opened, DSCAE stays empty and all four CAE combos get empty
    // models; no error is raised.
    if (tsv.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = tsv.readAll().split('\n');
        codigos.reserve(lines.size());
        nomes.reserve(lines.size());
        for (const QByteArray &line : lines) {
            // The line splits at its first tab, and a line with none is skipped, which also drops
            // the empty piece after a final newline. Example: code 12345, a tab, then "Nome "
            // gives code "12345" and name "Nome"; only the name is trimmed.
            const int tab = line.indexOf('\t');
            if (tab < 0) continue;
            codigos << QString::fromUtf8(line.left(tab));
            nomes << QString::fromUtf8(line.mid(tab + 1)).trimmed();
            DSCAE->appendRow({codigos.last(), nomes.last()});
        }
    }
    // One model per list, shared by the principal and secondary combos.
    m_codigosCAE = new QStringListModel(codigos, this);
    // Both lists grow together, so row i of the code model and row i of the name model describe
    // the same activity.
    m_nomesCAE = new QStringListModel(nomes, this);
    for (QComboBox *c : {CBCAEPrincipal, CBCAESecundario})
        c->setModel(m_codigosCAE);
    for (QComboBox *c : {CBCAEPrincipalDesc, CBCAESecundarioDesc})
        c->setModel(m_nomesCAE);

    DSEntidadesCAE = m_componentes.add(new DataSet(QStringLiteral("DSEntidadesCAE"), this));
    DSEntidadesCAE->addField({.name = QStringLiteral("Id"), .type = FieldType::SmallInt, .visible = false});
    DSEntidadesCAE->addField({.name = QStringLiteral("CAE"),
                              .type = FieldType::String,
                              .size = 5,
                              .displayLabel = QStringLiteral("CAE")});
    // Descricao holds no value of its own: its text is found by matching the row's CAE against
    // DSCAE's Codigo and taking Nome.
    DSEntidadesCAE->addField({.name = QStringLiteral("Descricao"),
                              .type = FieldType::Lookup,
                              .size = 100,
                              .displayLabel = QStringLiteral("Descrição"),
                              .displayWidth = 468,
                              .keyField = QStringLiteral("CAE"),
                              .lookupDataSet = DSCAE,
                              .lookupKeyField = QStringLiteral("Codigo"),
                              .lookupResultField = QStringLiteral("Nome")});

    DSEntidadesEstruturaSociataria =
        m_componentes.add(new DataSet(QStringLiteral("DSEntidadesEstruturaSociataria"), this));
    DSEntidadesEstruturaSociataria->addField(
        {.name = QStringLiteral("Numero"), .type = FieldType::Integer, .visible = false});
    DSEntidadesEstruturaSociataria->addField({.name = QStringLiteral("Nome"),
                                              .type = FieldType::String,
                                              .size = 100,
                                              .displayLabel = QStringLiteral("Nome"),
                                              .displayWidth = 400});
    // Share percentage, held between 0 and 100.
    DSEntidadesEstruturaSociataria->addField({.name = QStringLiteral("Participacao"),
                                              .type = FieldType::Currency,
                                              .displayLabel = QStringLiteral("Participação (%)"),
                                              .displayWidth = 100,
                                              .minValue = 0.0,
                                              .maxValue = 100.0});
    DSEntidadesEstruturaSociataria->addField({.name = QStringLiteral("FuncaoNaEmpresa"),
                                              .type = FieldType::String,
                                              .size = 50,
                                              .displayLabel = QStringLiteral("Função na empresa"),
                                              .displayWidth = 200});
    DSEntidadesEstruturaSociataria->addField({.name = QStringLiteral("NIFP"),
                                              .type = FieldType::String,
                                              .size = 9,
                                              .displayLabel = QStringLiteral("NIF"),
                                              .displayWidth = 100});

    // One field one character wide and exactly one row, whose value is an empty string.
    CDSVazio = m_componentes.add(new DataSet(QStringLiteral("CDSVazio"), this));
    CDSVazio->addField({.name = QStringLiteral("Branco"), .type = FieldType::String, .size = 1});
    CDSVazio->appendRow({QString()});

    // The grids get their models only here, after both data sets have all their fields; the models
    // take this window as the parent of their dialogs.
    m_grelhaCAE = bindGrid(GEntidadesCAE, DSEntidadesCAE);
    m_grelhaSocios = bindGrid(GEntidadesEstruturaSociataria, DSEntidadesEstruturaSociataria);
    m_grelhaCAE->model()->setDialogParent(this);
    m_grelhaSocios->model()->setDialogParent(this);
}
