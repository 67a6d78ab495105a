#pragma once
// Field tables for records stored as property rows.
//
// A record that persists its settings as a row of texts (a participant's property rows, the
// settings of an item) describes the row once, as a table of fields: the entry index, the member,
// the codec that turns the member into the entry's text and back, and the default a reader takes
// for an empty or unreadable entry. Both the encoder and the decoder walk the same table, so an
// entry cannot be written at one index and read at another.
//
//   using F = TPropFields<TParticipant>;
//   constexpr TPropField<TParticipant> kRow0[] = {
//     F::Field<&TParticipant::UID, PropInt62>(0),
//     F::Field<&TParticipant::Company, PropText>(1),
//     F::Field<&TParticipant::KXColor, PropInt>(21, 16777215),
//     F::Field<&TParticipant::OutputUntil, PropInt>(17, &DefaultLifeExpYear),  // computed
//   };
//   static_assert(PropIndexesDistinct(kRow0));
//   EncodePropRow<TParticipant>(kRow0, *this, row);
//   DecodePropRow<TParticipant>(kRow0, *this, row);
//
// The tables are constant data built at compile time (no start-up work). A codec is a struct with
//   template <class M> static std::string Encode(const M& member);
//   template <class M, class Rec> static void Decode(M& member, const std::string& entry,
//                                                    const TPropValue& def, Rec& rec);
// The record is passed to Decode for codecs that need it (a list whose elements point back to
// their owner). Numbers are written with the library's "." formatting and read with defaults;
// nothing is escaped.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The default of a field, evaluated for one record when its entry is read.
struct TPropValue {
  double Num = 0;         // numeric codecs
  std::string_view Text;  // text codecs
};

// The default of a field: a constant number or text, or a number computed from the record being
// read (a year that depends on the person's life expectancy, the current year).
template <class Rec>
struct TPropDefault {
  constexpr TPropDefault() = default;
  constexpr TPropDefault(int num) : Num(num) {}
  constexpr TPropDefault(double num) : Num(num) {}
  constexpr TPropDefault(std::string_view text) : Text(text) {}
  constexpr TPropDefault(const char* text) : Text(text) {}
  constexpr TPropDefault(double (*of)(const Rec&)) : Of(of) {}

  TPropValue For(const Rec& rec) const { return TPropValue{Of ? Of(rec) : Num, Text}; }

  double Num = 0;
  std::string_view Text;
  double (*Of)(const Rec&) = nullptr;
};

// One entry of a property row.
template <class Rec>
struct TPropField {
  std::size_t Index = 0;
  void (*Encode)(const Rec& rec, std::string& entry) = nullptr;
  void (*Decode)(Rec& rec, const std::string& entry, const TPropValue& def) = nullptr;
  TPropDefault<Rec> Default;
};

// The builders of the fields of one record type.
template <class Rec>
struct TPropFields {
  // The field at entry index of the member (of Rec or of one of its bases) with the codec.
  template <auto Member, class Codec>
  static constexpr TPropField<Rec> Field(std::size_t index, TPropDefault<Rec> def = {}) {
    return TPropField<Rec>{index, &EncodeMember<Member, Codec>, &DecodeMember<Member, Codec>, def};
  }
  // A field whose text is made and read by two functions of the whole record.
  static constexpr TPropField<Rec> Custom(std::size_t index,
                                          void (*encode)(const Rec&, std::string&),
                                          void (*decode)(Rec&, const std::string&, const TPropValue&),
                                          TPropDefault<Rec> def = {}) {
    return TPropField<Rec>{index, encode, decode, def};
  }
  // An entry the writer leaves empty and the reader ignores (a retired setting).
  static constexpr TPropField<Rec> Blank(std::size_t index) {
    return TPropField<Rec>{index, &WriteBlank, &ReadNothing, {}};
  }
  // An entry of the row that the record neither writes nor reads: the writer keeps what the row
  // holds there (the row is still lengthened to include it).
  static constexpr TPropField<Rec> Kept(std::size_t index) {
    return TPropField<Rec>{index, &KeepEntry, &ReadNothing, {}};
  }

private:
  static void WriteBlank(const Rec&, std::string& entry) { entry.clear(); }
  static void KeepEntry(const Rec&, std::string&) {}
  static void ReadNothing(Rec&, const std::string&, const TPropValue&) {}
  template <auto Member, class Codec>
  static void EncodeMember(const Rec& rec, std::string& entry) {
    entry = Codec::Encode(rec.*Member);
  }
  template <auto Member, class Codec>
  static void DecodeMember(Rec& rec, const std::string& entry, const TPropValue& def) {
    Codec::Decode(rec.*Member, entry, def, rec);
  }
};

