// Filling the main window as a user would, and reading back everything it holds, for the
// tests and benchmarks of the form.
#pragma once

#include "Componentes.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "ProgramaTeste.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace FormularioTeste {

// The four ways a test fills the form. Empresa and Associacao both use type index 0 and differ
// only in which of RGEmp or RGAssoc is checked; SemEmpresa uses index 1 and Pontual index 2.
enum class Tipo
{
    Empresa,
    Associacao,
    SemEmpresa,
    Pontual
};

// A window that stays still: the clock would change the status line between two readings.
inline void paraRelogio(TFVestralOrvela &w)
{
    // estado also skips LVersao. Stopping Timer1 and clearing the label together keep two readings
    // of the same window equal whatever the time.
    w.Timer1->stop();
    w.LVersao->clear();
}

// Adds a path through the select button's command, as the user would.
inline void anexa(TFVestralOrvela &w, QListWidget *lista, const QString &path)
{
    Dialogs::setNextFileName(path);
    // The queued name is what the select command's file dialog returns. The second argument is 0
    // for ListBox6 and 1 for every other list, so the call goes through the same command as the
    // button.
    w.InsereFicheiroLista(lista, lista == w.ListBox6 ? 0 : 1);
}

// The same identification for all four fills. The tests treat NIF 123456789 as passing its check:
// the "valid values" rows of openedValuesShowTheirMarks expect no marks.
inline void preencheIdentificacao(TFVestralOrvela &w)
{
    w.EDesignacao->setText(QStringLiteral("Oficina de luz e som"));
    w.ENome->setText(QStringLiteral("Maria Conceição Araújo"));
    w.EMorada->setText(QStringLiteral("Rua da Ponte, 12/3.º Esq."));
    w.ECodigoPostal1->setText(QStringLiteral("4700"));
    w.ECodigoPostal2->setText(QStringLiteral("123"));
    w.EDescricaoCodigoPostal->setText(QStringLiteral("Vestral"));
    w.ECC->setText(QStringLiteral("12345678"));
    w.ENIF->setText(QStringLiteral("123456789"));
    w.ETelefone->setText(QStringLiteral("253000000/912345678"));
    w.EEmail->setText(QStringLiteral("maria@exemplo.pt"));
    w.ESitProf->setText(QStringLiteral("Técnica de som"));
}

// The user leaves each checked field after typing in it: its mark shows the check.
inline void saiDosCampos(TFVestralOrvela &w)
{
    w.ENIFValidate();
    // ENIPC is checked only while it is shown, so fills that leave it hidden do not touch its
    // mark.
    if (!w.ENIPC->isHidden()) w.ENIPCValidate();
    w.EEmailValidate();
    w.EDescricaoCodigoPostalValidate();
}

inline void preencheEmpresa(TFVestralOrvela &w, const QString &pasta)
{
    // The type is chosen before anything else, and RGEmp is checked before the company fields are
    // set.
    w.PBTipo->setCurrentIndex(0);
    preencheIdentificacao(w);
    w.RGEmp->setChecked(true);
    w.EDesignacaoSocial->setText(QStringLiteral("Luz & Som, Lda."));
    // roundTrip expects index 3 to reopen as "Sociedade em Comandita".
    w.EFormaJuridica->setCurrentIndex(3);
    w.ENIPC->setText(QStringLiteral("500000000"));
    // roundTrip checks that both CBCAEPrincipal and its mirror CBCAEPrincipalDesc come back at 42.
    w.CBCAEPrincipal->setCurrentIndex(42);
    // Each pass selects a secondary code and presses add, which gives two records in
    // DSEntidadesCAE. roundTrip expects exactly 2.
    for (int i : {7, 300}) {
        w.CBCAESecundario->setCurrentIndex(i);
        w.BtAEntidadesCAEClick();
    }
    w.Eprodutos->setText(QStringLiteral("Iluminação cénica"));
    w.ECapitalSocial->setNumber(5000.5);
    w.EDataConstituicao->setDateValue(QDate(2019, 3, 14));
    w.EDataInicioAtividade->setDateValue(QDate(2019, 4, 1));
    // Two shareholder rows with the first field left null. roundTrip expects recordCount 2 after
    // reopening.
    w.DSEntidadesEstruturaSociataria->appendRow(
        {QVariant(), QStringLiteral("Ana Sá"), 60.0, QStringLiteral("Gerente"), QStringLiteral("123456789")});
    w.DSEntidadesEstruturaSociataria->appendRow({QVariant(), QStringLiteral("Rui Lopes"), 40.0,
                                                 QStringLiteral("Sócio"), QStringLiteral("500000000")});
    w.CBAP.at(0)->setChecked(true);
    w.CBAP.at(7)->setChecked(true);
    w.CBAP13->setChecked(true);
    w.EAreaEnquadra->setText(QStringLiteral("Iluminação de exteriores"));
    // Line breaks, double quotes, a backslash and a slash in one memo, so the saved file must
    // escape them and give them back unchanged.
    w.MDP->setPlainText(QStringLiteral("Primeira linha\nSegunda linha com \"aspas\" e \\barra/"));
    w.MCC->setPlainText(QStringLiteral("Criativo"));
    w.MFC->setPlainText(QStringLiteral("Fatores\n\nRiscos"));
    w.NBFFCP->setNumber(1000);
    // 0.1 has no exact binary form. roundTrip compares the reopened value with 0.1f.
    w.NBFFEB->setNumber(0.1);
    w.NBFFII->setNumber(123456.78);
    w.CBLoc->setChecked(true);
    w.CBInt->setChecked(true);
    // Each cell gets a different value, r*1000 + c + 0.25, so a swapped cell shows. For example,
    // r=5 and c=2 give 5002.25, the value roundTrip checks.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            w.NBNQ[r][c]->setNumber(r * 1000 + c + 0.25);
    w.MMotiv1->setPlainText(QStringLiteral("Motivação"));
    w.NBPT1->setNumber(3);
    w.RBSEM1->setChecked(true);
    w.NBMu2->setNumber(2);
    // These files are never created. The sizeLimit "missing file" rows show that the select
    // command accepts a path that does not exist. The names carry an accent and a space.
    anexa(w, w.ListBox1, pasta + QStringLiteral("/cc.pdf"));
    anexa(w, w.ListBox2, pasta + QStringLiteral("/certidão.pdf"));
    anexa(w, w.ListBox4, pasta + QStringLiteral("/seg social.pdf"));
    anexa(w, w.ListBox5, pasta + QStringLiteral("/financas.pdf"));
    // Three CVs in ListBox6. roundTrip expects a count of 3 after reopening.
    for (const char *cv : {"cv-maria.pdf", "cv-ana.pdf", "cv-rui.pdf"})
        anexa(w, w.ListBox6, pasta + QLatin1Char('/') + QLatin1String(cv));
    // Called last, so each mark reflects the final text of its field.
    saiDosCampos(w);
}

