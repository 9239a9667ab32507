// Decodes the window icon's PNG renditions and writes them as the C++ source
// of sorvelle::icon_pixels (app/icon_pixels.h), which the program compiles
// in.
//   sorvelle_icon_pixels OUTPUT.cpp PNG...
// Each PNG is one square rendition; its side is its size.
#include <QImage>
#include <QString>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sorvelle_icon_pixels OUTPUT.cpp PNG...\n");
        return 2;
    }
    std::vector<QImage> renditions;
    for (int i = 2; i < argc; ++i) {
        const QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "sorvelle_icon_pixels: %s is no square image\n", argv[i]);
            return 1;
        }
        renditions.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    // Smallest first: an X11 window manager gets the sizes in this order, and
    // the largest may not fit into what the X server takes in one request.
    std::sort(renditions.begin(), renditions.end(),
              [](const QImage& a, const QImage& b) { return a.width() < b.width(); });

    std::string out =
        "// Written by sorvelle_icon_pixels from the icon's PNG renditions.\n"
        "#include \"app/icon_pixels.h\"\n\n"
        "namespace sorvelle {\n\nnamespace {\n\n"
        "const std::uint32_t pixels[] = {";
    for (const QImage& image : renditions) {
        out += "\n    // " + std::to_string(image.width()) + " x " +
               std::to_string(image.height()) + "\n    " + std::to_string(image.width()) + ", " +
               std::to_string(image.height()) + ",";
        int column = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                char pixel[16];
                std::snprintf(pixel, sizeof pixel, "0x%08" PRIx32 ",", row[x]);
                out += (column++ % 8 == 0 ? "\n    " : " ") + std::string(pixel);
            }
        }
    }
    out +=
        "\n};\n\n}  // namespace\n\n"
        "const std::span<const std::uint32_t> icon_pixels(pixels);\n\n"
        "}  // namespace sorvelle\n";

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) {
        std::fprintf(stderr, "sorvelle_icon_pixels: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
