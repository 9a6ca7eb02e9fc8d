#pragma once

#include <QString>

#include <functional>

class TCallParser;
class Table;

// The country a call gives: the EntryName of the parser's first result. Null when there
// is none or it is empty (the entity-code path with no entry of that code), so that the
// contact keeps the country it has instead of losing a known one.
QString countryOfCall(TCallParser &parser, const QString &call);

// "Update Country": fills Country of every contact the table presents, in its current
// order and under its filters, from the call. Returns the number of contacts visited.
// Runs in one transaction; a store error stops it and what was changed before stays.
class CountryUpdate
{
public:
    explicit CountryUpdate(TCallParser &parser) : m_parser(parser) {}

    // Called after each contact with its number (from 1) and the number of contacts.
    using Progress = std::function<void(int done, int count)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    int run(Table &contacts);

private:
    TCallParser &m_parser;
    Progress m_progress;
};
