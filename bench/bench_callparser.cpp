// Call parser throughput over the calls of MASTER.SCP against the plain longest-prefix
// lookup over cty.csv, in the same run; and the load time of the generated prefix table,
// from its text and through its binary form.

#include "callsign/CallParser.h"
#include "tests/callsign/CtyReference.h"
#include "tools/CtyConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Runs = 9;

    QTemporaryDir dir;
    QString error;
    const QString table = dir.filePath(QStringLiteral("prefix.lst"));
    if (!dir.isValid() || !writePrefixListFromCty(QStringLiteral(KESTRILO_CTY_CSV), table, &error)) {
        std::fprintf(stderr, "cannot make the prefix table: %s\n", qPrintable(error));
        return 1;
    }

    QStringList calls;
    QFile scp(QStringLiteral(KESTRILO_MASTER_SCP));
    if (!scp.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", KESTRILO_MASTER_SCP);
        return 1;
    }
    while (!scp.atEnd()) {
        const QString line = QString::fromLatin1(scp.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            calls.append(line);
    }

    // Load time of the generated table: read as text, and through the binary form beside
    // it that the program loads its own table by (written by the first such load, as init
    // does).
    std::vector<double> textLoads, binaryLoads;
    qint32 entries = 0;
    for (int r = 0; r < Runs; ++r) {
        TPrefixList list;
        QElapsedTimer t;
        t.start();
        list.loadFromFile(table);
        textLoads.push_back(double(t.nsecsElapsed()) / 1e9);
        entries = list.count();
    }
    const QString binary = TPrefixList::binaryFileName(table);
    TPrefixList::Source source;
    if (TPrefixList first; !first.loadFromFile(table, binary, nullptr, &source) || source != TPrefixList::Source::TextBinaryWritten) {
        std::fprintf(stderr, "cannot write the binary form %s\n", qPrintable(binary));
        return 1;
    }
    for (int r = 0; r < Runs; ++r) {
        TPrefixList list;
        QElapsedTimer t;
        t.start();
        list.loadFromFile(table, binary, nullptr, &source);
        binaryLoads.push_back(double(t.nsecsElapsed()) / 1e9);
        if (source != TPrefixList::Source::Binary || list.count() != entries) {
            std::fprintf(stderr, "the binary form did not load\n");
            return 1;
        }
    }

    TCallParser parser(dir.path());
    parser.setPrefixFile(QStringLiteral("prefix.lst"));
    CtyReference reference;
    if (!reference.load(QStringLiteral(KESTRILO_CTY_CSV))) {
        std::fprintf(stderr, "cannot read %s\n", KESTRILO_CTY_CSV);
        return 1;
    }

    // Both sides produce the first entity name of every call; the sums keep the work done.
    std::vector<double> parserTimes, referenceTimes;
    qsizetype parserSum = 0, referenceSum = 0;
    for (int r = 0; r < Runs; ++r) {
        QElapsedTimer t;
        t.start();
        for (const QString &call : std::as_const(calls)) {
            parser.parse(call);
            if (!parser.hitList().isEmpty())
                parserSum += parser.hitList().first().EntryName.size();
        }
        parserTimes.push_back(double(t.nsecsElapsed()) / 1e9);

        t.restart();
        for (const QString &call : std::as_const(calls))
            referenceSum += reference.entityOf(call).size();
        referenceTimes.push_back(double(t.nsecsElapsed()) / 1e9);
    }

    const double textLoad = median(textLoads);
    const double load = median(binaryLoads);
    const double tp = median(parserTimes);
    const double tr = median(referenceTimes);
    const double ratio = tp / tr;
    const double n = double(calls.size());
    std::printf("prefix table: %d entries, load %.4f s through its binary form, %.4f s from its text (median of %d; limit 0.1 s)\n",
                entries, load, textLoad, Runs);
    std::printf("calls: %lld from MASTER.SCP, median of %d runs\n", qlonglong(calls.size()), Runs);
    std::printf("call parser:           %.3f s, %.0f calls/s, %.2f us/call\n", tp, n / tp, tp / n * 1e6);
    std::printf("longest-prefix lookup: %.3f s, %.0f calls/s, %.2f us/call\n", tr, n / tr, tr / n * 1e6);
    std::printf("ratio parser/lookup: %.2f (limit 5)\n", ratio);
    std::printf("(checksums %lld %lld)\n", qlonglong(parserSum), qlonglong(referenceSum));
    return (ratio <= 5.0 && load < 0.1) ? 0 : 1;
}
