/*
 * Tests the stored form of report templates. writeTemplate turns a template into JSON bytes and
 * readTemplate turns them back, refusing bad input by throwing TemplateError with a message.
 * TemplateStore keeps those bytes in the Template field of a row in the rbItem.DB table, finds
 * rows by name, and installs the built-in defaults without replacing a user's template of the same
 * name. The stock catalogue of label sheets is checked for the built-in stocks and, when present
 * on disk, the installed catalogue. Each table test first builds a fresh folder and calls
 * setUpProgramFolderTablesOnly, so the tables exist before any Table is opened.
 */
#include "report/DefaultTemplates.h"
#include "report/StockCatalogue.h"
#include "report/TemplateFormat.h"
#include "report/TemplateStore.h"
#include "storage/Table.h"

#include "TestFolder.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The stored form of templates, the table they live in, and the stock catalogue.
class TestTemplates : public QObject
{
    Q_OBJECT

    // Every kind of item, with the values that are easy to lose on the way.
    static ReportTemplate everyItem()
    {
        ReportTemplate t;
        // Guillemets and an umlaut check that non-ASCII text survives the writer's encoding.
        t.name = QStringLiteral("Everything «ü»");
        t.kind = ReportTemplate::Kind::Label;
        t.dataSource = QStringLiteral("PrintQueMulti");
        // Copies the stock found by its id, so the template carries a full stock with its layouts.
        t.stock = *StockCatalogue::ownStocks().find(QStringLiteral("Kestrilo A4-8"));
        t.frameOutlines = true;
        ReportItem text;
        text.text = QStringLiteral("${Call}\nline two");
        // The position and size mix millimetres, inches and points, so each unit must round-trip.
        text.x = Distance::mm(3.3);
        text.y = Distance::in(0.1);
        text.width = Distance::pt(100.25);
        text.height = Distance::mm(7);
        text.fontSize = 9.5;
        text.bold = text.italic = text.shrinkToFit = true;
        text.align = ReportItem::Align::Right;
        // An alpha of 200 means the colour's transparency has to be stored too.
        text.color = QColor(10, 20, 30, 200);
        ReportItem image;
        image.type = ReportItem::Type::Image;
        QImage picture(4, 3, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        // The image item holds PNG bytes, written straight into its image field through a QBuffer.
        QBuffer buffer(&image.image);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        ReportItem line;
        line.type = ReportItem::Type::Line;
        line.width = Distance::mm(50);
        line.penWidth = 1.25;
        ReportItem box;
        box.type = ReportItem::Type::Box;
        box.radius = Distance::mm(2);
        box.fillColor = QColor(Qt::yellow);
        ReportItem ellipse;
        ellipse.type = ReportItem::Type::Ellipse;
        // A zero pen width differs from the default and must not be lost.
        ellipse.penWidth = 0;
        ReportItem table;
        table.type = ReportItem::Type::QsoTable;
        table.slotCount = 8;
        table.rowHeight = Distance::mm(4.6);
        // Each column gives a heading, a merge text and a width.
        table.columns = {{QStringLiteral("Date"), QStringLiteral("${Date}"), Distance::mm(21)},
                         {QStringLiteral("RST"), QStringLiteral("${RST}"), Distance::mm(12)}};
        t.items = {text, image, line, box, ellipse, table};
        return t;
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<int>("which");
        const QVector<ReportTemplate> defaults = DefaultTemplates::all();
        // One row per built-in template, named after it. The extra row with -1 selects everyItem.
        for (int i = 0; i < defaults.size(); ++i)
            QTest::newRow(qPrintable(defaults[i].name)) << i;
        QTest::newRow("every item") << -1;
    }
    // Write, read, write: the same bytes, and the same template in memory.
    void roundTrip()
    {
        QFETCH(int, which);
        const ReportTemplate t = which < 0 ? everyItem() : DefaultTemplates::all().at(which);
        const QByteArray first = writeTemplate(t);
        const ReportTemplate read = readTemplate(first);
        QVERIFY(read == t);
        // Writing again must give the first bytes exactly, so the output is deterministic and
        // reading loses nothing the writer puts out.
        QCOMPARE(writeTemplate(read), first);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray newer = writeTemplate(DefaultTemplates::all().first());
        // This relies on the writer spelling the field as "version": 1 with one blank. If that
        // spacing changed, the replace would do nothing, no error would be thrown, and the row
        // would fail.
        newer.replace("\"version\": 1", "\"version\": 2");
        // A newer version may hold anything, even what this version would choke on.
        QByteArray newerStrange = newer;
        // The version is checked before the content, so a newer file with an unknown kind still
        // gets the version message and not the unknown-kind one.
        newerStrange.replace("\"kind\": \"card\"", "\"kind\": \"hologram\"");
        QTest::newRow("newer version") << newer
            << "The report template \"QSL Card\" was made by a newer version of Kestrilo (template format 2; this version reads format 1 and older).";
        QTest::newRow("newer version, unknown content") << newerStrange
            << "The report template \"QSL Card\" was made by a newer version of Kestrilo (template format 2; this version reads format 1 and older).";
        // The tail of the message is the JSON parser's own error text.
        QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "The report template \"T\" cannot be read: unterminated object.";
        QTest::newRow("other JSON") << QByteArray("{\"a\": 1}") << "The report template \"T\" cannot be read: it is not a Kestrilo template.";
        QByteArray badKind = writeTemplate(DefaultTemplates::all().first());
        badKind.replace("\"kind\": \"card\"", "\"kind\": \"hologram\"");
        QTest::newRow("unknown kind") << badKind << "The report template \"T\" cannot be read: unknown kind \"hologram\".";
        QByteArray noFrames = writeTemplate(DefaultTemplates::all().first());
        // The first default's layout has one frame across; setting it to 0 leaves a layout with no
        // frames.
        noFrames.replace("\"nx\": 1", "\"nx\": 0");
        QTest::newRow("layout without frames") << noFrames << "The report template \"T\" cannot be read: a layout has no frames.";
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            readTemplate(bytes, QStringLiteral("T"));
            // Reached only if readTemplate did not throw.
            QFAIL("read");
        } catch (const TemplateError &e) {
            QString expected = message;
            // The rows name the template by its own name, but the check swaps in "T", the name
            // passed to readTemplate, so the message is expected to carry the given name.
            if (expected.contains(QLatin1String("newer")))
                expected.replace(QLatin1String("\"QSL Card\""), QLatin1String("\"T\""));
            QCOMPARE(e.message(), expected);
        }
    }

