// The widget kinds whose behaviour differs from Qt's own.
#pragma once

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// A number box holds a single-precision value within a range, with a number of decimals.
class NumberBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit NumberBox(QWidget *parent = nullptr);

    float number() const { return static_cast<float>(value()); }
    // Narrows to single precision, as the box stores it.
    void setNumber(double v);
    // Text set to "0": the value becomes 0.
    void clear() override;
};

// A date box that can hold no date: it then shows nothing.
class DateBox : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    bool isEmpty() const;
    // The date text in the user's short date format, empty for no date.
    QString dateText() const;
    // Parses in the user's short date format; an empty or unreadable text gives no date.
    void setDateText(const QString &text);
    void setDateValue(const QDate &date); // an invalid date gives no date
    QDate dateValue() const;              // invalid when empty
    void clearDate();

    static QDate emptyMarker();
    static QString shortDateFormat();

    // An empty box steps from today, not from its empty marker.
    void stepBy(int steps) override;

protected:
    // Tab leaves the box, as it leaves every other field: the day, month and year are reached
    // with the arrows (an empty box has no parts for Tab to go through).
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The character filter of an edit: only the allowed characters can be typed, and a pasted
// text keeps its allowed characters and drops the rest, as a character filter does ("123 456
// 789" pasted into a digits-only field gives "123456789"). Texts set by the program are not
// filtered.
void aplicaFiltroCaracteres(QLineEdit *edit, const QString &permitidos);
// The allowed characters of `text`, in order.
QString filtraCaracteres(const QString &text, const QString &permitidos);

// A tab page with its own visible flag, independent of which page is current.
class TabPage : public QWidget
{
    Q_OBJECT
public:
    TabPage(QTabWidget *tabs, const QString &name, const QString &caption);

    QTabWidget *tabControl() const { return m_tabs; }
    QString caption() const;
    void setCaption(const QString &caption);
    bool pageVisible() const { return m_visible; }
    void setPageVisible(bool visible);
    void activate(); // becomes the current page of its tab control

private:
    QPointer<QTabWidget> m_tabs;
    bool m_visible = true;
};

// A picture: it has no value of its own in the form.
class Imagem : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// A toolbar image that acts as a command when clicked, or with Enter or Space when it has
// the keyboard focus; a focused command shows a frame.
class ImageButton : public Imagem
{
    Q_OBJECT
public:
    explicit ImageButton(QWidget *parent = nullptr);

    // Acts as a click would, when enabled.
    void click();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The "Cancelar" and "OK" buttons of a dialog, right-aligned, with their given names; OK is the
// default button, Cancelar rejects the dialog.
QHBoxLayout *botoesCancelaOK(QDialog *dialogo, QPushButton *&cancela, const QString &nomeCancela,
                             QPushButton *&ok, const QString &nomeOK);
