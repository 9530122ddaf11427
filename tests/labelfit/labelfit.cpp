#include "tests/labelfit/labelfit.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace labelfit {

namespace {

bool Shows(const QWidget *w, const QWidget *root)
{
    return w->isVisibleTo(root) && w->width() > 0 && w->height() > 0;
}

bool IsTextLabel(const QLabel *l)
{
    return !l->text().isEmpty() && l->pixmap().isNull() && l->textFormat() != Qt::RichText
        && !Qt::mightBeRichText(l->text());
}

// Where the label's text is drawn, in its parent's coordinates.
QRect TextRect(const QLabel *l)
{
    const QFontMetrics fm(l->font());
    const QRect box = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    QRect r;
    if (l->wordWrap())
        r = fm.boundingRect(box, int(l->alignment()) | Qt::TextWordWrap, l->text());
    else
        r = QStyle::alignedRect(l->layoutDirection(), l->alignment(), fm.size(0, l->text()), box);
    return r.translated(l->pos());
}

// The width the text needs, an italic letter's overhang included.
int TextWidth(const QFont &font, const QString &text)
{
    const QFontMetrics fm(font);
    if (!font.italic())
        return fm.size(0, text).width();
    const QRect ink = fm.boundingRect(text);
    return std::max(fm.size(0, text).width(), ink.right() + 1 - std::min(0, ink.left()));
}

// The ink of a single-line label's text, in its parent's coordinates: two
// texts overlap only where their letters would.
QRect InkRect(const QLabel *l)
{
    if (l->wordWrap())
        return TextRect(l);
    const QFontMetrics fm(l->font());
    const QRect line = TextRect(l);
    const QRect ink = fm.tightBoundingRect(l->text());
    const int baseline = line.top() + fm.ascent();
    return QRect(line.left() + ink.left(), baseline + ink.top(), ink.width(), ink.height());
}

// Two texts on one line read as one when less than a blank lies between
// their letters ("770.000-105.8dBm"); a blank's ink gap is its advance less
// a pixel of the letters' own bearing.
bool RunTogether(const QLabel *a, const QLabel *b)
{
    const QRect ia = InkRect(a), ib = InkRect(b);
    if (ia.bottom() < ib.top() || ib.bottom() < ia.top())
        return false; // not on one line
    const int gap = ia.right() < ib.left() ? ib.left() - ia.right() - 1 : ia.left() - ib.right() - 1;
    const int blank = std::min(QFontMetrics(a->font()).horizontalAdvance(QLatin1Char(' ')),
                               QFontMetrics(b->font()).horizontalAdvance(QLatin1Char(' ')));
    return gap < blank - 1;
}

// A label that shows a box of its own: a picture, or a label-button with a
// background.
bool ShowsABox(const QLabel *l)
{
    return !l->pixmap().isNull() || l->autoFillBackground() || l->frameShape() != QFrame::NoFrame;
}

bool IsControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSlider *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QProgressBar *>(w);
}

QString Describe(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return QStringLiteral("label \"%1\"").arg(l->text());
    if (const auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty())
        return QStringLiteral("button \"%1\"").arg(b->text());
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return QStringLiteral("%1 at %2,%3").arg(name).arg(w->x()).arg(w->y());
}

} // namespace

QString Widest(const QFont &font, const QStringList &candidates)
{
    QString widest;
    int most = -1;
    for (const QString &c : candidates) {
        const int w = TextWidth(font, c);
        if (w > most) {
            most = w;
            widest = c;
        }
    }
    return widest;
}

QString WidestName(const QFont &font, const QString &allowed, int length)
{
    QStringList letters;
    for (const QChar c : allowed)
        letters << QString(c);
    return Widest(font, letters).repeated(length);
}

// The room a line box gives its text: inside the frame the style draws, its
// text margins and the box's own inner margin of 2 px each side.
int LineBoxRoom(const QLineEdit *e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->contentsRect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 2 * 2;
}

std::vector<QString> Check(QWidget *root, bool textsApart)
{
    std::vector<QString> faults;
    // A line box scrolls a text wider than its room: a part is cut.
    for (const QLineEdit *e : root->findChildren<QLineEdit *>()) {
        if (!Shows(e, root) || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
            continue;
        const int width = QFontMetrics(e->font()).horizontalAdvance(e->text());
        const int room = LineBoxRoom(e);
        if (width > room)
            faults.push_back(QStringLiteral("line box \"%1\" is %2 px wide in a box of %3 px")
                                 .arg(e->text()).arg(width).arg(room));
    }
    const auto labels = root->findChildren<QLabel *>();
    for (const QLabel *l : labels) {
        if (!Shows(l, root) || !IsTextLabel(l))
            continue;
        const QFontMetrics fm(l->font());
        const QRect box = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QRect text = TextRect(l);
        const int width = TextWidth(l->font(), l->text());
        if (!l->wordWrap() && width > box.width())
            faults.push_back(QStringLiteral("%1 is %2 px wide in a box of %3 px")
                                 .arg(Describe(l)).arg(width).arg(box.width()));
        if (l->wordWrap() && text.height() > box.height())
            faults.push_back(QStringLiteral("%1 needs %2 px of height in a box of %3 px")
                                 .arg(Describe(l)).arg(text.height()).arg(box.height()));
        const QWidget *parent = l->parentWidget();
        if (!parent)
            continue;
        if (!parent->rect().contains(text.intersected(l->geometry())))
            faults.push_back(QStringLiteral("%1 is cut by the edge of %2").arg(Describe(l), Describe(parent)));
        for (const QObject *o : parent->children()) {
            const auto *sibling = qobject_cast<const QWidget *>(o);
            if (!sibling || sibling == l || !Shows(sibling, root) || sibling->isWindow())
                continue;
            QRect other;
            if (const auto *sl = qobject_cast<const QLabel *>(sibling); sl && ShowsABox(sl)) {
                // A picture the text stands on whole is its background.
                if (!sl->pixmap().isNull() && sl->geometry().contains(l->geometry()))
                    continue;
                other = sl->geometry();
            } else if (sl) {
                if (!IsTextLabel(sl) || sl < l) // each pair of labels once
                    continue;
                if (InkRect(l).intersects(InkRect(sl)))
                    faults.push_back(QStringLiteral("%1 lies over %2").arg(Describe(l), Describe(sibling)));
                else if (textsApart && RunTogether(l, sl))
                    faults.push_back(QStringLiteral("%1 runs into %2").arg(Describe(l), Describe(sibling)));
                continue;
            } else if (IsControl(sibling)) {
                other = sibling->geometry();
            } else {
                continue;
            }
            if (text.intersects(other))
                faults.push_back(QStringLiteral("%1 lies over %2").arg(Describe(l), Describe(sibling)));
        }
    }
    return faults;
}

} // namespace labelfit
