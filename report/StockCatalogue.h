#pragma once

#include "report/LabelStock.h"

#include <QHash>
#include <QString>
#include <QVector>

// The label stocks a user can choose from: the vendors' catalogue of glabels-data when it
// is installed, and always the few stocks shipped with Kestrilo. A value: the main window
// owns one and passes it down.
class StockCatalogue
{
public:
    // Where Debian's glabels-data keeps its catalogue.
    static QString glabelsFolder();

    // The catalogue of the folder (paper-sizes.xml and *-templates.xml) when it exists,
    // plus our own stocks.
    static StockCatalogue load(const QString &glabelsFolder = StockCatalogue::glabelsFolder());
    // Only our own stocks.
    static StockCatalogue ownStocks();

    // Adds the stocks of one file in the catalogue's format; paper sizes by id. Returns
    // false (and adds nothing) when the file cannot be read as such.
    bool readFile(const QString &path, const QHash<QString, std::pair<Distance, Distance>> &paperSizes,
                  QString *error = nullptr);
    static QHash<QString, std::pair<Distance, Distance>> readPaperSizes(const QString &path);

    const QVector<LabelStock> &stocks() const { return m_stocks; }
    // By id ("Avery 5160"), without regard to case; nullptr when unknown.
    const LabelStock *find(const QString &id) const;
    int size() const { return int(m_stocks.size()); }

private:
    void add(const LabelStock &stock);

    QVector<LabelStock> m_stocks;
    QHash<QString, int> m_byId; // lower-case id -> index
};
