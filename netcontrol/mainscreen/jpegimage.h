#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes a JPEG with libjpeg into an RGB image. On a damaged or truncated
// file the result is a null image and `error` says why; nothing is thrown.
QImage DecodeJpeg(const QByteArray &data, QString *error = nullptr);
