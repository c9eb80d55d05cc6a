/*
 * Packs a row of QVariants into one allocated block and rebuilds single values from it on demand.
 * The constructor goes over the columns twice: the first pass chooses a tag for each and adds up
 * the text bytes, so that the block is allocated once at its final size, and the second fills the
 * slots. Readers look at the tag first and take the slot accordingly. A row owns its block and one
 * use of each shared text it holds, both given back by Liberar; a null d_ stands for a row with no
 * columns.
 */
#include "dataset/FilaCompacta.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVarLengthArray>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dataset/Money.h"

// Layout: uint16 column count, uint16 flags, one tag a column, the 8-byte slots from the next
// multiple of 8, then the texts of the row.
namespace {

// The tag alone says how the 8 bytes of a slot are read. A new kind needs its case in both passes
// of the constructor and in operator[], and, if it owns something, in Liberar together with the
// kLiberar mark.
enum TEtiqueta : uint8_t {
  kVacio,      // QVariant()
  kNulo,       // a null of a type: the slot holds the type id
  kBool, kInt, kUInt, kLongLong, kULongLong, kDouble, kMoney,
  kFecha, kHora, kFechaHora,  // the QDate, QTime or QDateTime object itself in the slot
  kTextoNulo,  // a QString() that is not a null value
  kLatin1,     // offset and length of the text in the row
  kUtf16,
  kComun,      // TTextoComun*
  kCaja,       // QVariant* of any other value
};

constexpr uint16_t kLiberar = 1;  // holds shared texts, boxes or date-times to release

// The objects are built inside the slots, so a type that outgrew 8 bytes would run into the next
// column; the build stops instead.
static_assert(sizeof(QDateTime) <= 8 && alignof(QDateTime) <= 8);
static_assert(sizeof(QDate) <= 8 && sizeof(QTime) <= 8);

// Rounds the 4 header bytes plus n tags up to a multiple of 8: 4 columns give 8, 5 columns give
// 16.
constexpr size_t InicioCeldas(size_t n) { return (4 + n + 7) & ~size_t(7); }

// The id of a registered type is known only at run time, so it cannot be a case label and the
// constructor tests it in the default branch.
int IdMoney() {
  static const int id = qMetaTypeId<Money>();
  return id;
}

uint16_t Columnas(const uint8_t* d) { uint16_t n; std::memcpy(&n, d, 2); return n; }
uint16_t Marcas(const uint8_t* d) { uint16_t m; std::memcpy(&m, d + 2, 2); return m; }
const uint8_t* Etiquetas(const uint8_t* d) { return d + 4; }
// The position depends on the column count stored in the block, which must therefore be written
// before this is called.
uint64_t* Celdas(uint8_t* d) { return reinterpret_cast<uint64_t*>(d + InicioCeldas(Columnas(d))); }

template <typename T>
T Leer(uint64_t c) { T v; std::memcpy(&v, &c, sizeof(T)); return v; }
// Bytes beyond the size of T stay zero; Leer takes the same leading bytes back.
template <typename T>
uint64_t Poner(T v) { uint64_t c = 0; std::memcpy(&c, &v, sizeof(T)); return c; }

}  // namespace

