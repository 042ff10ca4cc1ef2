/*
 * Creates each kind of control through RecordBuilder::make, which names it, gives it the builder's
 * current parent and registers it; each helper then sets its text, alignment and absolute
 * geometry. Single-line controls share one row height. The input controls (edit, number, date,
 * memo, combo) pass through applyRequired, which stores their hint and a required tag, while
 * labels, checks, radios and buttons get neither. fitContents runs after a container's controls
 * are placed, to size it around them.
 */
#include "RecordBuilder.h"

#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
constexpr int kRowHeight = 24;

// Tag 1 marks the control as required and 0 as optional; edits, numbers, dates, memos and combos
// are required unless the caller passes false.
void applyRequired(QWidget *w, const QString &hint, bool required)
{
    Componentes::setHint(w, hint);
    Componentes::setTag(w, required ? 1 : 0);
}
} // namespace

QLabel *RecordBuilder::label(const QString &name, const QString &text, int x, int y, int width, int height)
{
    auto *l = make<QLabel>(name);
    l->setText(text);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(x, y, width, height);
    return l;
}

QLabel *RecordBuilder::text(const QString &name, const QString &caption, int x, int y, int width, int height)
{
    auto *l = make<QLabel>(name);
    l->setText(caption);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Wrapping needs a height that fits the lines: callers pass 36 or 44 for two-line texts, while
    // the default 22 shows one line.
    l->setWordWrap(true);
    l->setGeometry(x, y, width, height);
    return l;
}

QLabel *RecordBuilder::mark(const QString &name, int x, int y)
{
    auto *l = make<QLabel>(name);
    l->setText(QStringLiteral("!"));
    l->setStyleSheet(QStringLiteral("color: #d00000; font-weight: bold; font-size: 15px;"));
    l->setGeometry(x, y, 14, kRowHeight);
    return l;
}

QLineEdit *RecordBuilder::edit(const QString &name, int x, int y, int width, const QString &hint,
                               int maxLength, const QString &allowed, bool required)
{
    auto *e = make<QLineEdit>(name);
    e->setGeometry(x, y, width, kRowHeight);
    if (maxLength > 0) e->setMaxLength(maxLength);
    // The two protections never both apply. A field with an allowed set gets only the character
    // filter, and protegeColagem applies only when there is no set but a length limit. For example
    // ENIF (9, digits) gets the filter, EEmail (50, no set) gets protegeColagem, and a hidden
    // mirror (0, no set) gets neither.
    if (!allowed.isEmpty())
        aplicaFiltroCaracteres(e, allowed);
    else if (maxLength > 0)
        protegeColagem(e);
    applyRequired(e, hint, required);
    return e;
}

NumberBox *RecordBuilder::number(const QString &name, int x, int y, int width, const QString &hint,
                                 double maximum, int decimals, bool required)
{
    auto *n = make<NumberBox>(name);
    n->setGeometry(x, y, width, kRowHeight);
    n->setDecimals(decimals);
    // The lower bound is always 0, so these boxes take no negative value; maximum and decimals
    // come from the caller, e.g. 1000000000 with 2 decimals for amounts, 1000 with 0 for counts.
    n->setRange(0, maximum);
    applyRequired(n, hint, required);
    return n;
}

DateBox *RecordBuilder::date(const QString &name, int x, int y, int width, const QString &hint, bool required)
{
    auto *d = make<DateBox>(name);
    d->setGeometry(x, y, width, kRowHeight);
    applyRequired(d, hint, required);
    return d;
}

QPlainTextEdit *RecordBuilder::memo(const QString &name, int x, int y, int width, int height,
                                    const QString &hint, bool required)
{
    auto *m = make<QPlainTextEdit>(name);
    m->setGeometry(x, y, width, height);
    // Tab moves focus to the next control instead of typing a tab character into the text.
    m->setTabChangesFocus(true);
    applyRequired(m, hint, required);
    return m;
}

QComboBox *RecordBuilder::combo(const QString &name, int x, int y, int width, const QString &hint,
                                bool required)
{
    auto *c = make<QComboBox>(name);
    c->setGeometry(x, y, width, kRowHeight);
    applyRequired(c, hint, required);
    return c;
}

QCheckBox *RecordBuilder::check(const QString &name, const QString &caption, int x, int y, int width)
{
    auto *c = make<QCheckBox>(name);
    c->setText(caption);
    c->setGeometry(x, y, width, kRowHeight);
    return c;
}

QRadioButton *RecordBuilder::radio(const QString &name, const QString &caption, int x, int y, int width)
{
    auto *r = make<QRadioButton>(name);
    r->setText(caption);
    r->setGeometry(x, y, width, kRowHeight);
    return r;
}

QPushButton *RecordBuilder::button(const QString &name, const QString &caption, int x, int y, int width,
                                   int height)
{
    auto *b = make<QPushButton>(name);
    b->setText(caption);
    b->setGeometry(x, y, width, height);
    return b;
}

void RecordBuilder::fitContents(QWidget *content, int margin)
{
    // A null rect united with a child's geometry gives that geometry, so bounds grows from the
    // first child. Only direct widget children count, hidden ones included. Example: one child at
    // (20, 20) sized 640×24 has right 659 and bottom 43, so with margin 16 the minimum size
    // becomes 675×59.
    QRect bounds;
    for (QObject *child : content->children())
        if (auto *w = qobject_cast<QWidget *>(child)) bounds = bounds.united(w->geometry());
    content->setMinimumSize(bounds.right() + margin, bounds.bottom() + margin);
}
