/*
 * Converts a ReportTemplate to and from indented JSON. Enumerations are stored as names through
 * small tables that both directions share, lengths as point values, colours as #AARRGGBB strings
 * and pictures as Base64. writeTemplate tags the document with a format marker and version and
 * writes, for each item, only the fields its type uses. readTemplate checks the marker and version
 * first, then builds the template through a Reader that throws TemplateError, naming the template
 * and the problem, at the first bad value. Absent optional keys read back as the struct defaults.
 */
#include "report/TemplateFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Written as the format value and required on reading, to tell these files from other JSON.
const QLatin1String formatTag("kestrilo-template");

// One stored name and its enum value; each table below serves both for writing a name and for
// reading it back, so a name or a value must not appear twice in a table.
struct Names
{
    const char *name;
    int value;
};

const Names itemTypes[] = {
    {"text", int(ReportItem::Type::Text)},       {"image", int(ReportItem::Type::Image)},
    {"line", int(ReportItem::Type::Line)},       {"box", int(ReportItem::Type::Box)},
    {"ellipse", int(ReportItem::Type::Ellipse)}, {"qso-table", int(ReportItem::Type::QsoTable)},
};
const Names aligns[] = {
    {"left", int(ReportItem::Align::Left)}, {"center", int(ReportItem::Align::Center)}, {"right", int(ReportItem::Align::Right)}};
const Names shapes[] = {{"rectangle", int(LabelStock::Shape::Rectangle)},
                        {"round", int(LabelStock::Shape::Round)},
                        {"ellipse", int(LabelStock::Shape::Ellipse)}};
const Names kinds[] = {{"card", int(ReportTemplate::Kind::Card)}, {"label", int(ReportTemplate::Kind::Label)}};

template<size_t N>
QString nameOf(const Names (&table)[N], int value)
{
    for (const Names &n : table)
        if (n.value == value)
            return QString::fromLatin1(n.name);
    return QString();
}

// Reading: every error names the template and what is wrong.
class Reader
{
public:
    explicit Reader(QString name) : m_name(std::move(name)) {}

    // Never returns: every Reader check ends the read by throwing, so callers have no error
    // results to test.
    [[noreturn]] void fail(const QString &what) const
    {
        throw TemplateError(QStringLiteral("The report template \"%1\" cannot be read: %2.").arg(m_name, what));
    }