inline void preencheAssociacao(TFVestralOrvela &w, const QString &pasta)
{
    w.PBTipo->setCurrentIndex(0);
    preencheIdentificacao(w);
    // Same type index as Empresa, but with RGAssoc checked, and the statutes go to ListBox3.
    w.RGAssoc->setChecked(true);
    w.EDesignacaoSocial->setText(QStringLiteral("Associação Cultural Vestral"));
    w.ENIPC->setText(QStringLiteral("500000000"));
    w.Eprodutos->setText(QStringLiteral("Promover as artes"));
    w.CBAP.at(11)->setChecked(true);
    w.MDP->setPlainText(QStringLiteral("Descrição"));
    w.MCC->setPlainText(QStringLiteral("Criativo"));
    w.MFC->setPlainText(QStringLiteral("Fatores"));
    w.NBFFCP->setNumber(10);
    w.NBFFEB->setNumber(20);
    w.NBFFII->setNumber(30);
    w.CBNac->setChecked(true);
    w.MMotiv1->setPlainText(QStringLiteral("Motivação"));
    w.NBPT1->setNumber(1);
    w.RBAno1->setChecked(true);
    w.NBMu1->setNumber(1);
    anexa(w, w.ListBox1, pasta + QStringLiteral("/cc.pdf"));
    anexa(w, w.ListBox3, pasta + QStringLiteral("/estatutos.pdf"));
    anexa(w, w.ListBox6, pasta + QStringLiteral("/cv.pdf"));
    saiDosCampos(w);
}

inline void preencheSemEmpresa(TFVestralOrvela &w, const QString &pasta)
{
    // Index 1. The text goes to the CBAPa and "1"-suffixed fields rather than the company ones.
    w.PBTipo->setCurrentIndex(1);
    preencheIdentificacao(w);
    w.CBAPa.at(0)->setChecked(true);
    w.CBAPa13->setChecked(true);
    w.EAreaEnquadra1->setText(QStringLiteral("Cinema de animação"));
    w.MDescProj1->setPlainText(QStringLiteral("Um estúdio"));
    w.MAspRelev1->setPlainText(QStringLiteral("Inovação"));
    w.MMotUtil1->setPlainText(QStringLiteral("Partilha"));
    w.RBSem2->setChecked(true);
    w.NBMu02->setNumber(2);
    w.CBEC->setChecked(true);
    w.NBP1->setNumber(4);
    for (const char *cv : {"cv-1.pdf", "cv-2.pdf", "cv-3.pdf"})
        anexa(w, w.ListBox6, pasta + QLatin1Char('/') + QLatin1String(cv));
    saiDosCampos(w);
}

inline void preenchePontual(TFVestralOrvela &w)
{
    // Index 2 with no attachments, so this fill needs no folder.
    w.PBTipo->setCurrentIndex(2);
    preencheIdentificacao(w);
    w.CBAPb.at(5)->setChecked(true);
    w.NBP2->setNumber(2);
    w.NBDU2->setNumber(10);
    saiDosCampos(w);
}

