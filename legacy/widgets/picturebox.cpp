/*
 * Qt widgets for the forms: PictureBox keeps its drawing in a QImage back buffer matched to the
 * widget's size and copies it whole in each paint event. ImageBox draws a pixmap at the origin and
 * emits clicked on a left press. The fit functions shrink a label's or line box's font in
 * quarter-point steps until the text fits or the size falls to 6 points or below.
 */
#include "picturebox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <QMouseEvent>
#include <QPainter>

namespace kvt {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::ensureImage()
{
    // A hidden widget gets its resize event only when shown: the buffer
    // follows the size here as well, so drawing never waits for a show.
    if (m_image.size() != size() && width() > 0 && height() > 0) {
        m_image = QImage(size(), QImage::Format_RGB32);
        m_image.fill(m_back);
    }
}

void PictureBox::setBackColor(const QColor &c)
{
    m_back = c;
    ensureImage();
    // ensureImage fills only a buffer it creates, so an existing one is cleared here.
    if (!m_image.isNull())
        m_image.fill(m_back);
    update();
}

void PictureBox::fillBox(int x1, int y1, int x2, int y2, const QColor &c)
{
    ensureImage();
    if (m_image.isNull())
        return;
    QPainter p(&m_image);
    // QRect built from two points includes its bottom-right corner, hence the -1: corners (10,5)
    // and (20,8) fill x 10..19, y 5..7.
    p.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1)),
               c);
    update();
}

QColor PictureBox::colorAt(int x, int y) const
{
    // Points outside the buffer, or with no buffer yet, read as the background.
    if (!m_image.valid(x, y))
        return m_back;
    return m_image.pixelColor(x, y);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_image.isNull())
        p.drawImage(0, 0, m_image);
}

void PictureBox::resizeEvent(QResizeEvent *)
{
    ensureImage();
}

ImageBox::ImageBox(QWidget *parent) : QWidget(parent) {}

void ImageBox::setPicture(const QPixmap &p, const QString &name)
{
    m_picture = p;
    // A name is kept only together with a picture.
    m_name = p.isNull() ? QString() : name;
    update();
}

void ImageBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void ImageBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit clicked();
}

void FitFontToBox(QLabel *label)
{
    // The room for text is the contents rect shrunk by the margin on each side.
    const QRect box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    QFont font = label->font();
    const auto fits = [&](const QFont &f) {
        // The text's width laid out on one line, since no flags are passed.
        return QFontMetrics(f).size(0, label->text()).width() <= box.width();
    };
    double points = font.pointSizeF();
    // A 10-point font that is too wide tries 9.75, 9.5 and so on.
    while (points > 6 && !fits(font)) {
        points -= 0.25;
        font.setPointSizeF(points);
    }
    label->setFont(font);
}

void FitFontToLineBox(QLineEdit *box, const QString &widest)
{
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->contentsRect();
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QMargins m = box->textMargins();
    // A line box keeps 2 px of its own each side of the text.
    const int room = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box).width() - m.left()
        - m.right() - 2 * 2;
    QFont font = box->font();
    double points = font.pointSizeF();
    while (points > 6 && QFontMetrics(font).horizontalAdvance(widest) > room) {
        points -= 0.25;
        font.setPointSizeF(points);
    }
    box->setFont(font);
}

void ShowFittedText(QLabel *label, const QString &text, const QFont &designed)
{
    // An unchanged text keeps its current font, so nothing is refitted.
    if (label->text() == text)
        return;
    // Starting again from the designed font lets a shorter text grow back to full size.
    label->setFont(designed);
    label->setText(text);
    FitFontToBox(label);
}

void FitLineBoxToText(QLineEdit *box, const QFont &designed)
{
    box->setFont(designed);
    FitFontToLineBox(box, box->text());
}

} // namespace kvt
