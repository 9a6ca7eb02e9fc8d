/*
 * Merges a source contact table into a target table, adding only contacts whose Call, Qso_date and
 * Time_on the target's key lookup does not find. openSource() opens any file as a table and
 * refuses it unless the key fields are present and the date is a Date field. run() matches fields
 * by name once, walks the source in stored order, and appends and posts each new contact inside
 * one transaction. Any exception rolls the whole merge back.
 */
#include "adif/LogMerge.h"

#include "storage/StoreError.h"
#include "storage/Table.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The order matters: index 1 is the date, which openSource() type-checks and run() reads from the
// target.
const QString keyFields[] = {QStringLiteral("Call"), QStringLiteral("Qso_date"), QStringLiteral("Time_on")};

} // namespace

QString LogMerge::progressText(int recNo, int count)
{
    return QStringLiteral("Processing record number: %1 of %2").arg(recNo).arg(count);
}

void LogMerge::openSource(Table &source, const QString &fileName)
{
    source.close();
    const QFileInfo file(fileName);
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    source.setFieldDefs({});
    source.setTableName(file.absoluteFilePath());
    source.setDatabaseName(file.absolutePath());
    try {
        source.open();
    } catch (const StoreError &e) {
        source.close();
        throw StoreError(QStringLiteral("%1 is not a contact log.\n%2").arg(shown, e.message()));
    }
    for (const QString &name : keyFields) {
        const Field f = source.findField(name);
        // Call and Time_on only need to exist; Qso_date must also be a Date field.
        const bool fits = f.isValid() && (name != keyFields[1] || f.type() == FieldType::Date);
        if (!fits) {
            source.close();
            throw StoreError(QStringLiteral("%1 is not a contact log: it has no %2 field.").arg(shown, name));
        }
    }
}

LogMerge::Result LogMerge::run(Table &source, Table &target)
{
    const int sourceKey[] = {source.fieldByName(keyFields[0]).index(), source.fieldByName(keyFields[1]).index(),
                             source.fieldByName(keyFields[2]).index()};
    const Field targetDate = target.fieldByName(keyFields[1]);
    Field targetRaw = target.findField(QStringLiteral("QSO_date_Raw"));

    // Fields are matched by name once; a source field the target lacks is not read.
    QVector<int> read;
    std::vector<Field> into;
    for (int i = 0; i < source.fieldCount(); ++i) {
        const Field f = target.findField(source.fieldDefs().at(i).name);
        // Key fields are read even when the target lacks them, because findKey needs them. Their
        // into entry is then invalid, so they are not copied.
        if (f.isValid() || i == sourceKey[0] || i == sourceKey[1] || i == sourceKey[2]) {
            read << i;
            into.push_back(f);
        }
    }
    // The values array follows the read list, not source field numbers, so the keys' positions are
    // looked up within it.
    const qsizetype keyAt[] = {read.indexOf(sourceKey[0]), read.indexOf(sourceKey[1]), read.indexOf(sourceKey[2])};
    // A null value becomes an empty string for the key lookup.
    const auto text = [](QByteArrayView v) { return v.isNull() ? QString(QLatin1String("")) : QString::fromUtf8(v); };

    Result result;
    result.records = source.recordCount();
    ControlsDisabled suspended(target);
    target.beginTransaction();
    try {
        int recNo = 0;
        // The source is read in one statement, in the order its file holds the contacts:
        // which contacts are added does not depend on the order they are met in.
        source.readWalk(read, [&](const QByteArrayView *values) {
            ++recNo;
            if (m_progress)
                m_progress(recNo, result.records);
            // A contact the target already holds is skipped and not counted in added.
            if (target.findKey({text(values[keyAt[0]]), text(values[keyAt[1]]), text(values[keyAt[2]])}))
                return;
            target.append();
            for (size_t i = 0; i < into.size(); ++i)
                if (into[i].isValid())
                    into[i].setAsString(QString::fromUtf8(values[i]));
            // The raw date is the target's date text as just copied, with its dashes removed.
            if (targetRaw.isValid()) {
                QString raw = targetDate.asString();
                raw.remove(QLatin1Char('-'));
                targetRaw.setAsString(raw);
            }
            try {
                target.post();
                ++result.added;
            } catch (const KeyViolation &) {
                // Held by the log but hidden from the lookup by its search.
                target.cancel();
            }
        }, Table::ReadOrder::StoredOrder);
        target.commitTransaction();
    } catch (...) {
        target.rollbackTransaction();
        throw;
    }
    source.first();
    target.first();
    return result;
}
