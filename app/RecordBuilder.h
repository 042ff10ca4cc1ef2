// Creates the controls of the main window: each gets its name, is placed at its position
// inside its parent and is registered in creation order.
#pragma once

#include "Componentes.h"

#include <QString>
#include <QWidget>

class DateBox;
class NumberBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class RecordBuilder
{
public:
    RecordBuilder(ComponentRegistry &registry, QWidget *parent) : m_registry(registry), m_parent(parent) {}

    QWidget *parent() const { return m_parent; }
    void setParent(QWidget *parent) { m_parent = parent; }

    template <typename T> T *make(const QString &name, QWidget *parent = nullptr)
    {
        auto *w = new T(parent ? parent : m_parent);
        w->setObjectName(name);
        return m_registry.add(w);
    }

    // A caption right-aligned so that its text ends at x + width.
    QLabel *label(const QString &name, const QString &text, int x, int y, int width, int height = 22);
    // A caption left-aligned, wrapping within its width.
    QLabel *text(const QString &name, const QString &text, int x, int y, int width, int height = 22);
    QLabel *mark(const QString &name, int x, int y);

    QLineEdit *edit(const QString &name, int x, int y, int width, const QString &hint, int maxLength = 0,
                    const QString &allowed = QString(), bool required = true);
    NumberBox *number(const QString &name, int x, int y, int width, const QString &hint, double maximum,
                      int decimals, bool required = true);
    DateBox *date(const QString &name, int x, int y, int width, const QString &hint, bool required = true);
    QPlainTextEdit *memo(const QString &name, int x, int y, int width, int height, const QString &hint,
                         bool required = true);
    QComboBox *combo(const QString &name, int x, int y, int width, const QString &hint, bool required = true);
    QCheckBox *check(const QString &name, const QString &text, int x, int y, int width = 22);
    QRadioButton *radio(const QString &name, const QString &text, int x, int y, int width);
    QPushButton *button(const QString &name, const QString &text, int x, int y, int width, int height = 26);

    // Gives the parent the size that holds every shown child, so a scroll box scrolls to all of them.
    static void fitContents(QWidget *content, int margin = 16);

private:
    ComponentRegistry &m_registry;
    QWidget *m_parent;
};
