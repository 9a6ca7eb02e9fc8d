/*
 * Builds the catalogue of label stocks by reading XML files in the label-template format. The
 * bundled resource file is read first; then, when the folder exists, every *-templates.xml in it
 * is read in name order, with page sizes resolved through its paper-sizes.xml. readFile collects a
 * file's complete Template elements and its equiv references before touching the catalogue, so a
 * file that fails to parse adds nothing. add keys each stock by its lower-cased id and keeps the
 * first one seen, which is why bundled stocks win over vendor stocks with the same id.
 */
#include "report/StockCatalogue.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

// Kept outside the anonymous namespace because Q_INIT_RESOURCE must not be expanded inside a
// namespace; it registers the compiled resource so that the :/report path can be opened.
static void initReportResources() { Q_INIT_RESOURCE(report); }

namespace {

using PaperSizes = QHash<QString, std::pair<Distance, Distance>>;

// The two paper ids that any file may name even when no paper-sizes.xml is found; load lets
// entries read from that file replace them.
PaperSizes basicPaperSizes()
{
    return {{QStringLiteral("A4"), {Distance::mm(210), Distance::mm(297)}},
            {QStringLiteral("US-Letter"), {Distance::in(8.5), Distance::in(11)}}};
}

// A missing or unreadable length becomes Distance() with no error; the callers' checks that sizes
// are positive then decide whether the stock is kept.
Distance attr(const QXmlStreamAttributes &a, const char *name)
{
    return Distance::parse(a.value(QLatin1String(name)).toString()).value_or(Distance());
}

} // namespace

QString StockCatalogue::glabelsFolder()
{
    return QStringLiteral("/usr/share/libglabels-3.0/templates");
}

StockCatalogue StockCatalogue::ownStocks()
{
    // Must run before the resource path is opened by readFile.
    initReportResources();
    StockCatalogue c;
    c.readFile(QStringLiteral(":/report/stocks.xml"), basicPaperSizes());
    return c;
}

StockCatalogue StockCatalogue::load(const QString &folder)
{
    // Starts from the bundled stocks so that, through add's first-wins rule, they take precedence
    // over any vendor stock with the same id.
    StockCatalogue c = ownStocks();
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return c;
    // Sizes read from the folder replace the basic ones with the same id; a missing
    // paper-sizes.xml gives an empty map, and the basic sizes remain.
    PaperSizes papers = basicPaperSizes();
    const PaperSizes read = readPaperSizes(dir.filePath(QStringLiteral("paper-sizes.xml")));
    for (auto it = read.begin(); it != read.end(); ++it)
        papers.insert(it.key(), it.value());
    // Sorting by name fixes the reading order, so among vendor files the earliest one wins a
    // duplicate id.
    const QStringList files = dir.entryList({QStringLiteral("*-templates.xml")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        c.readFile(dir.filePath(f), papers); // a damaged vendor file costs only its own stocks
    return c;
}

PaperSizes StockCatalogue::readPaperSizes(const QString &path)
{
    // An unopenable file gives an empty map; a parse error ends the loop, because atEnd then turns
    // true, keeping the sizes read so far.
    PaperSizes sizes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sizes;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Paper-size")) {
            const QXmlStreamAttributes a = xml.attributes();
            sizes.insert(a.value(QLatin1String("id")).toString(), {attr(a, "width"), attr(a, "height")});
        }
    }
    return sizes;
}

