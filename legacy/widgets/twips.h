#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

// The forms are laid out in twips; the screen counts pixels. This is the one
// place where one becomes the other (15 twips to the pixel, the small-fonts
// screen the layouts were drawn for).
namespace kvt::twips {

constexpr int PerPixel = 15;

inline int toPx(double twips)
{
    return static_cast<int>(twips / PerPixel + (twips >= 0 ? 0.5 : -0.5));
}
inline double fromPx(int px)
{
    return static_cast<double>(px) * PerPixel;
}
inline QRect rect(double left, double top, double width, double height)
{
    return QRect(toPx(left), toPx(top), toPx(width), toPx(height));
}
inline QSize size(double width, double height)
{
    return QSize(toPx(width), toPx(height));
}
inline QPoint point(double left, double top)
{
    return QPoint(toPx(left), toPx(top));
}

} // namespace kvt::twips