    // The defaults go into a new folder's tables; a user's template of the same name
    // stays as it is, and init run again writes nothing.
    void defaultsNeverOverwrite()
    {
        TestFolder folder(false);
        setUpProgramFolderTablesOnly(folder.path());
        {
            Table items(QStringLiteral("rbItem.DB"));
            items.setDatabaseName(folder.path());
            items.open();
            // A user's version of the card template with no items, stored under the default's
            // name.
            ReportTemplate mine = DefaultTemplates::all().first();
            mine.items.clear();
            QVERIFY(TemplateStore::store(items, mine, false));
        }
        const QStringList written = TemplateStore::installDefaults(folder.path());
        // The card is missing from the names written because a template of that name was already
        // in the table.
        QCOMPARE(written, QStringList({DefaultTemplates::cardsA4Name(), DefaultTemplates::addressLabelsName(),
                                       DefaultTemplates::multiLabelsName()}));
        // A second install finds all three defaults present and writes nothing.
        QVERIFY(TemplateStore::installDefaults(folder.path()).isEmpty());

        Table items(QStringLiteral("rbItem.DB"));
        items.setDatabaseName(folder.path());
        items.open();
        const std::optional<ReportTemplate> card = TemplateStore::find(items, DefaultTemplates::cardName());
        QVERIFY(card);
        // The stored card is still the user's empty one.
        QVERIFY(card->items.isEmpty());
        // The user's card plus the three installed defaults.
        QCOMPARE(TemplateStore::names(items).size(), 4);
        QCOMPARE(TemplateStore::list(items).size(), 4);
        // Through the table and back, a template keeps its bytes.
        for (const ReportTemplate &t : DefaultTemplates::all().mid(1)) {
            const std::optional<ReportTemplate> stored = TemplateStore::find(items, t.name);
            QVERIFY(stored);
            QCOMPARE(writeTemplate(*stored), writeTemplate(t));
        }
    }

