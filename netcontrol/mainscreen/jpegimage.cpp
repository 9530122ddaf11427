/*
 * Decodes JPEG bytes with libjpeg into an RGB888 image. libjpeg's fatal error handler is replaced
 * by one that formats the message and longjmps back into DecodeJpeg. That jump frees the decoder
 * and any half-made image and returns a null image with the message. Warnings are dropped.
 */
#include "netcontrol/mainscreen/jpegimage.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {
// base must be the first member so that the libjpeg error pointer can be cast back to the whole
// struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped.
void OnMessage(j_common_ptr) {}
} // namespace

QImage DecodeJpeg(const QByteArray &data, QString *error)
{
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty JPEG data");
        return {};
    }
    jpeg_decompress_struct info {};
    ErrorManager err {};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.output_message = OnMessage;
    // Declared before the jump target so that longjmp leaves it defined.
    QImage *volatile image = nullptr;
    // Reached a second time by the longjmp in OnError after any libjpeg failure further down; the
    // image, if it was made, is deleted here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        delete image;
        if (error)
            *error = QString::fromLocal8Bit(err.message);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // Output is forced to three-component RGB to match the Format_RGB888 rows it is written into.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = new QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
    // A failed allocation, or output that does not have three components, stops the decode here.
    if (image->isNull() || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        delete image;
        if (error)
            *error = QStringLiteral("unsupported JPEG image");
        return {};
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image->scanLine(static_cast<int>(info.output_scanline));
        // Each row is decoded straight into the image's scan line, one row per call.
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    QImage result = *image;
    delete image;
    return result;
}
