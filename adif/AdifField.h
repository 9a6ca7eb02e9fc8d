#pragma once

#include <QLatin1StringView>

#include <array>
#include <bitset>
#include <initializer_list>

// The ADIF fields the writer knows, in the order of the record.
enum class AdifField : unsigned char {
    Address, Age, AntAz, AntEl, ArrlSect, Band, BandRx, Call, Cnty, Comment,
    Cont, ContestId, Country, Cqz, Dxcc, EqCall, ForceInit, Freq, FreqRx, Gridsquare,
    GuestOp, Iota, Ituz, Lat, Lon, MaxBursts, Mode, MsShower, MyCity, MyCnty,
    MyCountry, MyCqZone, MyPostalCode, MyGridsquare, MyIota, MyItuZone, MyLat, MyLon, MyName, MyRig,
    MySig, MySigInfo, MyState, MyStreet, Name, Notes, NrBursts, NrPings, Operator, Pfx,
    PropMode, PublicKey, Qslmsg, Qslrdate, Qslsdate, QslRcvd, QslRcvdVia, QslSent, QslSentVia, QslVia,
    QsoComplete, QsoDate, QsoRandom, Qth, Rig, RstRcvd, RstSent, RxPwr, State, SatMode,
    SatName, Sig, SigInfo, Srx, SrxString, Stx, StxString, Swl, TenTen, TimeOff,
    TimeOn, TxPwr, VeProv,
};

inline constexpr int AdifFieldCount = int(AdifField::VeProv) + 1;

enum class AdifFieldKind { Text, Boolean, Lines };

namespace AdifFields {

// The tag name, e.g. "MY_STATE".
QLatin1StringView tagName(AdifField field);
AdifFieldKind kind(AdifField field);
// The most characters a text field holds; 1 for a Boolean, 0 for a line list.
int capacity(AdifField field);
// Every field, in the record's order.
const std::array<AdifField, AdifFieldCount> &all();

} // namespace AdifFields

// A set of fields: the ones a record is written with.
class AdifFieldSet
{
public:
    AdifFieldSet() = default;
    AdifFieldSet(std::initializer_list<AdifField> fields)
    {
        for (AdifField f : fields)
            insert(f);
    }

    void insert(AdifField field) { m_bits.set(std::size_t(field)); }
    void remove(AdifField field) { m_bits.reset(std::size_t(field)); }
    bool contains(AdifField field) const { return m_bits.test(std::size_t(field)); }
    void clear() { m_bits.reset(); }
    bool isEmpty() const { return m_bits.none(); }
    int size() const { return int(m_bits.count()); }

    friend bool operator==(const AdifFieldSet &, const AdifFieldSet &) = default;

private:
    std::bitset<AdifFieldCount> m_bits;
};
