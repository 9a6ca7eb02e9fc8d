#pragma once

#include <QDialog>

class QListWidget;
class Table;

// "Report Manager": the stored templates, until a designer and explorer take its place.
class TfmReportExplorer : public QDialog
{
    Q_OBJECT

public:
    // Lists the templates of the item table (opened here when it is closed).
    TfmReportExplorer(Table &items, const QString &programFolder, QWidget *parent = nullptr);

    QListWidget *lstItems = nullptr;
};
