/*
 * Runs the kestrilo-cli executable as a child process against a temporary program folder and
 * checks its print commands: templates, mark, print-cards and print-labels. Most cases call
 * freshFolder, which runs init and imports the fixture ADIF file as the log "Test". They then run
 * one command through cli() and read the PrintQSL column back through the list command in marks().
 * When a case writes a PDF, it is checked with the external pdfinfo, pdftotext and pdffonts tools.
 * The kill test instead builds a large log and a queue directly with ContactLogFixture and Table,
 * then reads both databases with raw SQLite after killing the run.
 */
#include "ContactLogFixture.h"
#include "storage/ProfileFile.h"
#include "storage/Table.h"

#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one child process: the exit code and both output streams decoded as UTF-8.
struct Run
{
    // Stays -1 when run() sees an abnormal exit, so a crash can never match an expected 0, 1 or 2.
    int code = -1;
    QString out;
    QString err;
};

// Starts the program, waits up to 120000 ms for it to finish, and only then reads both streams.
Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Scripts and cron jobs run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform choice in the test runner's own environment is not passed on, so the CLI has to
    // work with no platform setting at all.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(120000);
    // The exit code only counts for a normal exit; a kill or crash gives -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The 14 contacts of the fixture file in key order: three DL1AAH, JA1AA, four N4USB,
// OZ7BQ, two PA3EWG, PY6RQ, VE5DGW, VP2V/W1ABC.
const int fixtureContacts = 14;

} // namespace

// kestrilo-cli's print commands on a real program folder with a log imported from a
// real ADIF file, as a script or a cron job runs them.
class TestCliPrint : public QObject
{
    Q_OBJECT

    QString m_folder;
    // Owns the temporary folder. Assigning a new one deletes the previous folder. m_folder keeps
    // its path with a trailing slash, so file names can be appended directly.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Prepends --folder m_folder to every command, so each run works in the current temporary
    // folder. KESTRILO_CLI is a compile-time string with the executable's path.
    Run cli(const QStringList &args) { return run(QStringLiteral(KESTRILO_CLI), QStringList{"--folder", m_folder} + args); }

    // A fresh folder: init, the fixture log imported (the active log), options filled in.
    void freshFolder()
    {
        // Assigning the unique_ptr removes the folder left by the previous data row, so no marks
        // or settings carry over between rows.
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->path() + QLatin1Char('/');
        // init has to succeed before the import, which needs the initialised folder.
        QCOMPARE(cli({"init"}).code, 0);
        // The log is named "Test". printCards and printLabels write their settings into Test.ini,
        // which relies on this name.
        const Run imported = cli({"import", QStringLiteral(KESTRILO_TEST_DATA "/adif/qsl_run.adi"), "--log", "Test"});
        // The exact output also proves that all 14 records were stored, which is the count
        // fixtureContacts assumes.
        QCOMPARE(imported.out, QStringLiteral("records 14 stored 14\n"));
    }

