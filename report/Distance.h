#pragma once

#include <QString>

#include <optional>

// A length on paper, held in points (1/72 inch), the unit the renderer draws in.
class Distance
{
public:
    constexpr Distance() = default;

    static constexpr Distance pt(double points) { return Distance(points); }
    static constexpr Distance mm(double millimetres) { return Distance(millimetres * 72.0 / 25.4); }
    static constexpr Distance in(double inches) { return Distance(inches * 72.0); }

    constexpr double toPt() const { return m_pt; }
    constexpr double toMm() const { return m_pt * 25.4 / 72.0; }
    constexpr double toIn() const { return m_pt / 72.0; }

    // "90mm", "3.5in", "12pt", "1cm", "2pc"; a bare number is points. Blanks around the
    // number and the unit are allowed. Nothing for anything else.
    static std::optional<Distance> parse(const QString &text);

    constexpr Distance operator+(Distance o) const { return Distance(m_pt + o.m_pt); }
    constexpr Distance operator-(Distance o) const { return Distance(m_pt - o.m_pt); }
    constexpr Distance operator*(double f) const { return Distance(m_pt * f); }
    constexpr bool operator==(const Distance &) const = default;

private:
    constexpr explicit Distance(double points) : m_pt(points) {}
    double m_pt = 0;
};
