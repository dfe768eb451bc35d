// Draws the program's icon from one list of shapes into an SVG file (the scalable icon) and into
// PNG files of the usual menu and panel sizes, so that both always show the same picture:
// a blue tile with a delivery note on it and a green tick for the money received.
//
// usage: qcsale-icon <output folder> <icon name>
// writes <folder>/scalable/apps/<name>.svg and <folder>/<n>x<n>/apps/<name>.png, the layout of
// the hicolor icon theme.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// Side length of the square coordinate system in which the shapes are laid out. png() divides the
// wanted size by it, while svg() has the same 256 written into its width, height and viewBox, so a
// change here has to be made there too.
constexpr double Canvas = 256.0;

// One drawing step that svg() and png() both interpret. The kind decides which points must be
// present: two for a rectangle, one for a circle. A gradient takes its height from the second
// point, so fillBottom belongs on rectangles only.
struct Shape
{
    enum class Kind
    {
        RoundedRect,
        Circle,
        Polyline
    };
    Kind kind;
    std::vector<QPointF> points; // rect: top-left and size; circle: centre; polyline: vertices
    double radius = 0;           // corner radius or circle radius
    QColor fill;                 // invalid: no fill
    QColor fillBottom;           // valid: vertical gradient from fill to fillBottom
    QColor stroke;               // invalid: no stroke
    double strokeWidth = 0;
};

// Builds the list from back to front: both writers draw in list order, so a later shape covers an
// earlier one. A default QColor() is invalid and switches that fill, gradient or stroke off.
std::vector<Shape> icon()
{
    using K = Shape::Kind;
    std::vector<Shape> shapes;
    // The tile.
    shapes.push_back({K::RoundedRect,
                      {{16, 16}, {224, 224}},
                      48,
                      QColor(0x4a, 0xa6, 0xf8),
                      QColor(0x1c, 0x6c, 0xd4),
                      QColor(),
                      0});
    // The note: a sheet, its title bar and three lines of goods.
    shapes.push_back(
        {K::RoundedRect, {{60, 40}, {136, 176}}, 14, QColor(Qt::white), QColor(), QColor(), 0});
    shapes.push_back(
        {K::RoundedRect, {{80, 64}, {96, 16}}, 8, QColor(0x23, 0x8c, 0xf5), QColor(), QColor(), 0});
    // The rows start at y = 100, 126 and 152. The last is 52 wide instead of 96 and so ends at x =
    // 132, just left of the circle, whose outline reaches 180 - 42 - 4 = 134. The doubles are
    // needed because braces do not allow a non-constant int to be narrowed to a coordinate.
    for (int row = 0; row < 3; ++row)
        shapes.push_back({K::RoundedRect,
                          {{80, 100.0 + row * 26}, {row == 2 ? 52.0 : 96.0, 10}},
                          5,
                          QColor(0xc4, 0xd3, 0xe6),
                          QColor(),
                          QColor(),
                          0});
    // The money received.
    shapes.push_back(
        {K::Circle, {{180, 180}}, 42, QColor(0x1f, 0xb2, 0x6b), QColor(), QColor(Qt::white), 8});
    shapes.push_back({K::Polyline,
                      {{160, 181}, {174, 195}, {200, 166}},
                      0,
                      QColor(),
                      QColor(),
                      QColor(Qt::white),
                      12});
    return shapes;
}

