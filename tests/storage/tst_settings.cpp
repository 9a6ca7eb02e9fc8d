/*
 * Checks the store's settings helpers against exact bytes and strings. ProfileFile reads and
 * rewrites sections of an ini file, ColorText turns colour names, $hex and decimal text into
 * 32-bit values and back, readLookupList splits a text file into lines, TableNames strips a table
 * name down to its log name, and listLogs gathers a folder's ini files. Each test writes its input
 * into a TestFolder and compares the exact result, so line ends, letter case and sort order are
 * all part of what is checked. Data-driven tests pair a _data slot that adds rows with a slot that
 * fetches one row per run.
 */
#include "TestFolder.h"

#include "storage/ColorText.h"
#include "storage/LogList.h"
#include "storage/LookupList.h"
#include "storage/ProfileFile.h"
#include "storage/StoreError.h"
#include "storage/TableNames.h"

#include <QFile>
#include <QtTest>


// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readRules_data();
    void readRules();
    void writeRules_data();
    void writeRules();
    void unwritableFile();
    void colorText_data();
    void colorText();
    void colorTextRefusesGarbage_data();
    void colorTextRefusesGarbage();
    void lookupList_data();
    void lookupList();
    void logNames_data();
    void logNames();
    void logList();
};

void TestSettings::readRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<default>" when the default comes back

    // One file serves most rows. It has CRLF line ends, a key with a blank before its equals sign
    // and a padded value, paired and unpaired quotes, a value holding a second equals sign, and a
    // second section whose UserID must not be found under Settings.
    const QByteArray ini = "[Settings]\r\nActive Log=MyLog.db\r\nLog Name =  Spaced  \r\nQ1=\"quoted\"\r\nQ2='single'\r\n"
                           "Q3=\"half\r\nQ4=a=b\r\n[QRZ]\r\nUserID=k1abc\r\n";
    QTest::newRow("plain") << ini << "Settings" << "Active Log" << "MyLog.db";
    QTest::newRow("section and key in other capitals") << ini << "SETTINGS" << "active log" << "MyLog.db";
    // The key in the file is "Log Name " with a trailing blank, yet "Log Name" finds it, so blanks
    // are trimmed around the key as well as around the value.
    QTest::newRow("blanks trimmed") << ini << "Settings" << "Log Name" << "Spaced";
    QTest::newRow("double quotes dropped") << ini << "Settings" << "Q1" << "quoted";
    QTest::newRow("single quotes dropped") << ini << "Settings" << "Q2" << "single";
    QTest::newRow("unpaired quote kept") << ini << "Settings" << "Q3" << "\"half";
    QTest::newRow("text after the first equals sign") << ini << "Settings" << "Q4" << "a=b";
    // The lookup is bound to the section asked for, so a key under [QRZ] counts as missing when
    // asked for under Settings.
    QTest::newRow("key of another section") << ini << "Settings" << "UserID" << "<default>";
    QTest::newRow("missing key") << ini << "QRZ" << "Password" << "<default>";
    // For empty content readRules writes no file, so this row reads from a path that does not
    // exist.
    QTest::newRow("missing file") << QByteArray() << "Settings" << "Active Log" << "<default>";
    // Lines before any section header belong to no section, and a line without an equals sign,
    // such as foo, is passed over.
    QTest::newRow("no sections") << QByteArray("Active Log=x\nfoo\n") << "Settings" << "Active Log" << "<default>";
    // The explicit length of 38 keeps the embedded NUL bytes, which the plain C-string constructor
    // would stop at. The value v, NUL, al must read back as val.
    QTest::newRow("garbage and NUL bytes") << QByteArray("\x01\x02[Set\0tings]\n\xff\xfe=\n[Settings]\nKey=v\0al\n", 38)
                                           << "Settings" << "Key" << "val";
    // A lone CR and a lone LF each end a line here, so B is still found with the value 2.
    QTest::newRow("LF and CR line ends") << QByteArray("[Settings]\rA=1\nB=2\r") << "Settings" << "B" << "2";
    // A 5000-character value comes back as its first 2047 characters.
    QTest::newRow("value cut to 2047") << (QByteArray("[S]\nK=") + QByteArray(5000, 'x') + "\n") << "S" << "K" << QString(2047, QLatin1Char('x'));
    // The single byte 0xE9 is not valid UTF-8, and the test expects it read as Latin-1 é.
    QTest::newRow("Latin-1 file") << QByteArray("[S]\nName=Jos\xe9\n") << "S" << "Name" << QStringLiteral("José");
}

