/*
 * A single table holds each field's tag name, kind and capacity and is indexed by the field's enum
 * value, so its rows must follow the order of the enum declaration. For example, AdifField::Age is
 * 1 and reads {"AGE", T, 5}. tagName(), kind() and capacity() each read one column, and all()
 * lists every field once.
 */
#include "adif/AdifField.h"

namespace AdifFields {

namespace {

struct Info
{
    // A null-terminated ASCII tag name.
    const char *tag;
    AdifFieldKind kind;
    // Characters a text field holds: 1 for a Boolean, 0 for a line list.
    int capacity;
};

// One-letter names keep each table row short.
constexpr AdifFieldKind T = AdifFieldKind::Text;
constexpr AdifFieldKind B = AdifFieldKind::Boolean;
constexpr AdifFieldKind L = AdifFieldKind::Lines;

// Texts hold at least what the log field they are filled from holds (CALL 12, COMMENT
// 100, CONT 50, COUNTRY 25, NAME 50, QTH 50, SAT_NAME 40), so an export loses nothing.
constexpr Info infos[AdifFieldCount] = {
    {"ADDRESS", L, 0}, {"AGE", T, 5}, {"ANT_AZ", T, 20}, {"ANT_EL", T, 20},
    {"ARRL_SECT", T, 20}, {"BAND", T, 20}, {"BAND_RX", T, 20}, {"CALL", T, 20},
    {"CNTY", T, 20}, {"COMMENT", T, 100}, {"CONT", T, 50}, {"CONTEST_ID", T, 20},
    {"COUNTRY", T, 25}, {"CQZ", T, 20}, {"DXCC", T, 20}, {"EQ_CALL", T, 20},
    {"FORCE_INIT", B, 1}, {"FREQ", T, 20}, {"FREQ_RX", T, 20}, {"GRIDSQUARE", T, 20},
    {"GUEST_OP", T, 20}, {"IOTA", T, 20}, {"ITUZ", T, 20}, {"LAT", T, 20},
    {"LON", T, 20}, {"MAX_BURSTS", T, 20}, {"MODE", T, 20}, {"MS_SHOWER", T, 20},
    {"MY_CITY", T, 20}, {"MY_CNTY", T, 20}, {"MY_COUNTRY", T, 20}, {"MY_CQ_ZONE", T, 20},
    {"MY_POSTAL_CODE", T, 20}, {"MY_GRIDSQUARE", T, 20}, {"MY_IOTA", T, 20},
    {"MY_ITU_ZONE", T, 20}, {"MY_LAT", T, 20}, {"MY_LON", T, 20}, {"MY_NAME", T, 20},
    {"MY_RIG", T, 20}, {"MY_SIG", T, 20}, {"MY_SIG_INFO", T, 20}, {"MY_STATE", T, 20},
    {"MY_STREET", T, 20}, {"NAME", T, 50}, {"NOTES", L, 0}, {"NR_BURSTS", T, 20},
    {"NR_PINGS", T, 20}, {"OPERATOR", T, 20}, {"PFX", T, 20}, {"PROP_MODE", T, 20},
    {"PUBLIC_KEY", T, 20}, {"QSLMSG", L, 0}, {"QSLRDATE", T, 20}, {"QSLSDATE", T, 20},
    {"QSL_RCVD", T, 20}, {"QSL_RCVD_VIA", T, 20}, {"QSL_SENT", T, 20},
    {"QSL_SENT_VIA", T, 20}, {"QSL_VIA", T, 20}, {"QSO_COMPLETE", T, 20},
    {"QSO_DATE", T, 20}, {"QSO_RANDOM", B, 1}, {"QTH", T, 50}, {"RIG", L, 0},
    {"RST_RCVD", T, 20}, {"RST_SENT", T, 20}, {"RX_PWR", T, 20}, {"STATE", T, 20},
    {"SAT_MODE", T, 20}, {"SAT_NAME", T, 40}, {"SIG", T, 20}, {"SIG_INFO", T, 20},
    {"SRX", T, 20}, {"SRX_STRING", T, 20}, {"STX", T, 20}, {"STX_STRING", T, 20},
    {"SWL", B, 1}, {"TEN_TEN", T, 20}, {"TIME_OFF", T, 20}, {"TIME_ON", T, 20},
    {"TX_PWR", T, 20}, {"VE_PROV", T, 20},
};

} // namespace

QLatin1StringView tagName(AdifField field)
{
    // The length is found from the terminating null.
    return QLatin1StringView(infos[std::size_t(field)].tag);
}

AdifFieldKind kind(AdifField field)
{
    return infos[std::size_t(field)].kind;
}

int capacity(AdifField field)
{
    return infos[std::size_t(field)].capacity;
}

const std::array<AdifField, AdifFieldCount> &all()
{
    // Built once, on the first call.
    static const auto fields = [] {
        std::array<AdifField, AdifFieldCount> a{};
        // Counts from 0 to AdifFieldCount - 1, so the array follows the enum declaration order.
        for (int i = 0; i < AdifFieldCount; ++i)
            a[std::size_t(i)] = AdifField(i);
        return a;
    }();
    return fields;
}

} // namespace AdifFields