bool StockCatalogue::readFile(const QString &path, const PaperSizes &paperSizes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1").arg(path);
        return false;
    }
    // Nothing is added until the whole file has parsed, so an XML error leaves the catalogue
    // unchanged.
    QVector<LabelStock> found;
    struct Equivalent
    {
        QString brand, part, equiv;
    };
    QVector<Equivalent> equivalents;
    LabelStock current;
    // inTemplate means inside a Template with a positive page size; hasFrame means its first
    // supported Label- element has been taken, and later ones are ignored.
    bool inTemplate = false;
    bool hasFrame = false;

    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            const QXmlStreamAttributes a = xml.attributes();
            if (name == QLatin1String("Template")) {
                current = LabelStock();
                current.brand = a.value(QLatin1String("brand")).toString();
                current.part = a.value(QLatin1String("part")).toString();
                current.description = a.value(QLatin1String("_description")).toString();
                if (current.description.isEmpty())
                    current.description = a.value(QLatin1String("description")).toString();
                const QString equiv = a.value(QLatin1String("equiv")).toString();
                // A Template with equiv borrows another stock's frame and layouts; it is only
                // noted here and resolved after this file's stocks are added, and clearing
                // inTemplate skips its children.
                if (!equiv.isEmpty()) {
                    equivalents.append({current.brand, current.part, equiv});
                    inTemplate = false;
                    continue;
                }
                // "Other" carries an explicit page size; any other value is a paper id; an unknown
                // id leaves the page size as LabelStock() set it, for the positivity check to
                // judge.
                const QString size = a.value(QLatin1String("size")).toString();
                if (size == QLatin1String("Other")) {
                    current.pageWidth = attr(a, "width");
                    current.pageHeight = attr(a, "height");
                } else if (paperSizes.contains(size)) {
                    current.pageWidth = paperSizes.value(size).first;
                    current.pageHeight = paperSizes.value(size).second;
                }
                inTemplate = current.pageWidth.toPt() > 0 && current.pageHeight.toPt() > 0;
                hasFrame = false;
            } else if (inTemplate && !hasFrame && name.startsWith(QLatin1String("Label-"))) {
                if (name == QLatin1String("Label-rectangle")) {
                    current.shape = LabelStock::Shape::Rectangle;
                    current.width = attr(a, "width");
                    current.height = attr(a, "height");
                    current.radius = attr(a, "round");
                } else if (name == QLatin1String("Label-round") || name == QLatin1String("Label-cd")) {
                    current.shape = LabelStock::Shape::Round;
                    // Round and CD frames give only a radius; the frame box is its diameter, e.g.
                    // a radius of 9 mm makes an 18 mm by 18 mm frame.
                    current.width = current.height = attr(a, "radius") * 2;
                } else if (name == QLatin1String("Label-ellipse")) {
                    current.shape = LabelStock::Shape::Ellipse;
                    current.width = attr(a, "width");
                    current.height = attr(a, "height");
                } else {
                    // hasFrame stays false, so a supported frame later in the same Template can
                    // still be taken.
                    continue; // a kind of frame we do not print on
                }
                hasFrame = true;
            } else if (inTemplate && hasFrame && name == QLatin1String("Layout")) {
                StockLayout l;
                l.nx = a.value(QLatin1String("nx")).toInt();
                l.ny = a.value(QLatin1String("ny")).toInt();
                l.x0 = attr(a, "x0");
                l.y0 = attr(a, "y0");
                l.dx = attr(a, "dx");
                l.dy = attr(a, "dy");
                // Layouts without columns or rows are dropped; one stock may keep several layouts
                // on a sheet.
                if (l.nx > 0 && l.ny > 0)
                    current.layouts.append(l);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("Template")) {
            // A stock is kept only with a positive page, a positive frame and at least one usable
            // layout; clearing inTemplate afterwards makes stray Label or Layout elements outside
            // a Template count for nothing.
            if (inTemplate && hasFrame && !current.layouts.isEmpty() && current.width.toPt() > 0
                && current.height.toPt() > 0)
                found.append(current);
            inTemplate = false;
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, xml.errorString());
        return false;
    }
    // Plain stocks go in first, so an equiv can name a stock from this same file as well as one
    // already in the catalogue.
    for (const LabelStock &s : found)
        add(s);
    for (const Equivalent &e : equivalents) {
        const LabelStock *base = find(e.brand + QLatin1Char(' ') + e.equiv);
        // An equivalent whose base is unknown is dropped without error.
        if (!base)
            continue;
        // The copy is taken before add, because appending to m_stocks may move the stock that base
        // points to.
        LabelStock copy = *base;
        copy.part = e.part;
        add(copy);
    }
    return true;
}

void StockCatalogue::add(const LabelStock &stock)
{
    // Lower-casing the key is what lets find ignore case; the stored value is the stock's index in
    // m_stocks, which only grows.
    const QString key = stock.id().toLower();
    if (m_byId.contains(key))
        return; // the first of two with one id wins, as our own stocks come first
    m_byId.insert(key, int(m_stocks.size()));
    m_stocks.append(stock);
}

const LabelStock *StockCatalogue::find(const QString &id) const
{
    const auto it = m_byId.constFind(id.toLower());
    // The pointer refers into m_stocks and can be moved by a later add.
    return it == m_byId.constEnd() ? nullptr : &m_stocks[*it];
}