void TestSettings::readRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TestFolder folder(false);
    if (!content.isEmpty())
        folder.write(QStringLiteral("x.ini"), content);
    const QString value = ProfileFile(folder.file(QStringLiteral("x.ini"))).readString(section, key, QStringLiteral("<default>"));
    QCOMPARE(value, expected);
}

void TestSettings::writeRules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Writing to a missing file creates it with a section header, CRLF line ends and the key
    // followed by = even when the value is empty.
    QTest::newRow("creates file and section") << QByteArray() << "Settings" << "Active Log" << ""
                                              << QByteArray("[Settings]\r\nActive Log=\r\n");
    // The key is matched without regard to case, and its line is rewritten with the caller's
    // spelling. The section header keeps the file's spelling, [Settings], although the caller
    // passed SETTINGS, and the other keys stay in place.
    QTest::newRow("replaces the value, keeps the key's spelling of the caller")
        << QByteArray("[Settings]\r\nactive log=old.db\r\nOther=1\r\n") << "SETTINGS" << "Active Log" << "new.db"
        << QByteArray("[Settings]\r\nActive Log=new.db\r\nOther=1\r\n");
    // A new key goes after the last key of its own section, before the blank line. The whole file
    // comes back with CRLF even where it had bare LF.
    QTest::newRow("adds to its own section, not the last")
        << QByteArray("[QRZ]\nUserID=a\n\n[LookFeel]\nNormalColor=clRed\n") << "QRZ" << "Password" << "pw"
        << QByteArray("[QRZ]\r\nUserID=a\r\nPassword=pw\r\n\r\n[LookFeel]\r\nNormalColor=clRed\r\n");
    // A section that is not in the file is appended after one blank line.
    QTest::newRow("adds the section at the end")
        << QByteArray("[QRZ]\r\nUserID=a\r\n") << "Settings" << "Active Log" << "x.db"
        << QByteArray("[QRZ]\r\nUserID=a\r\n\r\n[Settings]\r\nActive Log=x.db\r\n");
}

void TestSettings::writeRules()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TestFolder folder(false);
    if (!before.isEmpty())
        folder.write(QStringLiteral("x.ini"), before);
    const ProfileFile ini(folder.file(QStringLiteral("x.ini")));
    ini.writeString(section, key, value);
    QCOMPARE(folder.read(QStringLiteral("x.ini")), after);
    // Reading back through the same object returns the value just written.
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), value);
}

void TestSettings::unwritableFile()
{
    // A folder in the file's place cannot be written, even by root.
    TestFolder folder(false);
    const QString path = folder.file(QStringLiteral("Kestrilo.ini"));
    QVERIFY(QDir().mkpath(path));
    try {
        ProfileFile(path).writeString(QStringLiteral("Settings"), QStringLiteral("Active Log"), QString());
        QFAIL("wrote");
    } catch (const FileError &e) {
        // The message carries the full path that could not be written.
        QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(path));
    }
}

void TestSettings::colorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("written");
    // Each row converts text to value and value back to written. The written form differs from the
    // text where a name exists for the value, where a name is given in other capitals, or where a
    // number is written back as $ with eight upper-case hex digits.
    QTest::newRow("name") << "clWindow" << quint32(0x80000005) << "clWindow";
    QTest::newRow("name in other capitals") << "CLRED" << quint32(0x000000FF) << "clRed";
    QTest::newRow("last name") << "clNone" << quint32(0x1FFFFFFF) << "clNone";
    QTest::newRow("3D name") << "cl3DDkShadow" << quint32(0x80000015) << "cl3DDkShadow";
    // toText prefers a name whenever the value has one, so $00FFFFFF comes back as clWhite.
    QTest::newRow("hex that is a name") << "$00FFFFFF" << quint32(0x00FFFFFF) << "clWhite";
    QTest::newRow("hex without a name") << "$00123456" << quint32(0x00123456) << "$00123456";
    QTest::newRow("small hex digits") << "$00abcdef" << quint32(0x00ABCDEF) << "$00ABCDEF";
    // 4210752 is 64·65536 + 64·256 + 64, which is 0x00404040.
    QTest::newRow("decimal") << "4210752" << quint32(0x00404040) << "$00404040";
    // A negative number is taken as 32-bit two's complement: 2^32 − 16777201 = 4278190095 =
    // 0xFF00000F.
    QTest::newRow("negative decimal") << "-16777201" << quint32(0xFF00000F) << "$FF00000F";
}

void TestSettings::colorText()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QFETCH(QString, written);
    QCOMPARE(ColorText::fromText(text), value);
    QCOMPARE(ColorText::toText(value), written);
}

