#include "Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>

namespace Dialogs {
namespace {

struct Script
{
    bool on = false;
    QQueue<Answer> answers;
    QQueue<QString> fileNames;
    QQueue<std::function<void(QDialog *)>> dialogActions;
    QList<Shown> shown;
};

Script &script()
{
    static Script s;
    return s;
}

const QString kTitle = QStringLiteral("Vestral Orvela");

void message(QWidget *parent, Shown::Kind kind, QMessageBox::Icon icon, const QString &text)
{
    if (script().on) {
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

QString openFileName(QWidget *parent, const QString &caption, const QString &filter,
                     const QString &defaultSuffix)
{
    if (script().on) return script().fileNames.isEmpty() ? QString() : script().fileNames.dequeue();
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix.startsWith(u'.') ? defaultSuffix.mid(1) : defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                     const QString &defaultSuffix)
{
    if (script().on) return script().fileNames.isEmpty() ? QString() : script().fileNames.dequeue();
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix.startsWith(u'.') ? defaultSuffix.mid(1) : defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

int exec(QDialog *dialog)
{
    if (!script().on) return dialog->exec();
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

QStringList shownTexts()
{
    QStringList texts;
    for (const Shown &s : script().shown)
        texts << s.text;
    return texts;
}

void clearScript()
{
    script().answers.clear();
    script().fileNames.clear();
    script().dialogActions.clear();
    script().shown.clear();
}

} // namespace Dialogs
