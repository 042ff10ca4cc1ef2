// Every message box, confirmation and file dialog of the program goes through here, so
// that tests can queue answers and file names instead of clicking real modal dialogs.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace Dialogs {

enum class Answer
{
    Yes,
    No,
    Cancel,
    Ok
};

// Yes/No warning. The default button is the one Enter presses.
Answer confirm(QWidget *parent, const QString &text, Answer defaultButton = Answer::No);
void information(QWidget *parent, const QString &text);
void warning(QWidget *parent, const QString &text);
void error(QWidget *parent, const QString &text);

// Empty string when the user cancels. `filter` is in Qt's form ("Data (*.dat)"). A file
// dialog opens in the folder last used for the same `kind` of file (remembered between
// runs), or, the first time or when that folder is gone, in the user's documents folder.
QString openFileName(QWidget *parent, const QString &caption, const QString &filter,
                     const QString &defaultSuffix = QString(), const QString &kind = QString());
QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                     const QString &defaultSuffix, const QString &kind = QString());
// A folder, existing or made in the dialog; scripted like the file dialogs.
QString folderName(QWidget *parent, const QString &caption, const QString &kind = QString());

// The kinds of file whose folders are remembered.
inline const QString kFicheirosFormulario = QStringLiteral("formulario"); // form-state files
inline const QString kFicheirosDocumentos = QStringLiteral("documentos"); // attached documents
inline const QString kFicheirosPdf = QStringLiteral("pdf");               // exported printouts
inline const QString kPastasExportacao = QStringLiteral("exportacao");    // the committee's exports

// The folder a file dialog for that kind opens in.
QString startFolder(const QString &kind);
// Where the folders are remembered: an INI file, or, when empty (the default), the program's
// own settings. Tests point it at a file of their own.
void setFolderMemoryFile(const QString &iniFile);
QString folderMemoryFile();

// Shows one of the program's own windows modally; the dialog's result code.
int exec(QDialog *dialog);

// --- scripting, for tests ---------------------------------------------------------------
// Once scripted, no dialog is shown: confirmations take the queued answers (the default
// button when the queue is empty), file dialogs the queued names (cancel when empty), and
// every message is recorded instead of shown.
void setScripted(bool on);
bool isScripted();
void setNextAnswer(Answer answer);
void setNextFileName(const QString &fileName);
// What the user does in the next window shown with exec(): the window is shown (not
// modally), the action runs and may accept, reject or close it, and the window is hidden
// again. With no action queued the window is closed as by its close button.
void setNextDialogAction(std::function<void(QDialog *)> action);
struct Shown
{
    enum Kind
    {
        Confirm,
        Information,
        Warning,
        Error
    } kind;
    QString text;
};
QList<Shown> shown();
QStringList shownTexts();
// The folders the scripted file dialogs would have opened in, in order.
QStringList fileDialogFolders();
void clearScript();

} // namespace Dialogs
