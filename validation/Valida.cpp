// Whole-form validation: every required control that is shown is checked, the problems are
// listed in the error panel, and a click on one takes the user to its control.

#include "Cores.h"
#include "DataSet.h"
#include "EstadoValidacao.h"
#include "FieldValidators.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>

using Componentes::Kind;

namespace {

// Heights of the error panel for the result line alone and with the list of errors.
constexpr int kAlturaPainelSemErros = 130;
constexpr int kAlturaPainelComErros = 200;

// Only these eight kinds are examined by the loop in Valida; every other kind is skipped even when
// its tag is 1.
bool examinado(Kind k)
{
    switch (k) {
    case Kind::Edit:
    case Kind::DateBox:
    case Kind::NumberBox:
    case Kind::CheckBox:
    case Kind::Memo:
    case Kind::ComboBox:
    case Kind::TypeSelector:
    case Kind::ListBox:
        return true;
    default:
        return false;
    }
}

// Builds the "[hint] não pode estar vazio!" message shared by the edit, date, memo, combo-box and
// type-selector checks.
QString vazio(const QObject *c)
{
    return QLatin1Char('[') + Componentes::hint(c) + QStringLiteral("] não pode estar vazio!");
}

// Only the WindowText role is changed, which is the role a QLabel draws its text with; the rest of
// the label's palette is kept because the palette is copied first.
void pintaResultado(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Returns true at the first checked box; an empty list gives false, so the project-area error is
// then reported.
bool algumMarcado(const QList<QCheckBox *> &boxes)
{
    for (const QCheckBox *box : boxes)
        if (box->isChecked()) return true;
    return false;
}

} // namespace

// The three lists are parallel: row r of ListBox15, ListBox16 and ListBox17 holds the message,
// kind name and component position of one problem. The state stays ComErros for the whole run and
// becomes SemErros only when no row was added.
void TFVestralOrvela::Valida()
{
    ListBox15->clear();
    ListBox16->clear();
    ListBox17->clear();
    setAlturaPainelErros(kAlturaPainelFechado);
    vPermiteSubmissao = EstadoValidacao::ComErros;

    // Each call adds one row to all three lists, which keeps them in step for ListBox15Click.
    auto entrada = [this](const QString &message, const QString &kindName, int position) {
        ListBox15->addItem(message);
        ListBox16->addItem(kindName);
        ListBox17->addItem(QString::number(position));
    };

    const QList<QObject *> &items = m_componentes.items();
    // p is the control's index in m_componentes; it is stored as the position so that a click can
    // find the control again with m_componentes.at.
    for (int p = 0; p < items.size(); ++p) {
        QObject *c = items.at(p);
        const Kind k = Componentes::kind(c);
        // Only controls whose tag is 1 are required.
        if (!examinado(k) || Componentes::tag(c) != 1) continue;
        // The control's own flag and its page's own flag, not whether they are on screen: an
        // inner page counts on its own flag whatever its outer tab.
        if (k != Kind::CheckBox && !Componentes::ownVisible(c)) continue;
        // Check boxes skip the own-flag test above, so a required hidden check box is still
        // reported unless its page is hidden; controls outside any tab page have no page and pass
        // this test.
        if (const TabPage *page = Componentes::pageOf(c); page && !page->pageVisible()) continue;

        const QString kindName = Componentes::kindName(k);
        QString message;
        switch (k) {
        case Kind::Edit: {
            const QString text = static_cast<QLineEdit *>(c)->text();
            // The checks run in order and the first failure sets the only message, so one field
            // gives at most one row; for example, an empty ENIF is reported as empty and never
            // compared with LContribuinte.
            if (text.isEmpty())
                message = vazio(c);
            else if ((c == ENIPC || c == ENIF) && !ValidaNIF(text))
                // The red mark of the field says the same: a real NIF has a valid check digit.
                message = QStringLiteral("O NIF introduzido não é válido!");
            else if (c == ENIF && cSessaoIniciada && text != LContribuinte->text())
                message = QStringLiteral("O NIF inserido não é igual ao da identidade que iniciou sessão.");
            else if ((c == ECodigoPostal1 && text.size() < 4) || (c == ECodigoPostal2 && text.size() < 3))
                message = QStringLiteral("O Código postal introduzido não é válido!");
            else if (c == EEmail && !ValidaEmail(text))
                message = QStringLiteral("O e-mail introduzido não é válido!");
            break;
        }
        case Kind::DateBox:
            if (static_cast<DateBox *>(c)->isEmpty()) message = vazio(c);
            break;
        case Kind::NumberBox:
            // Only an exact zero fails; any other value, negative ones included, passes.
            if (static_cast<NumberBox *>(c)->number() == 0.0f)
                message = QLatin1Char('[') + Componentes::hint(c) + QStringLiteral("] não pode ser zero!");
            break;
        case Kind::CheckBox:
            if (!static_cast<QCheckBox *>(c)->isChecked())
                message = QLatin1Char('[') + Componentes::hint(c) + QStringLiteral("] tem que validar!");
            break;
        case Kind::Memo:
            if (static_cast<QPlainTextEdit *>(c)->toPlainText().isEmpty()) message = vazio(c);
            break;
        case Kind::ComboBox:
        case Kind::TypeSelector:
            // An index of -1 means nothing is selected.
            if (static_cast<QComboBox *>(c)->currentIndex() < 0) message = vazio(c);
            break;
        case Kind::ListBox: {
            const auto *list = static_cast<QListWidget *>(c);
            // A ListBox adds its own rows and leaves message empty: one row when it has no files,
            // and one more for each listed path that is not an existing file, all with the same
            // position p.
            if (list->count() == 0) {
                entrada(QStringLiteral("Deve seleccionar um ficheiro para submissão no campo [") +
                            Componentes::hint(c) + QLatin1Char(']'),
                        kindName, p);
            }
            for (int row = 0; row < list->count(); ++row) {
                const QString path = list->item(row)->text();
                if (!QFileInfo(path).isFile())
                    entrada(QStringLiteral("O ficheiro  [") + path + QStringLiteral("] não existe!"),
                            kindName, p);
            }
            break;
        }
        default:
            break;
        }
        if (!message.isEmpty()) entrada(message, kindName, p);
    }

    // The company-structure grid is required only when TabItem100 is shown and RGEmp is checked;
    // its own index is stored so a click leads to the grid.
    if (TabItem100->pageVisible() && RGEmp->isChecked() && DSEntidadesEstruturaSociataria->isEmpty())
        entrada(QStringLiteral("Estrutura societária tem que ter no mínimo um elemento!"),
                QStringLiteral("TGrid"), m_componentes.indexOf(GEntidadesEstruturaSociataria));

    const QString area = QStringLiteral("Área do projeto!");
    const QString checkBox = QStringLiteral("TCheckBox");
    // Each of the three pages has its own group of project-area boxes, and at least one box of a
    // shown page must be checked; the first box's index is stored as the position.
    if (TabItem300->pageVisible() && !algumMarcado(CBAP))
        entrada(area, checkBox, m_componentes.indexOf(CBAP.first()));
    if (TabItem8->pageVisible() && !algumMarcado(CBAPa))
        entrada(area, checkBox, m_componentes.indexOf(CBAPa.first()));
    if (TIN->pageVisible() && !algumMarcado(CBAPb))
        entrada(area, checkBox, m_componentes.indexOf(CBAPb.first()));

    // n counts rows, not controls, since one ListBox can add several.
    const int n = ListBox15->count();
    if (n == 0) {
        setAlturaPainelErros(kAlturaPainelSemErros);
        LResultaValida->setText(QStringLiteral("Validação efetuada sem erros!"));
        pintaResultado(LResultaValida, Cores::resultadoSemErros());
        vPermiteSubmissao = EstadoValidacao::SemErros;
        return;
    }
    setAlturaPainelErros(kAlturaPainelComErros);
    // For example, n = 3 gives "Existem 3 erros (clique em cada linha para corrigir erro):".
    LResultaValida->setText(
        n == 1 ? QStringLiteral("Existe 1 erro (clique na linha para corrigir erro):")
               : QStringLiteral("Existem %1 erros (clique em cada linha para corrigir erro):").arg(n));
    pintaResultado(LResultaValida, Cores::resultadoComErros());
    vPermiteSubmissao = EstadoValidacao::ComErros;
}

// The row clicked in the message list selects the same row in the kind and position lists, and the
// position leads back to the control in m_componentes.
void TFVestralOrvela::ListBox15Click()
{
    const int row = ListBox15->currentRow();
    // Returns when the row has no partner in either parallel list.
    if (ListBox15->count() == 0 || row < 0 || row >= ListBox16->count() || row >= ListBox17->count()) return;
    ListBox16->setCurrentRow(row);
    ListBox17->setCurrentRow(row);

    bool ok = false;
    const int position = ListBox17->item(row)->text().toInt(&ok);
    // A position that is not a number, or a component that is not a widget, gives no control and
    // the click does nothing more.
    auto *control = ok ? qobject_cast<QWidget *>(m_componentes.at(position)) : nullptr;
    if (!control) return;

    // The outer page first, when the control's tab control lies on a page of another one.
    if (TabPage *page = Componentes::pageOf(control)) {
        if (TabPage *outer = Componentes::pageOf(page->tabControl())) outer->activate();
        page->activate();
    }

    // These names must match the kind names stored by Valida, including the literal "TCheckBox"
    // and "TGrid"; pages are already activated even when the kind is not listed and focus is then
    // withheld.
    static const QStringList kinds = {
        QStringLiteral("TEdit"),     QStringLiteral("TDateEdit"), QStringLiteral("TNumberBox"),
        QStringLiteral("TCheckBox"), QStringLiteral("TMemo"),     QStringLiteral("TComboBox"),
        QStringLiteral("TListBox"),  QStringLiteral("TGrid"),     QStringLiteral("TRadioButton")};
    if (!kinds.contains(ListBox16->item(row)->text())) return;
    control->setFocus(Qt::OtherFocusReason);
    // The field is brought into view, not only given the focus.
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget())
        if (auto *caixa = qobject_cast<QScrollArea *>(p)) {
            // Only the nearest enclosing scroll area is scrolled; outer ones are left as they are.
            caixa->ensureWidgetVisible(control);
            break;
        }
}