    // A preview finds a report item (type 1) of exactly that name in folder 0.
    void findByName_data()
    {
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        // Every other row changes one column of this matching row. Together they show that the
        // name match is exact in case and blanks, and that the folder, item type and Deleted field
        // all limit it.
        QTest::newRow("report item in folder 0") << "0" << "1" << "" << "Card" << true;
        QTest::newRow("other case of the name") << "0" << "1" << "" << "card" << false;
        QTest::newRow("blanks around the name") << "0" << "1" << "" << " Card" << false;
        QTest::newRow("other folder") << "3" << "1" << "" << "Card" << false;
        QTest::newRow("other item type") << "0" << "2" << "" << "Card" << false;
        // A filled Deleted field hides the row.
        QTest::newRow("deleted") << "0" << "1" << "2024-01-01" << "Card" << false;
        QTest::newRow("empty name") << "0" << "1" << "" << "" << false;
    }
    void findByName()
    {
        QFETCH(QString, folderId);
        QFETCH(QString, itemType);
        QFETCH(QString, deleted);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        TestFolder folder(false);
        setUpProgramFolderTablesOnly(folder.path());
        Table items(QStringLiteral("rbItem.DB"));
        items.setDatabaseName(folder.path());
        items.open();
        ReportTemplate t = DefaultTemplates::all().first();
        t.name = QStringLiteral("Card");
        // The row is written field by field rather than through TemplateStore::store, so folder,
        // item type and Deleted can be set to any value.
        items.append();
        items.setText(QStringLiteral("ItemId"), QStringLiteral("7"));
        items.setText(QStringLiteral("FolderId"), folderId);
        items.setText(QStringLiteral("Name"), t.name);
        items.setText(QStringLiteral("ItemType"), itemType);
        items.setText(QStringLiteral("Deleted"), deleted);
        items.setText(QStringLiteral("Template"), QString::fromUtf8(writeTemplate(t)));
        items.post();
        QCOMPARE(TemplateStore::find(items, asked).has_value(), found);
    }

    void storedNewerTemplateIsRefused()
    {
        TestFolder folder(false);
        setUpProgramFolderTablesOnly(folder.path());
        Table items(QStringLiteral("rbItem.DB"));
        items.setDatabaseName(folder.path());
        items.open();
        QVERIFY(TemplateStore::store(items, DefaultTemplates::all().first(), false));
        // In a fresh table the one stored template has the key 1.
        QVERIFY(items.findKey({QStringLiteral("1")}));
        items.edit();
        QString json = items.text(QStringLiteral("Template"));
        // Version 9 is newer than this reader's format 1, so the stored bytes must be refused.
        json.replace(QLatin1String("\"version\": 1"), QLatin1String("\"version\": 9"));
        items.setText(QStringLiteral("Template"), json);
        items.post();
        // find throws for such a row rather than returning no template.
        QVERIFY_THROWS_EXCEPTION(TemplateError, TemplateStore::find(items, DefaultTemplates::cardName()));
    }

