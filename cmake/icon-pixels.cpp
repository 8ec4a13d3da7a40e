// Writes the icon's pictures as a C++ source of their pixels, so that the window's icon needs no
// PNG decoding at each start (about 1.5 ms of it).
//   icon-pixels OUTPUT.cpp PICTURE.png...
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: icon-pixels OUTPUT.cpp PICTURE.png...\n");
        return 2;
    }
    QByteArray pictures;
    QByteArray list;
    for (int i = 2; i < argc; ++i) {
        QImage image(QString::fromLocal8Bit(argv[i]), "png");
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "icon-pixels: %s is not a square PNG picture\n", argv[i]);
            return 1;
        }
        // The form the toolkit keeps pictures in: nothing to convert at start.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        const int size = image.width();
        pictures += "constexpr std::uint32_t pixels" + QByteArray::number(size) + "[] = {";
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                pictures += (y * size + x) % 8 == 0 ? "\n    " : " ";
                pictures += "0x" + QByteArray::number(row[x], 16).rightJustified(8, '0') + ",";
            }
        }
        pictures += "\n};\n";
        list +=
            "        {" + QByteArray::number(size) + ", pixels" + QByteArray::number(size) + "},\n";
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "icon-pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    out.write("// Made from the icon's PNG pictures by cmake/icon-pixels.cpp at build time.\n"
              "#include \"window/qt/IconPictures.h\"\n\nnamespace {\n\n" +
              pictures +
              "\n} // namespace\n\nstd::span<const IconPicture> IconPictures() {\n"
              "    static constexpr IconPicture pictures[] = {\n" +
              list + "    };\n    return pictures;\n}\n");
    return out.flush() ? 0 : 1;
}