// Gives the #rrggbb form, so 0x4a, 0xa6, 0xf8 becomes #4aa6f8. Alpha is dropped, which loses
// nothing as long as the shapes use opaque colours.
QString color(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// QString::number ignores the locale, so the decimal sign is a point, as SVG needs. The g format
// leaves out trailing zeros: 100.0 becomes 100.
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// Writes the coordinates unscaled, because the viewBox lets the viewer do the scaling that png()
// does with its painter.
QString svg(const std::vector<Shape> &shapes)
{
    QString out;
    QTextStream s(&out);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
         "viewBox=\"0 0 256 256\">\n";
    int gradients = 0;
    for (const Shape &shape : shapes) {
        QString fill = QStringLiteral("none");
        if (shape.fill.isValid() && shape.fillBottom.isValid()) {
            // Each gradient needs an id of its own within the document, since the fill refers to
            // it by that id; the first is g1.
            const QString id = QStringLiteral("g%1").arg(++gradients);
            // For the tile the gradient runs from y = 16 to 16 + 224 = 240. userSpaceOnUse makes
            // these canvas coordinates, the same ones that png() hands to QLinearGradient.
            const double top = shape.points[0].y();
            const double bottom = top + shape.points[1].y();
            s << "  <defs><linearGradient id=\"" << id
              << "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" << number(top)
              << "\" x2=\"0\" y2=\"" << number(bottom) << "\"><stop offset=\"0\" stop-color=\""
              << color(shape.fill) << "\"/><stop offset=\"1\" stop-color=\""
              << color(shape.fillBottom) << "\"/></linearGradient></defs>\n";
            fill = QStringLiteral("url(#%1)").arg(id);
        } else if (shape.fill.isValid()) {
            fill = color(shape.fill);
        }
        // The fill is written even when it is none, because SVG fills with black by default and
        // the open tick would turn into a black triangle.
        QString paint = QStringLiteral(" fill=\"%1\"").arg(fill);
        if (shape.stroke.isValid())
            paint += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"round\" "
                                    "stroke-linejoin=\"round\"")
                         .arg(color(shape.stroke), number(shape.strokeWidth));
        switch (shape.kind) {
        case Shape::Kind::RoundedRect:
            s << "  <rect x=\"" << number(shape.points[0].x()) << "\" y=\""
              << number(shape.points[0].y()) << "\" width=\"" << number(shape.points[1].x())
              << "\" height=\"" << number(shape.points[1].y()) << "\" rx=\"" << number(shape.radius)
              << "\"" << paint << "/>\n";
            break;
        case Shape::Kind::Circle:
            s << "  <circle cx=\"" << number(shape.points[0].x()) << "\" cy=\""
              << number(shape.points[0].y()) << "\" r=\"" << number(shape.radius) << "\"" << paint
              << "/>\n";
            break;
        case Shape::Kind::Polyline: {
            QStringList points;
            for (const QPointF &p : shape.points)
                points << number(p.x()) + QLatin1Char(',') + number(p.y());
            s << "  <polyline points=\"" << points.join(QLatin1Char(' ')) << "\"" << paint
              << "/>\n";
            break;
        }
        }
    }
    s << "</svg>\n";
    return out;
}

QImage png(const std::vector<Shape> &shapes, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The pixels of a new QImage are uninitialised, so without this the area around the tile would
    // show garbage.
    image.fill(Qt::transparent);
    // Declared after the image, so the painter is destroyed first and does not outlive the surface
    // it paints on.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.0625: the 224 units of the tile become 14 pixels and the circle's
    // outline of 8 units half a pixel. Pen widths and gradients are scaled along with the points.
    painter.scale(size / Canvas, size / Canvas);
    for (const Shape &shape : shapes) {
        if (shape.fill.isValid() && shape.fillBottom.isValid()) {
            QLinearGradient gradient(0, shape.points[0].y(), 0,
                                     shape.points[0].y() + shape.points[1].y());
            gradient.setColorAt(0, shape.fill);
            gradient.setColorAt(1, shape.fillBottom);
            painter.setBrush(gradient);
        } else {
            // The painter keeps brush and pen from one shape to the next, so both are set for
            // every shape, to none where the shape has none.
            painter.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
        }
        if (shape.stroke.isValid())
            painter.setPen(
                QPen(shape.stroke, shape.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            painter.setPen(Qt::NoPen);
        switch (shape.kind) {
        case Shape::Kind::RoundedRect:
            painter.drawRoundedRect(
                QRectF(shape.points[0], QSizeF(shape.points[1].x(), shape.points[1].y())),
                shape.radius, shape.radius);
            break;
        case Shape::Kind::Circle:
            painter.drawEllipse(shape.points[0], shape.radius, shape.radius);
            break;
        case Shape::Kind::Polyline:
            painter.drawPolyline(shape.points.data(), int(shape.points.size()));
            break;
        }
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // argv[0] is the program itself, so two arguments make argc 3. Wrong usage returns 2, a failed
    // write 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: qcsale-icon <output folder> <icon name>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    const std::vector<Shape> shapes = icon();

    // The result is not checked here: a folder that could not be made shows up as a failed open
    // just below.
    QDir().mkpath(out.filePath(QStringLiteral("scalable/apps")));
    QFile file(out.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(svg(shapes).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    file.close();
    // Every size is painted anew from the shapes rather than shrunk from a larger picture, which
    // keeps the edges as sharp as the size allows.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // arg() replaces both occurrences of %1, so 16 gives 16x16/apps.
        const QString folder = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/%1.png").arg(name);
        // save() takes the format from the .png suffix. The first failure ends the run, and files
        // written before it stay.
        if (!png(shapes, size).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