TFilaCompacta::TFilaCompacta(const QVariant* values, size_t n, TTextoComun* const* comunes, const TFilaCompacta* previa) {
  if (n == 0) return;
  // The header keeps the count in 16 bits.
  if (n > 0xFFFF) throw std::length_error("TFilaCompacta: more than 65535 columns");
  QVarLengthArray<uint8_t, 64> tags(qsizetype(n), kVacio);
  QVarLengthArray<uint32_t, 64> offs(qsizetype(n), 0);
  // Offset of the next free text byte from the start of the block, at first just past the slots: 8
  // + 24 = 32 for 3 columns. It ends as the size to allocate.
  size_t cola = InicioCeldas(n) + 8 * n;
  uint16_t marcas = 0;
  const int money = IdMoney();
  for (size_t i = 0; i < n; ++i) {
    if (comunes && comunes[i]) { tags[qsizetype(i)] = kComun; marcas |= kLiberar; continue; }
    const QVariant& v = values[i];
    uint8_t t;
    // Tested before isNull(), which is also true for a QVariant without a type; the type of a
    // typed null would otherwise be lost or invented.
    if (!v.isValid()) t = kVacio;
    else if (v.isNull()) t = kNulo;
    else {
      switch (v.typeId()) {
        case QMetaType::Bool: t = kBool; break;
        case QMetaType::Int: t = kInt; break;
        case QMetaType::UInt: t = kUInt; break;
        case QMetaType::LongLong: t = kLongLong; break;
        case QMetaType::ULongLong: t = kULongLong; break;
        case QMetaType::Double: t = kDouble; break;
        case QMetaType::QDate: t = kFecha; break;
        case QMetaType::QTime: t = kHora; break;
        case QMetaType::QDateTime: t = kFechaHora; marcas |= kLiberar; break;
        case QMetaType::QString: {
          const QString& s = *static_cast<const QString*>(v.constData());
          // In Qt 6 a QVariant holding QString() is not null itself, so this case has its own tag
          // to come back unchanged.
          if (s.isNull()) { t = kTextoNulo; break; }
          const TTextoComun* p = previa ? previa->Comun(i) : nullptr;
          // Same buffer and same length mean the value still shares the string of the previous
          // row, with no characters compared. An equal text in another buffer gets its own copy.
          if (p && p->texto.constData() == s.constData() && p->texto.size() == s.size()) {
            t = kComun;
            marcas |= kLiberar;
            break;
          }
          if (QtPrivate::isLatin1(QStringView(s))) {
            t = kLatin1;
            offs[qsizetype(i)] = uint32_t(cola);
            cola += size_t(s.size());
          } else {
            t = kUtf16;
            // UTF-16 units must start at an even offset, which an odd-length Latin-1 text before
            // them can upset: 37 becomes 38.
            cola = (cola + 1) & ~size_t(1);
            offs[qsizetype(i)] = uint32_t(cola);
            cola += 2 * size_t(s.size());
          }
          break;
        }
        default:
          if (v.typeId() == money) t = kMoney;
          else { t = kCaja; marcas |= kLiberar; }
      }
    }
    tags[qsizetype(i)] = t;
  }
  d_ = static_cast<uint8_t*>(std::malloc(cola));
  if (!d_) throw std::bad_alloc();
  const uint16_t n16 = uint16_t(n);
  std::memcpy(d_, &n16, 2);
  std::memcpy(d_ + 2, &marcas, 2);
  std::memcpy(d_ + 4, tags.data(), n);
  std::memset(d_ + 4 + n, 0, InicioCeldas(n) - 4 - n);
  uint64_t* c = Celdas(d_);
  for (size_t i = 0; i < n; ++i) {
    const QVariant& v = values[i];
    uint64_t& s = c[i];
    s = 0;
    switch (tags[qsizetype(i)]) {
      case kVacio: case kTextoNulo: break;
      case kNulo: s = Poner<int32_t>(v.typeId()); break;
      case kBool: s = v.toBool() ? 1 : 0; break;
      case kInt: s = Poner<int32_t>(*static_cast<const int*>(v.constData())); break;
      case kUInt: s = Poner<uint32_t>(*static_cast<const uint*>(v.constData())); break;
      case kLongLong: s = Poner<qint64>(*static_cast<const qlonglong*>(v.constData())); break;
      case kULongLong: s = Poner<quint64>(*static_cast<const qulonglong*>(v.constData())); break;
      case kDouble: s = Poner<double>(*static_cast<const double*>(v.constData())); break;
      case kMoney: s = Poner<qint64>(static_cast<const Money*>(v.constData())->Raw()); break;
      case kFecha: new (&s) QDate(*static_cast<const QDate*>(v.constData())); break;
      case kHora: new (&s) QTime(*static_cast<const QTime*>(v.constData())); break;
      case kFechaHora: new (&s) QDateTime(*static_cast<const QDateTime*>(v.constData())); break;
      case kLatin1: {
        const QString& t = *static_cast<const QString*>(v.constData());
        const ushort* src = t.utf16();
        uint8_t* dst = d_ + offs[qsizetype(i)];
        for (qsizetype k = 0; k < t.size(); ++k) dst[k] = uint8_t(src[k]);
        // Offset in the low half, length in characters in the high half: 5 characters at offset 32
        // give 0x0000000500000020.
        s = uint64_t(offs[qsizetype(i)]) | (uint64_t(t.size()) << 32);
        break;
      }
      case kUtf16: {
        const QString& t = *static_cast<const QString*>(v.constData());
        std::memcpy(d_ + offs[qsizetype(i)], t.utf16(), 2 * size_t(t.size()));
        s = uint64_t(offs[qsizetype(i)]) | (uint64_t(t.size()) << 32);
        break;
      }
      case kComun: {
        // Same precedence as in the first pass. Without an entry in comunes the tag can only come
        // from previa, so previa is not null here. The row adds a use of its own and leaves the
        // caller's as it was.
        TTextoComun* p = comunes && comunes[i] ? comunes[i] : const_cast<TTextoComun*>(previa->Comun(i));
        ++p->usos;
        s = Poner<TTextoComun*>(p);
        break;
      }
      case kCaja: s = Poner<QVariant*>(new QVariant(v)); break;
    }
  }
}

