#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

// A picture box: a background colour and filled rectangles drawn in its own
// coordinates on a back buffer, so the drawing survives being covered.
// Setting the background clears what was drawn.
class QLabel;
class QLineEdit;

namespace kvt {

// Makes a one-line label's font smaller, in quarter points, until its text
// fits its box: the designed places and sizes hold while this platform's
// fonts, wider than those the layout was drawn for, still show every letter.
void FitFontToBox(QLabel *label);
// The same for a line box and the widest text it will hold, inside its
// frame and inner margins.
void FitFontToLineBox(QLineEdit *box, const QString &widest);
// Shows `text` in a one-line label in its `designed` font while the text
// fits the box, and in a smaller one (as FitFontToBox makes it) only when
// it does not: ordinary texts keep the designed look, a wide one is drawn
// smaller, not cut.
void ShowFittedText(QLabel *label, const QString &text, const QFont &designed);
// The same for a line box and the text it holds now.
void FitLineBoxToText(QLineEdit *box, const QFont &designed);

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);
    void setBackColor(const QColor &c);
    QColor backColor() const { return m_back; }
    // Fills the rectangle between two corners (either order), clipped.
    void fillBox(int x1, int y1, int x2, int y2, const QColor &c);
    const QImage &image() const { return m_image; }
    // The colour drawn at a point (the background where nothing was drawn).
    QColor colorAt(int x, int y) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void ensureImage();
    QColor m_back {Qt::white};
    QImage m_image;
};

// An image control: shows a picture or nothing, and reports clicks.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget *parent = nullptr);
    void setPicture(const QPixmap &p, const QString &name = {});
    void clearPicture() { setPicture({}, {}); }
    QString pictureName() const { return m_name; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    QPixmap m_picture;
    QString m_name;
};

} // namespace kvt