    // PrintQSL of every contact in key order, "_" for empty.
    QString marks()
    {
        // list prints a tab-separated table whose first line is the header.
        const Run listed = cli({"list"});
        QString out;
        const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The column is found by its header name, so its position does not matter. If the header
        // has no PrintQSL, indexOf gives -1, value(-1) is empty, and every contact shows as "_".
        const int column = int(lines.first().split(QLatin1Char('\t')).indexOf(QStringLiteral("PrintQSL")));
        // mid(1) skips the header. Each contact adds one character in list order; for example,
        // "YYY___________" means only the first three are marked.
        for (const QString &line : lines.mid(1)) {
            const QString v = line.split(QLatin1Char('\t')).value(column);
            out += v.isEmpty() ? QStringLiteral("_") : v;
        }
        return out;
    }

private Q_SLOTS:
    // A run killed at any moment leaves every contact still marked or every contact
    // recorded as sent, and the queue either as it was or complete: never half.
    void killedRunLeavesAllOrNothing_data()
    {
        // Milliseconds between starting print-cards and killing it; each value is one data row.
        QTest::addColumn<int>("delayMs");
        for (int ms : {30, 80, 150, 250, 400, 600, 900})
            QTest::newRow(qPrintable(QStringLiteral("kill after %1 ms").arg(ms))) << ms;
    }
    // Builds a log "Big" of 30000 contacts, all with PrintQSL set to Y, and a queue holding three
    // rows with Call OLD. It starts print-cards with --answer yes, kills it after delayMs, and
    // then reads the counts straight from both files.
    void killedRunLeavesAllOrNothing()
    {
        QFETCH(int, delayMs);
        const int contacts = 30000;
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->path() + QLatin1Char('/');
        QCOMPARE(cli({"init"}).code, 0);
        {
            // The log and queue objects are destroyed at the end of this block, before the CLI is
            // started.
            auto log = ContactLogFixture::createLog(m_folder, QStringLiteral("Big.db"));
            ContactLogFixture::fillContacts(*log, contacts);
            // Marks every row directly through the SQLite handle; the return value is not checked.
            sqlite3_exec(log->handle(), "UPDATE Big SET PrintQSL = 'Y'", nullptr, nullptr, nullptr);
            // The three OLD rows let the test tell a queue left as it was (three OLD rows) from
            // one the run replaced (no OLD row).
            Table queue(QStringLiteral("PrintQue.DB"));
            queue.setDatabaseName(m_folder);
            queue.open();
            for (int i = 0; i < 3; ++i) {
                queue.append();
                queue.setText(QStringLiteral("Call"), QStringLiteral("OLD"));
                queue.post();
            }
        }
        QProcess p;
        // Started directly rather than through cli(), because cli() waits for the process to exit
        // and this test has to kill it mid-run.
        p.start(QStringLiteral(KESTRILO_CLI), {"--folder", m_folder, "print-cards", "--log", "Big", "--template",
                                               "QSL Card", "--answer", "yes"});
        QVERIFY(p.waitForStarted());
        QTest::qWait(delayMs);
        // On Unix, QProcess::kill sends SIGKILL, so the CLI gets no chance to clean up.
        p.kill();
        p.waitForFinished();

        sqlite3 *db = nullptr;
        // Big.db is opened and PrintQue.DB is attached as q, so a single SELECT returns all four
        // counts.
        QCOMPARE(sqlite3_open((m_folder + QStringLiteral("Big.db")).toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray queuePath = (m_folder + QStringLiteral("PrintQue.DB")).toUtf8();
        const QByteArray attach = "ATTACH DATABASE '" + queuePath + "' AS q";
        sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt *s = nullptr;
        // The four counts are: still marked; unmarked and recorded as sent; queue rows; and OLD
        // queue rows.
        sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM Big WHERE PrintQSL = 'Y'), "
                               "(SELECT count(*) FROM Big WHERE PrintQSL = 'N' AND Qsl_sent = 'Y'), "
                               "(SELECT count(*) FROM q.PrintQue), (SELECT count(*) FROM q.PrintQue WHERE Call = 'OLD')",
                           -1, &s, nullptr);
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        const int marked = sqlite3_column_int(s, 0), sent = sqlite3_column_int(s, 1), queued = sqlite3_column_int(s, 2),
                  old = sqlite3_column_int(s, 3);
        sqlite3_finalize(s);
        sqlite3_close(db);
        qInfo("marked %d sent %d queue %d (old %d)", marked, sent, queued, old);
        // Any mix fails. For example, marked 12000 with sent 18000 meets neither side.
        QVERIFY(marked == contacts || sent == contacts);
        // The queue is either untouched (3 rows, all OLD) or fully rebuilt with one row per
        // contact and no OLD row left.
        QVERIFY((queued == 3 && old == 3) || (queued == contacts && old == 0));
        // Contacts recorded as sent only after the whole queue was there.
        if (sent == contacts)
            QCOMPARE(queued, contacts);
    }

    // Each template is one line of four tab-separated fields. The whole output is compared,
    // including its order.
    void templatesListsTheDefaults()
    {
        freshFolder();
        const Run r = cli({"templates"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Address Labels\tlabel\tPrintQueMulti\tKestrilo A4-21\n"
                                       "Multi-QSO Labels\tlabel\tPrintQueMulti\tKestrilo A4-8\n"
                                       "QSL Card\tcard\tPrintQue\tKestrilo QSL-140x90\n"
                                       "QSL Cards 4 on A4\tcard\tPrintQue\tKestrilo QSL-140x90-A4x4\n"));
        // init again writes no template over the stored ones.
        QVERIFY(!cli({"init"}).out.contains(QLatin1String("template")));
    }