    template<size_t N>
    int enumValue(const QJsonObject &o, const char *key, const Names (&table)[N]) const
    {
        const QString text = o.value(QLatin1String(key)).toString();
        for (const Names &n : table)
            if (text == QLatin1String(n.name))
                return n.value;
        fail(QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(key), text));
    }
    Distance distance(const QJsonObject &o, const char *key) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return Distance();
        if (!v.isDouble())
            fail(QStringLiteral("%1 is not a number").arg(QLatin1String(key)));
        return Distance::pt(v.toDouble());
    }
    QColor color(const QJsonObject &o, const char *key, const QColor &absent) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return absent;
        const QColor c = QColor::fromString(v.toString());
        if (!c.isValid())
            fail(QStringLiteral("%1 is not a colour").arg(QLatin1String(key)));
        return c;
    }

    LabelStock stock(const QJsonObject &o) const
    {
        LabelStock s;
        s.brand = o.value(QLatin1String("brand")).toString();
        s.part = o.value(QLatin1String("part")).toString();
        s.description = o.value(QLatin1String("description")).toString();
        s.pageWidth = distance(o, "pageWidth");
        s.pageHeight = distance(o, "pageHeight");
        s.shape = LabelStock::Shape(enumValue(o, "shape", shapes));
        s.width = distance(o, "width");
        s.height = distance(o, "height");
        s.radius = distance(o, "radius");
        for (const QJsonValue &lv : o.value(QLatin1String("layouts")).toArray()) {
            const QJsonObject l = lv.toObject();
            StockLayout layout;
            layout.nx = l.value(QLatin1String("nx")).toInt();
            layout.ny = l.value(QLatin1String("ny")).toInt();
            layout.x0 = distance(l, "x0");
            layout.y0 = distance(l, "y0");
            layout.dx = distance(l, "dx");
            layout.dy = distance(l, "dy");
            // toInt gives 0 for a missing or non-numeric count, so such a layout fails too; counts
            // are bounded to 1 to 1000 in each direction.
            if (layout.nx < 1 || layout.ny < 1 || layout.nx > 1000 || layout.ny > 1000)
                fail(QStringLiteral("a layout has no frames"));
            s.layouts.append(layout);
        }
        if (s.layouts.isEmpty() || s.pageWidth.toPt() <= 0 || s.pageHeight.toPt() <= 0)
            fail(QStringLiteral("its stock has no page or no frames"));
        return s;
    }

    ReportItem item(const QJsonObject &o) const
    {
        ReportItem it;
        it.type = ReportItem::Type(enumValue(o, "type", itemTypes));
        it.x = distance(o, "x");
        it.y = distance(o, "y");
        it.width = distance(o, "width");
        it.height = distance(o, "height");
        it.text = o.value(QLatin1String("text")).toString();
        it.fontFamily = o.value(QLatin1String("font")).toString(it.fontFamily);
        it.fontSize = o.value(QLatin1String("fontSize")).toDouble(it.fontSize);
        it.bold = o.value(QLatin1String("bold")).toBool();
        it.italic = o.value(QLatin1String("italic")).toBool();
        if (o.contains(QLatin1String("align")))
            it.align = ReportItem::Align(enumValue(o, "align", aligns));
        it.shrinkToFit = o.value(QLatin1String("shrinkToFit")).toBool();
        it.color = color(o, "color", Qt::black);
        it.penWidth = o.value(QLatin1String("penWidth")).toDouble(it.penWidth);
        it.fillColor = color(o, "fill", QColor());
        it.radius = distance(o, "radius");
        // Decoding stops at the first invalid Base64 character instead of skipping it, so a
        // damaged picture is reported rather than read wrongly.
        if (o.contains(QLatin1String("image"))) {
            const auto decoded = QByteArray::fromBase64Encoding(o.value(QLatin1String("image")).toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(QStringLiteral("an image is damaged"));
            it.image = *decoded;
        }
        for (const QJsonValue &cv : o.value(QLatin1String("columns")).toArray()) {
            const QJsonObject c = cv.toObject();
            it.columns.append({c.value(QLatin1String("title")).toString(), c.value(QLatin1String("text")).toString(),
                               distance(c, "width")});
        }
        // Absent slots read as 0, the one-contact table; the stored count must lie from 0 to 8.
        it.slotCount = o.value(QLatin1String("slots")).toInt();
        if (it.slotCount < 0 || it.slotCount > 8)
            fail(QStringLiteral("a QSO table has %1 slots").arg(it.slotCount));
        // Only replaced when present, since distance() would otherwise turn the 5 mm default into
        // Distance().
        if (o.contains(QLatin1String("rowHeight")))
            it.rowHeight = distance(o, "rowHeight");
        return it;
    }

private:
    QString m_name;
};

QJsonObject writeStock(const LabelStock &s)
{
    QJsonObject o;
    o.insert(QLatin1String("brand"), s.brand);
    o.insert(QLatin1String("part"), s.part);
    o.insert(QLatin1String("description"), s.description);
    o.insert(QLatin1String("pageWidth"), s.pageWidth.toPt());
    o.insert(QLatin1String("pageHeight"), s.pageHeight.toPt());
    o.insert(QLatin1String("shape"), nameOf(shapes, int(s.shape)));
    o.insert(QLatin1String("width"), s.width.toPt());
    o.insert(QLatin1String("height"), s.height.toPt());
    o.insert(QLatin1String("radius"), s.radius.toPt());
    QJsonArray layouts;
    for (const StockLayout &l : s.layouts) {
        QJsonObject lo;
        lo.insert(QLatin1String("nx"), l.nx);
        lo.insert(QLatin1String("ny"), l.ny);
        lo.insert(QLatin1String("x0"), l.x0.toPt());
        lo.insert(QLatin1String("y0"), l.y0.toPt());
        lo.insert(QLatin1String("dx"), l.dx.toPt());
        lo.insert(QLatin1String("dy"), l.dy.toPt());
        layouts.append(lo);
    }
    o.insert(QLatin1String("layouts"), layouts);
    return o;
}

