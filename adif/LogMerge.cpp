#include "adif/LogMerge.h"

#include "storage/StoreError.h"
#include "storage/Table.h"

#include <QDir>
#include <QFileInfo>

namespace {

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
        const bool fits = f.isValid() && (name != keyFields[1] || f.type() == FieldType::Date);
        if (!fits) {
            source.close();
            throw StoreError(QStringLiteral("%1 is not a contact log: it has no %2 field.").arg(shown, name));
        }
    }
}

LogMerge::Result LogMerge::run(Table &source, Table &target)
{
    const Field call = source.fieldByName(keyFields[0]);
    const Field qsoDate = source.fieldByName(keyFields[1]);
    const Field timeOn = source.fieldByName(keyFields[2]);
    const Field targetDate = target.fieldByName(keyFields[1]);
    Field targetRaw = target.findField(QStringLiteral("QSO_date_Raw"));

    Result result;
    result.records = source.recordCount();
    ControlsDisabled suspended(target);
    // The source is only read; its transaction keeps one snapshot and lets it read ahead.
    BulkTransaction reading(source);
    target.beginTransaction();
    try {
        source.first();
        int recNo = 0;
        while (!source.eof()) {
            ++recNo;
            if (m_progress)
                m_progress(recNo, result.records);
            if (!target.findKey({call.asString(), qsoDate.asString(), timeOn.asString()})) {
                target.append();
                target.copyFieldsFrom(source);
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
            }
            source.next();
        }
        target.commitTransaction();
    } catch (...) {
        target.rollbackTransaction();
        throw;
    }
    reading.commit();
    source.first();
    target.first();
    return result;
}