    // Our own stocks are always there; the vendors' catalogue adds hundreds.
    void ownStocks()
    {
        const StockCatalogue own = StockCatalogue::ownStocks();
        // At least eight built-in stocks.
        QVERIFY(own.size() >= 8);
        // Looked up in lower case while the next lookup uses mixed case, so find matches ids in
        // any case.
        const LabelStock *card = own.find(QStringLiteral("kestrilo qsl-140x90"));
        QVERIFY(card);
        QCOMPARE(qRound(card->pageWidth.toMm()), 140);
        QCOMPARE(card->framesPerSheet(), 1);
        const LabelStock *four = own.find(QStringLiteral("Kestrilo QSL-140x90-A4x4"));
        QVERIFY(four);
        QCOMPARE(four->framesPerSheet(), 4);
        // Every frame lies on the page.
        for (const LabelStock &s : own.stocks())
            for (const QPointF &o : s.origins()) {
                // The 0.01 point margin allows for rounding in unit conversions.
                QVERIFY2(o.x() + s.width.toPt() <= s.pageWidth.toPt() + 0.01, qPrintable(s.id()));
                QVERIFY2(o.y() + s.height.toPt() <= s.pageHeight.toPt() + 0.01, qPrintable(s.id()));
            }
        // A folder without the catalogue gives our own stocks alone.
        QCOMPARE(StockCatalogue::load(QStringLiteral("/nonexistent")).size(), own.size());
    }

    void installedCatalogue()
    {
        // Skipped when the catalogue data is missing from disk.
        if (!QFileInfo::exists(StockCatalogue::glabelsFolder()))
            QSKIP("glabels-data is not installed (scripts/setup installs it)");
        const StockCatalogue c = StockCatalogue::load();
        QVERIFY2(c.size() > 1000, qPrintable(QString::number(c.size())));

        const LabelStock *avery = c.find(QStringLiteral("Avery 5160"));
        QVERIFY(avery);
        QCOMPARE(avery->framesPerSheet(), 30);
        QCOMPARE(avery->pageWidth, Distance::in(8.5));
        QCOMPARE(avery->width, Distance::in(2.625));
        QCOMPARE(avery->radius, Distance::in(0.0625));
        const QVector<QPointF> o = avery->origins();
        // Origin 3 has the x of origin 0 and lies one inch lower, so a row on this sheet holds
        // three frames.
        QCOMPARE(o[0], QPointF(Distance::in(0.15625).toPt(), Distance::in(0.5).toPt()));
        QCOMPARE(o[3], QPointF(Distance::in(0.15625).toPt(), Distance::in(1.5).toPt()));

        // A part that is only an equivalent of another gets its geometry.
        const LabelStock *equivalent = c.find(QStringLiteral("Avery 5260"));
        QVERIFY(equivalent);
        // A part listed only as equivalent to another takes over that part's layouts unchanged.
        QCOMPARE(equivalent->layouts, avery->layouts);

        // A sheet with two layouts: frames numbered row by row across both.
        const LabelStock *cd = c.find(QStringLiteral("Desmat A4ST-3CD"));
        QVERIFY(cd);
        QCOMPARE(cd->shape, LabelStock::Shape::Round);
        const QVector<QPointF> cds = cd->origins();
        QCOMPARE(cds.size(), 3);
        // Multiplying points by 25.4 / 72 gives millimetres. The three round frames of this sheet
        // are stacked at about 9, 92 and 175 mm from the top.
        QCOMPARE(qRound(cds[0].y() * 25.4 / 72), 9);
        QCOMPARE(qRound(cds[1].y() * 25.4 / 72), 92);
        // The second frame is at the same 9 mm from the left as the first, so the three frames
        // form one column.
        QCOMPARE(qRound(cds[1].x() * 25.4 / 72), 9);
        QCOMPARE(qRound(cds[2].y() * 25.4 / 72), 175);
    }

private:
    static void setUpProgramFolderTablesOnly(const QString &path);
};

#include "storage/Layouts.h"

// Creates every fixed table, with its fields and indexes, in the given folder.
void TestTemplates::setUpProgramFolderTablesOnly(const QString &path)
{
    for (const Layouts::FixedTable &t : Layouts::fixedTables()) {
        Table table(t.fileName);
        table.setDatabaseName(path);
        table.createTable(t.fields, t.indexes);
    }
}

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