TFilaCompacta& TFilaCompacta::operator=(TFilaCompacta&& o) noexcept {
  if (this != &o) {
    // Frees the block held so far; on self-assignment that would be the very block to be taken,
    // hence the test.
    Liberar();
    d_ = o.d_;
    o.d_ = nullptr;
  }
  return *this;
}

void TFilaCompacta::Liberar() {
  if (!d_) return;
  // Rows with only plain values and texts of their own skip the walk over the tags.
  if (Marcas(d_) & kLiberar) {
    const size_t n = Columnas(d_);
    const uint8_t* tags = Etiquetas(d_);
    uint64_t* c = Celdas(d_);
    for (size_t i = 0; i < n; ++i) {
      switch (tags[i]) {
        case kComun: TTextoComun::Soltar(Leer<TTextoComun*>(c[i])); break;
        case kCaja: delete Leer<QVariant*>(c[i]); break;
        // Built with placement new in the slot, so its destructor must be called by hand before
        // the block goes.
        case kFechaHora: std::launder(reinterpret_cast<QDateTime*>(&c[i]))->~QDateTime(); break;
        default: break;
      }
    }
  }
  std::free(d_);
  d_ = nullptr;
}

size_t TFilaCompacta::size() const { return d_ ? Columnas(d_) : 0; }

// Answers from the tag without making a QVariant, except for a box, whose value is asked.
// kTextoNulo is not null, in line with what operator[] returns.
bool TFilaCompacta::IsNull(size_t i) const {
  if (i >= size()) return true;
  const uint8_t t = Etiquetas(d_)[i];
  if (t == kVacio || t == kNulo) return true;
  if (t == kCaja) return Leer<QVariant*>(Celdas(d_)[i])->isNull();
  return false;
}

// The pointer is borrowed: the caller gets no use of the text and must add one to keep it beyond
// the row.
const TTextoComun* TFilaCompacta::Comun(size_t i) const {
  if (i >= size() || Etiquetas(d_)[i] != kComun) return nullptr;
  return Leer<TTextoComun*>(Celdas(d_)[i]);
}

QVariant TFilaCompacta::operator[](size_t i) const {
  if (i >= size()) return QVariant();
  // A reference, not a copy: the date and time cases read the object where it lies in the slot.
  const uint64_t& c = Celdas(d_)[i];
  switch (Etiquetas(d_)[i]) {
    case kVacio: return QVariant();
    case kNulo: return QVariant(QMetaType(Leer<int32_t>(c)));
    case kBool: return QVariant(c != 0);
    case kInt: return QVariant(Leer<int32_t>(c));
    case kUInt: return QVariant(Leer<uint32_t>(c));
    case kLongLong: return QVariant(qlonglong(Leer<qint64>(c)));
    case kULongLong: return QVariant(qulonglong(Leer<quint64>(c)));
    case kDouble: return QVariant(Leer<double>(c));
    case kMoney: return QVariant::fromValue(Money::FromRaw(Leer<qint64>(c)));
    case kFecha: return QVariant(*std::launder(reinterpret_cast<const QDate*>(&c)));
    case kHora: return QVariant(*std::launder(reinterpret_cast<const QTime*>(&c)));
    case kFechaHora: return QVariant(*std::launder(reinterpret_cast<const QDateTime*>(&c)));
    case kTextoNulo: return QVariant(QString());
    case kLatin1: {
      const qsizetype n = qsizetype(c >> 32);
      // Gives an empty string, not a null one, so it stays distinct from kTextoNulo.
      if (n == 0) return QVariant(QString(QLatin1StringView("")));
      return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(d_ + uint32_t(c)), n));
    }
    case kUtf16:
      return QVariant(QString(reinterpret_cast<const QChar*>(d_ + uint32_t(c)), qsizetype(c >> 32)));
    // The QString returned shares the buffer of texto, which is how the constructor recognises it
    // when this row is later passed as previa.
    case kComun: return QVariant(Leer<TTextoComun*>(c)->texto);
    case kCaja: return *Leer<QVariant*>(c);
  }
  return QVariant();
}

std::vector<QVariant> TFilaCompacta::Values() const {
  const size_t n = size();
  std::vector<QVariant> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back((*this)[i]);
  return out;
}