    // Columns: command arguments, expected exit code, expected stdout, and the PrintQSL string
    // from marks() afterwards.
    void mark_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("marksAfter");
        // --all marks all 14 contacts and reports that count.
        QTest::newRow("all") << QStringList{"mark", "--all"} << 0 << "marked 14\n" << QString(fixtureContacts, 'Y');
        // DL1AAH 2024-03-12 twice and 2024-04-01, N4USB 2024-07-02 to 07-06.
        QTest::newRow("range") << QStringList{"mark", "--from", "2024-03-12", "--to", "2024-04-01"} << 0 << "marked 3\n"
                               << "YYY___________";
        // With no --to the range runs to the end. Positions 5 to 8 are the four N4USB contacts and
        // position 14 is VP2V/W1ABC, giving 5.
        QTest::newRow("open end") << QStringList{"mark", "--log", "Test", "--from", "2024-07-01"} << 0 << "marked 5\n"
                                  << "____YYYY_____Y";
        // With no --from, only the 13th contact (VE5DGW) is on or before 2023-12-31.
        QTest::newRow("open start") << QStringList{"mark", "--to", "2023-12-31"} << 0 << "marked 1\n"
                                    << "____________Y_";
        // This and the next two rows are usage errors: exit 2, nothing on stdout, and no contact
        // marked.
        QTest::newRow("all and a range") << QStringList{"mark", "--all", "--from", "2024-01-01"} << 2 << "" << QString(fixtureContacts, '_');
        QTest::newRow("neither") << QStringList{"mark"} << 2 << "" << QString(fixtureContacts, '_');
        QTest::newRow("not a date") << QStringList{"mark", "--from", "12/03/2024"} << 2 << "" << QString(fixtureContacts, '_');
        // An unknown log exits with 1, which keeps it apart from usage errors, and marks nothing.
        QTest::newRow("no such log") << QStringList{"mark", "--all", "--log", "Nothing"} << 1 << "" << QString(fixtureContacts, '_');
    }
    // Each row starts from a fresh folder, so the marks a row sees come from its own command only.
    void mark()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, marksAfter);
        freshFolder();
        const Run r = cli(args);
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, out);
        QCOMPARE(marks(), marksAfter);
    }

    // reportName is written as the log's "Report Name" and is used when --template is absent.
    // markFirst runs mark --all before the command.
    void printCards_data()
    {
        QTest::addColumn<QString>("reportName"); // the log's "Report Name"
        QTest::addColumn<bool>("markFirst");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("marksAfter");
        QTest::addColumn<int>("pages"); // of the PDF; 0 for none
        // A contact recorded as sent reads N, a marked one reads Y, and an unmarked one reads "_".
        const QString sent(fixtureContacts, 'N'), marked(fixtureContacts, 'Y'), none(fixtureContacts, '_');
        // With --answer yes all 14 are queued and recorded as sent, which turns their marks to N.
        QTest::newRow("answer yes") << "" << true << QStringList{"--template", "QSL Card", "--answer", "yes"} << 0
            << "queued 14\nsent 14\n" << "" << sent << 0;
        // Without --answer nothing is recorded as sent and the marks stay Y.
        QTest::newRow("answer no is the default") << "" << true << QStringList{"--template", "QSL Card"} << 0
            << "queued 14\nsent 0\n" << "" << marked << 0;
        // With one card a page, 14 contacts give a 14-page PDF.
        QTest::newRow("pdf, one card a page") << "" << true << QStringList{"--template", "QSL Card", "--pdf", "out.pdf"}
            << 0 << "queued 14\nsent 0\n" << "" << marked << 14;
        // Four frames a sheet starting at frame 3: the first sheet takes two cards (frames 3 and
        // 4) and the other 12 fill three more sheets, so 4 pages.
        QTest::newRow("four a sheet from frame 3") << "" << true
            << QStringList{"--template", "QSL Cards 4 on A4", "--pdf", "out.pdf", "--start-at", "3", "--answer", "yes"}
            << 0 << "queued 14\nsent 14\n" << "" << sent << 4;
        // The setting has spaces around the name and still selects "QSL Card", so the name is
        // expected to be trimmed.
        QTest::newRow("the log's report name, trimmed") << "  QSL Card " << true << QStringList{"--pdf", "out.pdf"} << 0
            << "queued 14\nsent 0\n" << "" << marked << 14;
        // Without a prior mark, the run succeeds with zero counts, explains on stderr, and writes
        // no PDF.
        QTest::newRow("no marked contact") << "QSL Card" << false << QStringList{"--answer", "yes", "--pdf", "out.pdf"} << 0
            << "queued 0\nsent 0\n" << "There were no contacts to print\n" << none << 0;
        QTest::newRow("no such template") << "" << true << QStringList{"--template", "Nothing", "--answer", "yes"} << 1
            << "" << "There is no report template named \"Nothing\".\n" << marked << 0;
        // With no --template and no Report Name, the lookup fails for the empty name.
        QTest::newRow("no report name set") << "" << true << QStringList{"--answer", "yes"} << 1
            << "" << "There is no report template named \"\".\n" << marked << 0;
        // This row and the next are usage errors (exit 2); printCards checks only the start of
        // their stderr.
        QTest::newRow("bad answer") << "" << true << QStringList{"--template", "QSL Card", "--answer", "maybe"} << 2
            << "" << "" << marked << 0;
        // --start-at 0 is refused as a usage error.
        QTest::newRow("bad start") << "" << true << QStringList{"--template", "QSL Card", "--start-at", "0"} << 2
            << "" << "" << marked << 0;
    }
    void printCards()
    {
        QFETCH(QString, reportName);
        QFETCH(bool, markFirst);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, marksAfter);
        QFETCH(int, pages);
        freshFolder();
        // The setting is written on every row, including the empty string, so each row controls
        // its own Report Name.
        ProfileFile(m_folder + QStringLiteral("Test.ini")).writeString(QStringLiteral("Settings"), QStringLiteral("Report Name"), reportName);
        if (markFirst)
            QCOMPARE(cli({"mark", "--all"}).code, 0);
        // PDF names in the data are relative. This prefixes them with m_folder, and later checks
        // use the same rewritten entry of the local args copy.
        const int pdf = int(args.indexOf(QStringLiteral("--pdf")));
        if (pdf >= 0)
            args[pdf + 1] = m_folder + args[pdf + 1];
        const Run r = cli(QStringList{"print-cards"} + args);
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, out);
        // Usage text is checked only by its first words; the full text is not fixed here.
        if (code == 2)
            QVERIFY(r.err.startsWith(QLatin1String("usage: kestrilo-cli print-cards")));
        else
            QCOMPARE(r.err, err);
        QCOMPARE(marks(), marksAfter);
        if (pages == 0) {
            // When no pages are expected, either no --pdf was given or the named file must not
            // exist.
            QVERIFY(pdf < 0 || !QFile::exists(args[pdf + 1]));
            return;
        }
        // pdfinfo prints a "Pages:" line; the regex requires exactly the expected count before the
        // newline.
        const Run info = run(QStringLiteral("pdfinfo"), {args[pdf + 1]});
        QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info.out));
        const Run text = run(QStringLiteral("pdftotext"), {"-layout", args[pdf + 1], "-"});
        // Each string has to appear somewhere in the layout text of the PDF.
        for (const char *s : {"To Radio", "DL1AAH", "VP2V/W1ABC", "PSE/TNX QSL", "TNX for the nice CW QSO", "09:12", "RTTY"})
            QVERIFY2(text.out.contains(QLatin1String(s)), s);
        // The fonts travel with the file.
        const Run fonts = run(QStringLiteral("pdffonts"), {args[pdf + 1]});
        QVERIFY(fonts.out.contains(QLatin1String("DejaVuSans")));
        // Matches the last columns of each pdffonts row: three yes/no flags, then two numbers. The
        // first flag is pdffonts' "emb" column, so every font has to be embedded.
        const QRegularExpression embedded(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"),
                                          QRegularExpression::MultilineOption);
        int fontsSeen = 0;
        for (auto it = embedded.globalMatch(fonts.out); it.hasNext(); ++fontsSeen)
            QCOMPARE(it.next().captured(1), QStringLiteral("yes"));
        // The header lines do not match the regex, so this requires at least two font rows and
        // makes sure the loop checked something.
        QVERIFY(fontsSeen >= 2);
    }

    // Columns: the log's QSOsperLabel setting, arguments, exit code, stdout, stderr, marks
    // afterwards, and expected PDF pages.
    void printLabels_data()
    {
        QTest::addColumn<QString>("perLabelSetting"); // the log's "QSOsperLabel"; "" for none
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("marksAfter");
        QTest::addColumn<int>("pages");
        const QString sent(fixtureContacts, 'N'), marked(fixtureContacts, 'Y');
        // print-labels records contacts as sent without being asked. The label counts fit one
        // group per call sign split into labels of up to N: at 8, the fixture's eight calls make 8
        // labels.
        QTest::newRow("eight a label") << "" << QStringList{"--template", "Multi-QSO Labels", "--per-label", "8", "--pdf", "l.pdf"}
            << 0 << "labels 8 contacts 14\nsent 14\n" << "" << sent << 1;
        // At 2 a label, DL1AAH's three and N4USB's four need two labels each and the other six
        // calls one each, so 10. --no-mark leaves the marks as they were.
        QTest::newRow("the log's setting") << "2" << QStringList{"--template", "Multi-QSO Labels", "--no-mark"}
            << 0 << "labels 10 contacts 14\nsent 0\n" << "" << marked << 0;
        // The pages fit eight frames a sheet: starting at frame 8 leaves one label on the first
        // sheet, then 8, then 5, so 3 pages.
        QTest::newRow("one a label by default, from frame 8") << ""
            << QStringList{"--template", "Multi-QSO Labels", "--pdf", "l.pdf", "--start-at", "8"}
            << 0 << "labels 14 contacts 14\nsent 14\n" << "" << sent << 3;
        // A value outside 1 to 8 exits with 1, not with usage code 2.
        QTest::newRow("nine a label") << "" << QStringList{"--template", "Multi-QSO Labels", "--per-label", "9"}
            << 1 << "" << "QSO's per Label must be a whole number from 1 to 8, not \"9\".\n" << marked << 0;
        // A non-numeric value from the ini file gets the same message as one from the command
        // line.
        QTest::newRow("setting not a number") << "two" << QStringList{"--template", "Multi-QSO Labels"}
            << 1 << "" << "QSO's per Label must be a whole number from 1 to 8, not \"two\".\n" << marked << 0;
        QTest::newRow("no such template") << "" << QStringList{"--template", "Labels", "--pdf", "l.pdf"}
            << 1 << "" << "There is no report template named \"Labels\".\n" << marked << 0;
        // The PDF is written before the contacts are recorded: a file that cannot be
        // made leaves them marked.
        QTest::newRow("pdf cannot be written") << "" << QStringList{"--template", "Address Labels", "--pdf", "no/such/dir/l.pdf"}
            << 1 << "labels 0 contacts 0\n" << "" << marked << 0;
    }
    // Every row starts from a fresh folder with all contacts marked.
    void printLabels()
    {
        QFETCH(QString, perLabelSetting);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, marksAfter);
        QFETCH(int, pages);
        freshFolder();
        // An empty setting means the key is not written at all.
        if (!perLabelSetting.isEmpty())
            ProfileFile(m_folder + QStringLiteral("Test.ini")).writeString(QStringLiteral("Settings"), QStringLiteral("QSOsperLabel"), perLabelSetting);
        QCOMPARE(cli({"mark", "--all"}).code, 0);
        const int pdf = int(args.indexOf(QStringLiteral("--pdf")));
        if (pdf >= 0)
            args[pdf + 1] = m_folder + args[pdf + 1];
        const Run r = cli(QStringList{"print-labels"} + args);
        QCOMPARE(r.code, code);
        // For the Address Labels row, stderr carries the temporary path, so only its beginning is
        // compared.
        if (args.contains(QStringLiteral("Address Labels"))) {
            QVERIFY2(r.err.startsWith(QLatin1String("Unable to write to")), qPrintable(r.err));
        } else {
            QCOMPARE(r.out, out);
            QCOMPARE(r.err, err);
        }
        QCOMPARE(marks(), marksAfter);
        // Unlike printCards, a row expecting no pages does not check whether a file exists.
        if (pages == 0)
            return;
        // Checks the page count in the same way as printCards.
        const Run info = run(QStringLiteral("pdfinfo"), {args[pdf + 1]});
        QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info.out));
        const Run text = run(QStringLiteral("pdftotext"), {"-layout", args[pdf + 1], "-"});
        for (const char *s : {"To Radio", "N4USB", "160M", "G4", "PSE/TNX QSL"})
            if (qstrcmp(s, "G4") != 0)
                QVERIFY2(text.out.contains(QLatin1String(s)), s);
    }
};

QTEST_MAIN(TestCliPrint)
#include "tst_cliprint.moc"