// True when no two fields share an entry index (for a static_assert over a table).
template <class Rec>
constexpr bool PropIndexesDistinct(std::span<const TPropField<Rec>> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = i + 1; j < fields.size(); ++j)
      if (fields[i].Index == fields[j].Index) return false;
  return true;
}
template <class Rec, std::size_t N>
constexpr bool PropIndexesDistinct(const TPropField<Rec> (&fields)[N]) {
  return PropIndexesDistinct(std::span<const TPropField<Rec>>(fields));
}

// One more than the largest entry index of the table; 0 for an empty table.
template <class Rec>
constexpr std::size_t PropRowLength(std::span<const TPropField<Rec>> fields) {
  std::size_t n = 0;
  for (const auto& f : fields)
    if (f.Index + 1 > n) n = f.Index + 1;
  return n;
}

// Writes every field of the table into the row, lengthening it to PropRowLength; entries the
// table does not name are left as they are.
template <class Rec>
void EncodePropRow(std::span<const TPropField<Rec>> fields, const Rec& rec,
                   std::vector<std::string>& row) {
  const std::size_t n = PropRowLength(fields);
  if (row.size() < n) row.resize(n);
  for (const auto& f : fields) f.Encode(rec, row[f.Index]);
}

// Reads every field of the table from the row; an entry beyond the row's end reads as empty (and
// so takes its default).
template <class Rec>
void DecodePropRow(std::span<const TPropField<Rec>> fields, Rec& rec,
                   const std::vector<std::string>& row) {
  static const std::string kEmpty;
  for (const auto& f : fields)
    f.Decode(rec, f.Index < row.size() ? row[f.Index] : kEmpty, f.Default.For(rec));
}

// ---------------------------------------------------------------------------------------------
// Codecs

namespace propcodec {
std::string EncodeInt(std::int64_t v);
std::int64_t DecodeInt(const std::string& entry, double def);
std::string EncodeInt62(std::uint32_t v);
std::int32_t DecodeInt62(const std::string& entry);
std::string EncodeFloat(double v);
double DecodeFloat(const std::string& entry, double def);
}  // namespace propcodec

// The entry is the text as it stands; an empty entry gives the default text.
struct PropText {
  static std::string Encode(const std::string& v) { return v; }
  template <class Rec>
  static void Decode(std::string& v, const std::string& entry, const TPropValue& def, Rec&) {
    v = entry.empty() ? std::string(def.Text) : entry;
  }
};

// A 32-bit integer (or a smaller one, or an enumeration) in decimal; an entry that is no number
// gives the default.
struct PropInt {
  template <class M>
  static std::string Encode(const M& v) {
    return propcodec::EncodeInt(static_cast<std::int64_t>(v));
  }
  template <class M, class Rec>
  static void Decode(M& v, const std::string& entry, const TPropValue& def, Rec&) {
    v = static_cast<M>(propcodec::DecodeInt(entry, def.Num));
  }
};

// An unsigned identifier or small number in base 62 (width 0). The text is read with 32-bit
// wrap-around and cut to the member's width; a result of 0 gives the default (so a default of 0
// keeps 0).
struct PropInt62 {
  template <class M>
  static std::string Encode(const M& v) {
    return propcodec::EncodeInt62(static_cast<std::uint32_t>(v));
  }
  template <class M, class Rec>
  static void Decode(M& v, const std::string& entry, const TPropValue& def, Rec&) {
    v = static_cast<M>(propcodec::DecodeInt62(entry));
    if (v == M{}) v = static_cast<M>(def.Num);
  }
};

// A number written with FloatToStrDot and read with StrToFloatDefDot.
struct PropFloat {
  static std::string Encode(double v) { return propcodec::EncodeFloat(v); }
  template <class Rec>
  static void Decode(double& v, const std::string& entry, const TPropValue& def, Rec&) {
    v = propcodec::DecodeFloat(entry, def.Num);
  }
};

// A flag written "-1" / "0" (PropBoolM1) or "1" / "0" (PropBool01). Every reader takes any
// non-zero number as true; an empty or unreadable entry gives the default (non-zero is true).
struct PropBoolRead {
  template <class Rec>
  static void Decode(bool& v, const std::string& entry, const TPropValue& def, Rec&) {
    v = propcodec::DecodeFloat(entry, def.Num != 0 ? 1 : 0) != 0;
  }
};
struct PropBoolM1 : PropBoolRead {
  static std::string Encode(bool v) { return v ? "-1" : "0"; }
};
struct PropBool01 : PropBoolRead {
  static std::string Encode(bool v) { return v ? "1" : "0"; }
};

// A member with its own one-line text form: written with AsString(), read with SetAsString()
// (which replaces the content; the default is not used).
struct PropAsString {
  template <class M>
  static std::string Encode(const M& v) {
    return v.AsString();
  }
  template <class M, class Rec>
  static void Decode(M& v, const std::string& entry, const TPropValue&, Rec&) {
    v.SetAsString(entry);
  }
};

}  // namespace zq
