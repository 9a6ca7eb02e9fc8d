/*
 * Checks which country an ADIF import stores for a contact. Each row is one record, written after
 * a small header into a temporary folder. The call parser reads a copy of the test prefix rules
 * with the Antarctica lines removed, and the import looks countries up through that parser. The
 * single stored contact's Country is then read back from the reopened log and compared with the
 * row's column.
 */
#include "adif/AdifImport.h"
#include "adif/CountryLookup.h"
#include "callsign/CallParser.h"

#include "../common/ContactLogFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ContactLogFixture;

// The import takes the country from the call as the country update does: where the
// parser's first result has no name, the file's COUNTRY is kept, wherever it stands.
class TestImportCountry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void country_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("country");

        // The first two rows differ only in where COUNTRY stands, so the kept value cannot depend
        // on reading COUNTRY before or after CALL.
        QTest::newRow("entity code without an entry, COUNTRY first")
            << QByteArray("<COUNTRY:10>Antarctica<CALL:9>K9XYZ/ANT<BAND:3>20m<eor>") << "Antarctica";
        QTest::newRow("entity code without an entry, COUNTRY last")
            << QByteArray("<CALL:9>K9XYZ/ANT<BAND:3>20m<COUNTRY:10>Antarctica<eor>") << "Antarctica";
        QTest::newRow("placed call replaces an earlier COUNTRY")
            << QByteArray("<COUNTRY:3>Foo<CALL:6>KH6ABC<BAND:3>20m<eor>") << "Hawaii";
        QTest::newRow("maritime mobile keeps COUNTRY")
            << QByteArray("<COUNTRY:3>Sea<CALL:8>K9XYZ/MM<BAND:3>20m<eor>") << "Sea";
    }

    void country()
    {
        QFETCH(QByteArray, record);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');

        // The rules' prefix table without Antarctica, so "/ANT" names no entry.
        QFile rules(QStringLiteral(KESTRILO_TEST_DATA "/prefix_rules.lst"));
        QVERIFY(rules.open(QIODevice::ReadOnly));
        // Every line naming Antarctica is dropped and every other line is kept with its break, so
        // "/ANT" matches no entry and the file's COUNTRY has to stand.
        QByteArray table;
        for (const QByteArray &line : rules.readAll().split('\n'))
            if (!line.contains("|Antarctica|"))
                table += line + '\n';
        QFile prefix(folder + QStringLiteral("prefix.lst"));
        QVERIFY(prefix.open(QIODevice::WriteOnly));
        prefix.write(table);
        prefix.close();
        TCallParser parser(folder);
        parser.setPrefixFile(QStringLiteral("prefix.lst"));

        QFile adif(folder + QStringLiteral("in.adi"));
        QVERIFY(adif.open(QIODevice::WriteOnly));
        // Date and start time come first, so each row's record only has to add the call, the band
        // and the country.
        adif.write("Test\n<EOH>\n<QSO_DATE:8>20240101<TIME_ON:4>1000" + record + '\n');
        adif.close();

        auto log = createLog(folder);
        AdifImport import;
        import.setCountryLookup(countryLookupOf(parser));
        import.run(*log, adif.fileName());
        // A count of exactly one shows the record was accepted, so the Country read next belongs
        // to it.
        QCOMPARE(import.storedCount(), qint64(1));
        QTEST(openLog(folder)->text(QStringLiteral("Country")), "country");
    }
};

QTEST_GUILESS_MAIN(TestImportCountry)
#include "tst_importcountry.moc"
