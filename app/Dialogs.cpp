/*
 * Routes every message box, confirmation, file or folder chooser and modal exec through functions
 * that either show the real Qt dialog or, in scripted mode, answer from queues and record what
 * would have appeared. All of that state lives in one function-static Script. Answers, file names
 * and dialog actions are used first in, first out; shown messages and start folders pile up until
 * clearScript. Each file chooser opens in the folder last used for its kind, kept in QSettings
 * under "pastas/<kind>", in the application's settings or in an INI file set by
 * setFolderMemoryFile.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QQueue>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace Dialogs {
namespace {

// Queues feed the scripted answers in order; shown and folders record what the program asked for.
struct Script
{
    bool on = false;
    QQueue<Answer> answers;
    QQueue<QString> fileNames;
    QQueue<std::function<void(QDialog *)>> dialogActions;
    QList<Shown> shown;
    QStringList folders;
};

Script &script()
{
    // Built on first use and shared by every function here.
    static Script s;
    return s;
}

const QString kTitle = QStringLiteral("Vestral Orvela");

QString &memoryFile()
{
    static QString file;
    return file;
}

std::unique_ptr<QSettings> folderMemory()
{
    // A new QSettings on each call. The INI file, when one is set, takes precedence over the
    // application's settings.
    if (!memoryFile().isEmpty()) return std::make_unique<QSettings>(memoryFile(), QSettings::IniFormat);
    const QString org = QCoreApplication::organizationName(), app = QCoreApplication::applicationName();
    return std::make_unique<QSettings>(org.isEmpty() ? QStringLiteral("Vestral") : org,
                                       app.isEmpty() ? QStringLiteral("Orvela") : app);
}

QString folderKey(const QString &kind)
{
    // An empty kind shares the key "pastas/geral", while kind "x" uses "pastas/x".
    return QStringLiteral("pastas/") + (kind.isEmpty() ? QStringLiteral("geral") : kind);
}

void rememberFolder(const QString &kind, const QString &fileName)
{
    // A scripted run with no memory file of its own leaves the user's settings alone.
    if (fileName.isEmpty() || (script().on && memoryFile().isEmpty())) return;
    // Stores the chosen file's folder. For a folder choice this is the chosen folder's parent, for
    // example /home/u/docs gives /home/u.
    folderMemory()->setValue(folderKey(kind), QFileInfo(fileName).absolutePath());
}

// What a file dialog gives: a queued name when scripted, the user's choice otherwise; the
// folder of a chosen file is remembered for its kind.
QString chooseFile(const QString &kind, const std::function<QString(const QString &)> &dialog)
{
    // The start folder is computed even when scripted, so tests can check it through
    // fileDialogFolders.
    const QString folder = startFolder(kind);
    QString fileName;
    if (script().on) {
        script().folders << folder;
        // An empty queue acts as a cancelled dialog and returns an empty name.
        fileName = script().fileNames.isEmpty() ? QString() : script().fileNames.dequeue();
    } else {
        fileName = dialog(folder);
    }
    rememberFolder(kind, fileName);
    return fileName;
}

void message(QWidget *parent, Shown::Kind kind, QMessageBox::Icon icon, const QString &text)
{
    if (script().on) {
        // When scripted, the kind and text are recorded and no box is shown.
        script().shown.append({kind, text});
        return;
    }
    QMessageBox box(icon, kTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

Answer confirm(QWidget *parent, const QString &text, Answer defaultButton)
{
    if (script().on) {
        script().shown.append({Shown::Confirm, text});
        // With no queued answer the default button is taken, as though the user pressed Enter.
        return script().answers.isEmpty() ? defaultButton : script().answers.dequeue();
    }
    QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(defaultButton == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void information(QWidget *parent, const QString &text)
{
    message(parent, Shown::Information, QMessageBox::Information, text);
}

void warning(QWidget *parent, const QString &text)
{
    message(parent, Shown::Warning, QMessageBox::Warning, text);
}

void error(QWidget *parent, const QString &text)
{
    message(parent, Shown::Error, QMessageBox::Critical, text);
}

QString startFolder(const QString &kind)
{
    const QString remembered = folderMemory()->value(folderKey(kind)).toString();
    // A remembered folder counts only while it still exists as a directory.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
    // Not the working folder, which is wherever the program happened to be started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to Documents, then to the home folder.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void setFolderMemoryFile(const QString &iniFile)
{
    memoryFile() = iniFile;
}

QString folderMemoryFile()
{
    return memoryFile();
}

QString openFileName(QWidget *parent, const QString &caption, const QString &filter,
                     const QString &defaultSuffix, const QString &kind)
{
    return chooseFile(kind, [&](const QString &folder) {
        QFileDialog dialog(parent, caption, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // QFileDialog expects the suffix without its dot, so ".xml" becomes "xml".
        dialog.setDefaultSuffix(defaultSuffix.startsWith(u'.') ? defaultSuffix.mid(1) : defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().constFirst();
    });
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                     const QString &defaultSuffix, const QString &kind)
{
    return chooseFile(kind, [&](const QString &folder) {
        QFileDialog dialog(parent, caption, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(defaultSuffix.startsWith(u'.') ? defaultSuffix.mid(1) : defaultSuffix);
        // Keeps the overwrite question on, so saving over an existing file asks first.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().constFirst();
    });
}

QString folderName(QWidget *parent, const QString &caption, const QString &kind)
{
    return chooseFile(kind, [&](const QString &folder) {
        QFileDialog dialog(parent, caption, folder);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().constFirst();
    });
}

int exec(QDialog *dialog)
{
    if (!script().on) return dialog->exec();
    // When scripted, the result starts as Rejected and the dialog is shown without blocking, so a
    // queued action can fill it in or accept it. Without an action the result stays Rejected.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    if (!script().dialogActions.isEmpty()) script().dialogActions.dequeue()(dialog);
    const int result = dialog->result();
    dialog->hide();
    return result;
}

void setNextDialogAction(std::function<void(QDialog *)> action)
{
    script().dialogActions.enqueue(std::move(action));
}

void setScripted(bool on)
{
    script().on = on;
}

bool isScripted()
{
    return script().on;
}

void setNextAnswer(Answer answer)
{
    script().answers.enqueue(answer);
}

void setNextFileName(const QString &fileName)
{
    script().fileNames.enqueue(fileName);
}

QList<Shown> shown()
{
    return script().shown;
}

QStringList fileDialogFolders()
{
    return script().folders;
}

QStringList shownTexts()
{
    QStringList texts;
    for (const Shown &s : script().shown)
        texts << s.text;
    return texts;
}

void clearScript()
{
    // Empties every queue and record but leaves scripted mode as it is.
    script().answers.clear();
    script().fileNames.clear();
    script().dialogActions.clear();
    script().shown.clear();
    script().folders.clear();
}

} // namespace Dialogs
