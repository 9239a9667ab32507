/*
 * Checks read_png against Qt's own PNG reader. A painted sample is converted to several pixel
 * formats and encoded in memory by Qt, then decoded by both readers and compared pixel by pixel as
 * ARGB32. A second test feeds in empty, foreign, cut and altered bytes, for which read_png must
 * return a null image.
 */
#include "app/png_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <string>

namespace sorvelle {
namespace {

// Colour, grey and every degree of transparency, and a size whose rows are
// not a multiple of any alignment.
QImage sample_picture() {
    // With 37 pixels, a one-bit row fills 4 bytes and 5 bits of a fifth, so a reader that
    // mishandles the unused bits or the row length gives wrong pixels.
    QImage picture(37, 23, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QRadialGradient gradient(12, 10, 20);
    gradient.setColorAt(0, QColor(250, 40, 10, 255));
    gradient.setColorAt(0.5, QColor(30, 200, 90, 128));
    gradient.setColorAt(1, QColor(20, 20, 240, 0));
    painter.fillRect(picture.rect(), gradient);
    painter.fillRect(25, 2, 10, 8, QColor(128, 128, 128));
    return picture;
}

QByteArray png_of(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

struct PngKind {
    const char* name;
    QImage::Format format;  // Qt writes each of these as a PNG of another colour type or depth
};

class ReadPng : public ::testing::TestWithParam<PngKind> {};

// Qt's own reader stands as the reference: the two must agree on every pixel.
TEST_P(ReadPng, GivesThePixelsThatQtsOwnReaderGives) {
    // Whatever the conversion loses is lost before encoding, so both readers start from the same
    // bytes and the loss can't show up as a difference.
    const QByteArray png = png_of(sample_picture().convertToFormat(GetParam().format));
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(png, "png"));

    const QImage decoded = read_png(png);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.format(), QImage::Format_ARGB32);
    // The loop below takes its bounds from decoded, so the sizes have to match before expected is
    // read at the same coordinates.
    ASSERT_EQ(decoded.size(), expected.size());
    // Qt's reader picks a format to suit the file, such as indexed or 16 bits a channel, while
    // read_png must give ARGB32 for each kind.
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < decoded.height(); ++y) {
        for (int x = 0; x < decoded.width(); ++x) {
            // Names such as #801ec85a make a failure readable, alpha first. The assertion stops at
            // the first pixel that differs.
            ASSERT_EQ(QColor::fromRgba(decoded.pixel(x, y)).name(QColor::HexArgb).toStdString(),
                      QColor::fromRgba(expected.pixel(x, y)).name(QColor::HexArgb).toStdString())
                << "at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadPng,
                         ::testing::Values(PngKind{"ColourWithAlpha", QImage::Format_ARGB32},
                                           PngKind{"ColourWithoutAlpha", QImage::Format_RGB32},
                                           PngKind{"Grey", QImage::Format_Grayscale8},
                                           PngKind{"Palette", QImage::Format_Indexed8},
                                           PngKind{"OneBit", QImage::Format_Mono},
                                           PngKind{"SixteenBitColour", QImage::Format_RGBA64}),
                         [](const ::testing::TestParamInfo<PngKind>& info) {
                             return std::string(info.param.name);
                         });

TEST(ReadPng, GivesNoImageForWhatIsNoWholePng) {
    const QByteArray png = png_of(sample_picture());
    EXPECT_TRUE(read_png(QByteArray()).isNull());
    EXPECT_TRUE(read_png(QByteArray("GIF89a not a png at all")).isNull());
    // Half the file still begins with a proper signature and header, so the reader has to notice
    // that the data ends early.
    EXPECT_TRUE(read_png(png.left(png.size() / 2)).isNull());
    // Writing to the copy detaches it from png. The XOR flips four bits, so the byte changes
    // whatever its value was.
    QByteArray damaged = png;
    // Inside the image data: its checksum no longer matches.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    EXPECT_TRUE(read_png(damaged).isNull());
}

}  // namespace
}  // namespace sorvelle