// The folder is ignored for Pontual. Every Tipo value has a case, so no value falls through
// unfilled.
inline void preenche(TFVestralOrvela &w, Tipo tipo, const QString &pasta)
{
    switch (tipo) {
    case Tipo::Empresa:
        preencheEmpresa(w, pasta);
        break;
    case Tipo::Associacao:
        preencheAssociacao(w, pasta);
        break;
    case Tipo::SemEmpresa:
        preencheSemEmpresa(w, pasta);
        break;
    case Tipo::Pontual:
        preenchePontual(w);
        break;
    }
}

// Everything the window holds, by component name: values by kind, list items, combo
// positions, table rows, and whether each control is hidden or disabled.
inline QMap<QString, QString> estado(const TFVestralOrvela &w)
{
    using Componentes::Kind;
    // QMap keeps its keys sorted, so diferencas walks two readings in the same order.
    QMap<QString, QString> m;
    for (QObject *c : w.componentes().items()) {
        const QString n = c->objectName();
        if (n == QLatin1String("LVersao")) continue;
        switch (Componentes::kind(c)) {
        case Kind::Edit:
            m[n] = static_cast<QLineEdit *>(c)->text();
            break;
        case Kind::Memo:
            m[n] = Componentes::memoText(c);
            break;
        case Kind::NumberBox:
            // Up to 9 significant digits, so 5002.25 reads as "5002.25" and two distinct stored
            // numbers read differently.
            m[n] = QString::number(static_cast<NumberBox *>(c)->number(), 'g', 9);
            break;
        case Kind::DateBox:
            // An ISO date, such as "2019-03-14" for 14 March 2019. An invalid date gives an empty
            // string.
            m[n] = static_cast<DateBox *>(c)->dateValue().toString(Qt::ISODate);
            break;
        case Kind::CheckBox:
        case Kind::RadioButton:
            m[n] = static_cast<QAbstractButton *>(c)->isChecked() ? QStringLiteral("sim")
                                                                  : QStringLiteral("não");
            break;
        case Kind::ComboBox:
        case Kind::TypeSelector:
            // An index rather than text, so an empty selector reads as "-1".
            m[n] = QString::number(static_cast<QComboBox *>(c)->currentIndex());
            break;
        case Kind::ListBox: {
            QStringList items;
            auto *list = static_cast<QListWidget *>(c);
            for (int i = 0; i < list->count(); ++i)
                items << list->item(i)->text();
            // ["/a.pdf", "/b.pdf"] reads as "/a.pdf|/b.pdf". An empty list reads as an empty
            // string.
            m[n] = items.join(QLatin1Char('|'));
            break;
        }
        case Kind::Label:
            m[n] = static_cast<QLabel *>(c)->text();
            break;
        case Kind::TabPage:
            // A page reads as, for example, "Documentos [visível]" while its page is visible, and
            // as the caption alone otherwise.
            m[n] = static_cast<TabPage *>(c)->caption() +
                   (static_cast<TabPage *>(c)->pageVisible() ? QStringLiteral(" [visível]") : QString());
            break;
        case Kind::DataSet: {
            auto *ds = static_cast<DataSet *>(c);
            QStringList rows;
            // Fields are joined with ';' and records with line breaks. A record's null first field
            // reads as an empty string.
            for (int r = 0; r < ds->recordCount(); ++r) {
                QStringList values;
                for (int f = 0; f < ds->fields().size(); ++f)
                    values << ds->value(r, f).toString();
                rows << values.join(QLatin1Char(';'));
            }
            m[n] = rows.join(QLatin1Char('\n'));
            break;
        }
        // Other kinds record no value, but a widget still gets its hidden and enabled entries
        // below.
        default:
            break;
        }
        // isHidden reflects only an explicit hide, unlike isVisible, so a window that was never
        // shown reads the same as a shown one.
        if (auto *widget = qobject_cast<QWidget *>(c)) {
            m[n + QStringLiteral("#oculto")] =
                widget->isHidden() ? QStringLiteral("sim") : QStringLiteral("não");
            m[n + QStringLiteral("#ativo")] =
                widget->isEnabled() ? QStringLiteral("sim") : QStringLiteral("não");
        }
    }
    return m;
}

// The differences between two readings, one line per component, for a readable failure.
inline QStringList diferencas(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
{
    // A key missing from b reads there as an empty string, so it is reported only when a's value
    // is not empty. The second loop lists keys found only in b. For example, a={X:"1"} and
    // b={X:"2",Y:"z"} give "X: \"1\" / \"2\"" and "Y: (nada) / \"z\"".
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != it.value())
            out << QStringLiteral("%1: \"%2\" / \"%3\"").arg(it.key(), it.value(), b.value(it.key()));
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key())) out << QStringLiteral("%1: (nada) / \"%2\"").arg(it.key(), it.value());
    return out;
}

} // namespace FormularioTeste