QJsonObject writeItem(const ReportItem &it)
{
    // Only what the kind of item uses is written, so a stored template stays readable.
    QJsonObject o;
    o.insert(QLatin1String("type"), nameOf(itemTypes, int(it.type)));
    o.insert(QLatin1String("x"), it.x.toPt());
    o.insert(QLatin1String("y"), it.y.toPt());
    o.insert(QLatin1String("width"), it.width.toPt());
    o.insert(QLatin1String("height"), it.height.toPt());
    // A QSO table belongs to both groups: its font settings come from the text branch, and its
    // rules use penWidth and fill from the shape branch.
    const bool texts = it.type == ReportItem::Type::Text || it.type == ReportItem::Type::QsoTable;
    const bool shapes = it.type == ReportItem::Type::Line || it.type == ReportItem::Type::Box
                        || it.type == ReportItem::Type::Ellipse || it.type == ReportItem::Type::QsoTable;
    if (texts) {
        if (it.type == ReportItem::Type::Text)
            o.insert(QLatin1String("text"), it.text);
        o.insert(QLatin1String("font"), it.fontFamily);
        o.insert(QLatin1String("fontSize"), it.fontSize);
        o.insert(QLatin1String("bold"), it.bold);
        o.insert(QLatin1String("italic"), it.italic);
        o.insert(QLatin1String("align"), nameOf(aligns, int(it.align)));
        o.insert(QLatin1String("color"), it.color.name(QColor::HexArgb));
        if (it.type == ReportItem::Type::Text)
            o.insert(QLatin1String("shrinkToFit"), it.shrinkToFit);
    }
    if (shapes) {
        o.insert(QLatin1String("penWidth"), it.penWidth);
        // The table's colour is already written by the text branch, and both branches use the same
        // key.
        if (it.type != ReportItem::Type::QsoTable)
            o.insert(QLatin1String("color"), it.color.name(QColor::HexArgb));
        if (it.fillColor.isValid())
            o.insert(QLatin1String("fill"), it.fillColor.name(QColor::HexArgb));
        if (it.type == ReportItem::Type::Box)
            o.insert(QLatin1String("radius"), it.radius.toPt());
    }
    if (it.type == ReportItem::Type::Image)
        o.insert(QLatin1String("image"), QString::fromLatin1(it.image.toBase64()));
    if (it.type == ReportItem::Type::QsoTable) {
        QJsonArray columns;
        for (const QsoColumn &c : it.columns) {
            QJsonObject co;
            co.insert(QLatin1String("title"), c.title);
            co.insert(QLatin1String("text"), c.text);
            co.insert(QLatin1String("width"), c.width.toPt());
            columns.append(co);
        }
        o.insert(QLatin1String("columns"), columns);
        o.insert(QLatin1String("slots"), it.slotCount);
        o.insert(QLatin1String("rowHeight"), it.rowHeight.toPt());
    }
    return o;
}

} // namespace

QString kindName(ReportTemplate::Kind kind)
{
    return nameOf(kinds, int(kind));
}

QByteArray writeTemplate(const ReportTemplate &t)
{
    QJsonObject o;
    o.insert(QLatin1String("format"), formatTag);
    o.insert(QLatin1String("version"), ReportTemplate::FormatVersion);
    o.insert(QLatin1String("name"), t.name);
    o.insert(QLatin1String("kind"), kindName(t.kind));
    o.insert(QLatin1String("dataSource"), t.dataSource);
    o.insert(QLatin1String("stock"), writeStock(t.stock));
    o.insert(QLatin1String("frameOutlines"), t.frameOutlines);
    QJsonArray items;
    for (const ReportItem &it : t.items)
        items.append(writeItem(it));
    o.insert(QLatin1String("items"), items);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

ReportTemplate readTemplate(const QByteArray &bytes, const QString &name)
{
    Reader r(name);
    QJsonParseError error;
    // fromJson returns a null document on a syntax error, and error then describes it.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (doc.isNull())
        r.fail(error.errorString());
    const QJsonObject o = doc.object();
    if (!doc.isObject() || o.value(QLatin1String("format")).toString() != formatTag)
        r.fail(QStringLiteral("it is not a Kestrilo template"));
    // A missing version reads as -1 and fails below; a newer one gets its own message, e.g.
    // version 2 here reports format 2 against format 1.
    const int version = o.value(QLatin1String("version")).toInt(-1);
    if (version > ReportTemplate::FormatVersion)
        throw TemplateError(QStringLiteral("The report template \"%1\" was made by a newer version of Kestrilo "
                                           "(template format %2; this version reads format %3 and older).")
                                .arg(name.isEmpty() ? o.value(QLatin1String("name")).toString() : name)
                                .arg(version)
                                .arg(ReportTemplate::FormatVersion));
    if (version < 1)
        r.fail(QStringLiteral("it has no format version"));

    // Later errors name the template by the file's own name field when the caller passed none; the
    // header checks above use the name passed in.
    Reader named(name.isEmpty() ? o.value(QLatin1String("name")).toString() : name);
    ReportTemplate t;
    t.name = o.value(QLatin1String("name")).toString();
    t.kind = ReportTemplate::Kind(named.enumValue(o, "kind", kinds));
    // A missing dataSource becomes an empty string, not the struct's default.
    t.dataSource = o.value(QLatin1String("dataSource")).toString();
    t.stock = named.stock(o.value(QLatin1String("stock")).toObject());
    t.frameOutlines = o.value(QLatin1String("frameOutlines")).toBool();
    for (const QJsonValue &v : o.value(QLatin1String("items")).toArray())
        t.items.append(named.item(v.toObject()));
    return t;
}
