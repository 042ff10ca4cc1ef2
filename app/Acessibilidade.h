// Use without a mouse and with a screen reader, as a toolkit for any window: fields named by
// their captions, required fields and the red marks told, commands given with Enter or Space,
// Tab in reading order, dialogs that answer Enter and Escape. The main window's own tables
// are in MainWindowAccessibility.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QDialog;
class QTabWidget;
class QWidget;

namespace Acessibilidade {

// What a screen reader adds to a field's name.
extern const QString kObrigatorio; // "Preenchimento obrigatório"
extern const QString kInvalido;    // "Valor inválido"

// Dynamic properties: the caption a field takes its name from, a name fixed by the program,
// a description that stays.
extern const char *const kLegenda;
extern const char *const kNomeFixo;
extern const char *const kDescricaoFixa;

// Toolbar images become buttons to a screen reader, with their shortcut as accelerator. Once
// per program; later calls do nothing.
void instalaFabrica();

// A dialog: fields named by their captions, Escape gives its cancel button, Enter on a button
// presses it, Tab in reading order. Runs again each time the dialog is shown.
void preparaDialogo(QDialog *dialogo);

// Prepares each dialog now and again each time it is shown; the watcher is a child of `owner`.
void prepareDialogsOnShow(QObject *owner, const QList<QDialog *> &dialogs);

// The widgets under `raiz` that Tab reaches, in reading order: top to bottom, and left to
// right within a row.
QList<QWidget *> ordemLeitura(QWidget *raiz);

// The name a caption gives a field: without the mandatory mark " *" and a final colon.
QString nomeDaLegenda(const QString &legenda);

// The caption of a field among its siblings: the nearest caption to its left on its row, or
// else the one just above it; nullptr when there is none.
QWidget *legendaDe(const QWidget *campo);

// --- the pieces a window's own tables are built from

// The text of a caption or a button; empty for anything else.
QString textoDe(const QWidget *w);

// Whether the widget holds a value of the record (an edit, a box, a list, a grid...).
bool ehCampo(const QWidget *w);

// A field takes its caption: the caption becomes its buddy (so that the reader relates them)
// unless it already names another field.
void ligaLegenda(QWidget *campo, QWidget *legenda);

// The name and description of a field, from its caption, its required tag and its mark.
void atualizaCampo(QWidget *campo);

// Enter on the focused button presses it (Qt's buttons outside dialogs answer Space only).
void enterPresses(QAbstractButton *button);

// The first field of a page that takes the focus.
QWidget *primeiroCampo(QWidget *pagina);

// The tab chain of a tab control: each page in reading order, inner tab controls in their
// page's place, and the tab bar last.
QList<QWidget *> cadeiaSeparadores(QTabWidget *tabs);

// Sets the focus chain in the order given.
void aplicaCadeia(const QList<QWidget *> &cadeia);

// Keeps names and descriptions current: a caption may change with the layout, the required
// tag with the entity kind, a mark comes and goes as a field is left.
class Vigia : public QObject
{
public:
    using QObject::QObject;

    void vigiaCampo(QWidget *campo);
    // The mark judges `campos`: they are told invalid while it shows.
    void vigiaMarca(QWidget *marca, const QList<QWidget *> &campos);
    // The focus order follows the places: a layout that moves `w` reorders the chain.
    void vigiaOrdem(QWidget *w, std::function<void()> reordena);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QHash<QObject *, QList<QWidget *>> m_marcas;
    std::function<void()> m_reordena;
    bool m_pendente = false;
};

} // namespace Acessibilidade
