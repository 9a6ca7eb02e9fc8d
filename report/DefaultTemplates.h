#pragma once

#include "report/ReportTemplate.h"

#include <QVector>

// The templates a new program folder starts with: a QSL card 140 x 90 mm one per page, the
// same card four to an A4 sheet, an address label sheet and a multi-QSO label sheet.
namespace DefaultTemplates {

QString cardName();          // "QSL Card"
QString cardsA4Name();       // "QSL Cards 4 on A4"
QString addressLabelsName(); // "Address Labels"
QString multiLabelsName();   // "Multi-QSO Labels"

QVector<ReportTemplate> all();

} // namespace DefaultTemplates
