#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures, loaded by name: the lamps "GreenBall",
// "YellowBall", "OrangeBall", "RedBall", the speaker glyphs "SpeakerON",
// "SpeakerOFF", the splash bitmap "logo" and the icon "icon".
namespace kvt {

QPixmap LoadResPicture(const QString &name);
QIcon ProgramIcon();

} // namespace kvt
