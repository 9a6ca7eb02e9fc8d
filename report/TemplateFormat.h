#pragma once

#include "report/ReportTemplate.h"
#include "storage/StoreError.h"

#include <QByteArray>

// A template that cannot be read: damaged, not a template, or written by a newer Kestrilo.
class TemplateError : public KestriloError
{
public:
    using KestriloError::KestriloError;
};

// The stored form of a template: UTF-8 JSON with a format version. Reading then writing
// gives back the same bytes.
QByteArray writeTemplate(const ReportTemplate &t);
// Throws TemplateError; a template of a newer format version is refused before any of it
// is read. The name is used in the messages when the bytes hold none.
ReportTemplate readTemplate(const QByteArray &bytes, const QString &name = QString());