void TestSettings::colorTextRefusesGarbage_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown name") << "clPink";
    QTest::newRow("empty") << "";
    QTest::newRow("bad hex") << "$GG";
    // $1FFFFFFFF has nine hex digits, more than 32 bits can hold.
    QTest::newRow("too large") << "$1FFFFFFFF";
}

void TestSettings::colorTextRefusesGarbage()
{
    QFETCH(QString, text);
    try {
        ColorText::fromText(text);
        QFAIL("converted");
    } catch (const ConvertError &e) {
        // Every refusal gives the same message quoting the text, so the empty row expects '' in
        // it.
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void TestSettings::lookupList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("entries");
    // A final line end does not add an empty entry after the last line.
    QTest::newRow("three lines and a final line end") << QByteArray("20M\r\n40M\r\n80M\r\n") << QStringList{"20M", "40M", "80M"};
    QTest::newRow("no final line end") << QByteArray("20M\r\n40M") << QStringList{"20M", "40M"};
    QTest::newRow("CR alone") << QByteArray("20M\r40M\r") << QStringList{"20M", "40M"};
    // Entries are neither trimmed nor skipped, so leading and trailing blanks and the empty line
    // between entries are kept.
    QTest::newRow("blank lines and blanks kept") << QByteArray(" 20M \r\n\r\n40M\r\n") << QStringList{" 20M ", "", "40M"};
    // Reading stops at the Ctrl-Z byte, 0x1A, and lines after it are dropped.
    QTest::newRow("Ctrl-Z ends the file") << QByteArray("20M\r\n\x1a" "40M\r\n") << QStringList{"20M"};
    // An empty file gives one empty entry, not an empty list.
    QTest::newRow("empty file") << QByteArray() << QStringList{""};
}

void TestSettings::lookupList()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, entries);
    TestFolder folder(false);
    folder.write(QStringLiteral("band.txt"), content);
    QCOMPARE(readLookupList(folder.file(QStringLiteral("band.txt"))), entries);
}

void TestSettings::logNames_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("log");
    QTest::newRow("plain") << "MyLog.db" << "MyLog";
    // The .db suffix is matched without regard to case.
    QTest::newRow("capitals") << "MyLog.DB" << "MyLog";
    // Everything up to the last backslash is dropped, even on a system whose separator is /.
    QTest::newRow("path") << "C:\\Logs\\MyLog.db" << "MyLog";
    QTest::newRow("drive") << "C:MyLog.db" << "MyLog";
    // Each .db is removed, not just the last: a.dbb.db becomes a plus b, that is ab.
    QTest::newRow("every .db") << "a.dbb.db" << "ab";
}

void TestSettings::logNames()
{
    QFETCH(QString, table);
    QFETCH(QString, log);
    QCOMPARE(TableNames::logNameOfTable(table), log);
}

void TestSettings::logList()
{
    TestFolder folder(false);
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\nActive Log=a.db\n");
    // Two names that differ only in case are separate files on this file system, yet the expected
    // list has one KESTRILO row with the description listed.
    folder.write(QStringLiteral("KESTRILO.INI"), "[Settings]\nDescription=listed\n");
    folder.write(QStringLiteral("Home.ini"), "[Settings]\nDescription=Home station\nLocation=FN31\n");
    folder.write(QStringLiteral("Bare.ini"), "");
    // A file whose name starts with a dot is still listed, under the name .hidden.
    folder.write(QStringLiteral(".hidden.ini"), "[Settings]\nDescription=hidden\n");
    // Every ini suffix is stripped, whatever its case: twice.ini.INI lists as twice.
    folder.write(QStringLiteral("twice.ini.INI"), "");
    // Only ini files are listed, so notes.txt is left out.
    folder.write(QStringLiteral("notes.txt"), "");
    folder.write(QStringLiteral("alpha.ini"), "");
    folder.write(QStringLiteral("home2.ini"), "");
    // Sorted by name without regard to case.
    const QVector<LogEntry> logs = listLogs(folder.path());
    QStringList rows;
    // Each row joins name, description and location, so an empty file such as Bare.ini gives two
    // empty fields.
    for (const LogEntry &l : logs)
        rows << l.name + QLatin1Char('|') + l.description + QLatin1Char('|') + l.location;
    QCOMPARE(rows, (QStringList{".hidden|hidden|", "alpha||", "Bare||", "Home|Home station|FN31", "home2||", "KESTRILO|listed|",
                                "twice||"}));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
